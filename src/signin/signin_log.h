// The sign-in log: one line per message on standard error, "[lumox-signin] " + message + "\n".
// Messages are fixed English texts; a token, ticket or record never goes into one.
#pragma once
#include <string>
#include <string_view>

namespace lumox {

std::string signin_log_line(std::string_view message);

// Writes the whole line with one write(2), so that lines of concurrent jobs never interleave.
void signin_log(std::string_view message);

// The same to another descriptor (tests).
void signin_log_to(int fd, std::string_view message);

}  // namespace lumox
