#include "sys/fs.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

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

namespace {

// mkdir gives `mode` less the umask; the directory just made is given `mode` itself. Through
// the directory, not its path: a link put at the path meanwhile is not followed.
Status set_mode_of_new_dir(const std::string& path, mode_t mode) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return Error{last_os_error()};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Error{last_os_error()};
  if ((st.st_mode & 07777) != (mode & 07777) && ::fchmod(fd.get(), mode & 07777) != 0) return Error{last_os_error()};
  return ok_status();
}

}  // namespace

Status create_dir_all(const std::string& path, mode_t mode) {
  if (path.empty()) return Error{os_error_text(ENOENT)};
  std::string dir = path;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // Each prefix ending before a slash, then the whole path.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    if (dir[i - 1] == '/') continue;
    std::string prefix = dir.substr(0, i);
    if (::mkdir(prefix.c_str(), mode) == 0) {
      if (auto set = set_mode_of_new_dir(prefix, mode); !set) return set;
      continue;
    }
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
  return open_regular_at(AT_FDCWD, path, flags, mode);
}

Result<UniqueFd> open_regular_at(int dir_fd, const std::string& name, int flags, mode_t mode) {
  UniqueFd fd(::openat(dir_fd, name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, mode));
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

Result<std::string> read_at_most(int fd, size_t limit) {
  std::string out;
  char buf[4096];
  while (out.size() <= limit) {
    size_t want = std::min(sizeof buf, limit + 1 - out.size());
    ssize_t n = ::read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{last_os_error()};
    if (n == 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
  return Error{os_error_text(EFBIG)};
}

Status replace_file_at(int dir_fd, const std::string& name, std::string_view bytes, mode_t mode) {
  // A name of our own beside the target; several writers at once each get their own.
  std::string temp;
  UniqueFd fd;
  for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
    uint32_t salt = 0;
    if (::getrandom(&salt, sizeof salt, 0) != static_cast<ssize_t>(sizeof salt)) salt ^= static_cast<uint32_t>(attempt);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", salt);
    temp = "." + name + suffix;
    fd = UniqueFd(::openat(dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode));
    if (!fd && errno != EEXIST) return Error{last_os_error()};
  }
  if (!fd) return Error{os_error_text(EEXIST)};
  Status written = write_all(fd.get(), bytes);
  if (written && ::renameat(dir_fd, temp.c_str(), dir_fd, name.c_str()) == 0) return ok_status();
  if (written) written = Error{last_os_error()};
  (void)::unlinkat(dir_fd, temp.c_str(), 0);
  return written;
}

}  // namespace lx::sys
