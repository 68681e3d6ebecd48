// The two command-line modes; each prints one line and ends the process.
#pragma once

namespace lumox {
[[noreturn]] void print_signin_state();
[[noreturn]] void signout_from_command_line();
}  // namespace lumox
