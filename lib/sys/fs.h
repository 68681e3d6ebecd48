// Files and directories with explicit modes, and the one owner of a file descriptor.
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

#include "sys/result.h"

namespace lx::sys {

// Owns one file descriptor and closes it once; -1 holds nothing.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// dir + "/" + name, with no doubled slash.
std::string join_path(std::string_view dir, std::string_view name);

// mkdir -p: each missing component is made with exactly `mode`, whatever the umask (a umask
// of 000 must not leave world-writable directories behind); directories that exist are fine
// and keep their modes. A non-directory in the middle fails with ENOTDIR's text, one at the
// end with EEXIST's; an empty path with ENOENT's.
Status create_dir_all(const std::string& path, mode_t mode);

// Opens `path` with `flags` (plus O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK): a symlink
// at the path itself is never followed, a FIFO never blocks, and anything but a regular file
// is refused (EISDIR's text for a directory, EINVAL's otherwise).
Result<UniqueFd> open_regular(const std::string& path, int flags, mode_t mode = 0);
// The same for `name` inside the directory `dir_fd` (openat).
Result<UniqueFd> open_regular_at(int dir_fd, const std::string& name, int flags, mode_t mode = 0);

// Reads `fd` to its end, but no more than `limit` bytes: a longer file fails (EFBIG's text)
// after limit + 1 bytes were read, so an outsized file costs no more memory than a small one.
Result<std::string> read_at_most(int fd, size_t limit);

// Gives `name` in the directory `dir_fd` the contents `bytes`: they are written to a new file
// in that directory, which is then renamed over the name. The file that stood there is never
// written to, so a hard link to some other file at the name leaves that file alone, and a
// reader sees the old contents or the new, never a part. A new file gets `mode` less the umask.
Status replace_file_at(int dir_fd, const std::string& name, std::string_view bytes, mode_t mode);

// Writes all of `bytes`, retrying short writes and EINTR.
Status write_all(int fd, std::string_view bytes);

}  // namespace lx::sys
