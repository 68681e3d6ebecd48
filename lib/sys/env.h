// Environment reads. A variable is "present" when set; callers decide about empty values.
#pragma once
#include <optional>
#include <string>

namespace lx::sys {
// The raw bytes of a variable, or nothing when it is unset.
std::optional<std::string> env_raw(const char* name);
// The value when it is set and valid UTF-8; otherwise nothing.
std::optional<std::string> env_utf8(const char* name);
// The system temporary directory: TMPDIR when it is set and not empty, else /tmp. An empty
// TMPDIR would make paths relative to wherever the program was started.
std::string temp_directory();
}  // namespace lx::sys
