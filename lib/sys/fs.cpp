#include "sys/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sys/os_error.h"

namespace lx::sys {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

Status create_dir_all(const std::string& path, mode_t mode) {
  if (path.empty()) return Error{os_error_text(ENOENT)};
  std::string dir = path;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // Each prefix ending before a slash, then the whole path.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    if (dir[i - 1] == '/') continue;
    std::string prefix = dir.substr(0, i);
    if (::mkdir(prefix.c_str(), mode) == 0) continue;
    int err = errno;
    struct stat st {};
    // A non-directory in the middle is reported by the next mkdir (ENOTDIR).
    if (err == EEXIST && (i < dir.size() || (::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode))))
      continue;
    return Error{os_error_text(err)};
  }
  return ok_status();
}

Result<UniqueFd> open_regular(const std::string& path, int flags, mode_t mode) {
  UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, mode));
  if (!fd) return Error{last_os_error()};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Error{last_os_error()};
  if (!S_ISREG(st.st_mode)) return Error{os_error_text(S_ISDIR(st.st_mode) ? EISDIR : EINVAL)};
  return fd;
}

Status write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{last_os_error()};
    }
    if (n == 0) return Error{"failed to write whole buffer"};
    p += n;
    left -= static_cast<size_t>(n);
  }
  return ok_status();
}

}  // namespace lx::sys
