#pragma once
#include <string_view>
#include <vector>

#include "webapp/app.h"

namespace lumox {
// The shell's one invoke handler: false when no command of that name is handled.
bool app_invoke_handler(lx::webapp::Invoke& call);

// The names the handler serves.
std::vector<std::string_view> served_app_commands();
}  // namespace lumox
