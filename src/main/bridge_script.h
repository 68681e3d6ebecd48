#pragma once
#include <string_view>

namespace lumox {
// The page bridge and launcher guard, appended to the init script of every window.
extern const std::string_view bridge_script;
}  // namespace lumox
