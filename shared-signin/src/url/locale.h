// The language test behind the window title.
#pragma once
#include <string_view>

namespace lumox::signin {
// True when the tag's primary subtag (before "-", "_", "." or "@") names Persian.
bool is_persian_locale(std::string_view tag);
}  // namespace lumox::signin
