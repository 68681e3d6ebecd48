#pragma once
#include <string>

namespace lx::sys {
// The system's description of an errno value followed by " (os error N)".
std::string os_error_text(int err);
// The same for the current errno.
std::string last_os_error();
}  // namespace lx::sys
