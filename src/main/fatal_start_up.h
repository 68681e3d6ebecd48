// The end of a start-up that cannot go on: one line on standard error and one exit status, the
// same for every such failure (context thread, context creation, application build, setup hook).
#pragma once
#include <string_view>

namespace lumox {

inline constexpr int kStartUpFailedStatus = 101;

// Writes `line` and a newline to standard error in one write, then ends the process with
// kStartUpFailedStatus.
[[noreturn]] void fail_start_up(std::string_view line);

}  // namespace lumox
