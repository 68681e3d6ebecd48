#include "signin/signin_log.h"

#include <unistd.h>

#include <cerrno>

namespace lumox {

std::string signin_log_line(std::string_view message) {
  std::string line = "[lumox-signin] ";
  line += message;
  line += '\n';
  return line;
}

void signin_log_to(int fd, std::string_view message) {
  const std::string line = signin_log_line(message);
  ssize_t n;
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  // A log line that cannot be written is dropped: nothing else could report it.
}

void signin_log(std::string_view message) { signin_log_to(STDERR_FILENO, message); }

}  // namespace lumox
