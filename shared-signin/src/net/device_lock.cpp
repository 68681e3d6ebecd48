#include "net/device_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "net/shared_dir.h"
#include "sys/fs.h"
#include "sys/os_error.h"

namespace lumox::signin {

namespace {

constexpr std::chrono::milliseconds kRetryPause{40};
constexpr long long kStaleAfterNs = 20'000'000'000LL;

timespec real_wall_clock() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts;
}

void write_pid(int fd) {
  std::string text = std::to_string(getpid()) + "\n";
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the contents are informational only
    done += static_cast<size_t>(n);
  }
}

bool file_is_stale(const std::string& path, const detail::WallClock& wall_clock, int* stat_errno) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    *stat_errno = errno;
    return false;
  }
  *stat_errno = 0;
  return lock_is_stale(st.st_mtim, wall_clock());
}

// The directory is the user's own: 0700. A directory with the sticky bit is a shared one such
// as /tmp that LUMOX_SIGNIN_DIR was pointed at; closing it would lock everyone else out.
void make_private(const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0 && (st.st_mode & S_ISVTX)) return;
  chmod(dir.c_str(), 0700);
}

enum class Removal { Removed, Kept };

// Two acquirers can judge the same file stale; without care the slower one would delete the
// lock the faster one has just created. Judging again and removing under an flock of the
// directory makes the check-and-remove one step among our shells.
Removal remove_if_stale(const std::string& dir, const std::string& path,
                        const detail::WallClock& wall_clock) {
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    if (flock(dfd, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      close(dfd);
      if (err == EWOULDBLOCK || err == EINTR) return Removal::Kept;  // someone is removing it now
      dfd = -1;
    }
  }
  Removal result = Removal::Kept;
  int stat_errno = 0;
  if (file_is_stale(path, wall_clock, &stat_errno)) {
    if (unlink(path.c_str()) == 0 || errno == ENOENT) result = Removal::Removed;
  } else if (stat_errno == ENOENT) {
    result = Removal::Removed;  // gone already: try the create again at once
  }
  if (dfd >= 0) {
    flock(dfd, LOCK_UN);
    close(dfd);
  }
  return result;
}

}  // namespace

DeviceLock::DeviceLock(DeviceLock&& other) noexcept
    : path_(std::move(other.path_)), held_(other.held_) {
  other.held_ = false;
}

DeviceLock& DeviceLock::operator=(DeviceLock&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    held_ = other.held_;
    other.held_ = false;
  }
  return *this;
}

void DeviceLock::release() {
  if (!held_) return;
  unlink(path_.c_str());
  held_ = false;
}

void release_device_lock(DeviceLock& lock) { lock.release(); }

bool lock_is_stale(const timespec& modified, const timespec& now) {
  __int128 diff = (static_cast<__int128>(now.tv_sec) - modified.tv_sec) * 1'000'000'000 +
                  (static_cast<__int128>(now.tv_nsec) - modified.tv_nsec);
  return diff > kStaleAfterNs;
}

lx::Result<std::optional<DeviceLock>> acquire_device_lock(const std::string& dir,
                                                          std::chrono::milliseconds wait) {
  return detail::acquire_device_lock(dir, wait, real_wall_clock);
}

namespace detail {

lx::Result<std::optional<DeviceLock>> acquire_device_lock(const std::string& dir,
                                                          std::chrono::milliseconds wait,
                                                          const WallClock& wall_clock) {
  if (auto made = lx::sys::create_dir_all(dir); !made) return made.take_error();
  make_private(dir);

  const std::string path = lx::sys::join_path(dir, kDeviceLockFile);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      write_pid(fd);
      close(fd);
      return std::optional<DeviceLock>(DeviceLock(path));
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST) return lx::Error{lx::sys::last_os_error()};

    if (remove_if_stale(dir, path, wall_clock) == Removal::Removed) continue;
    if (std::chrono::steady_clock::now() - start >= wait) return std::optional<DeviceLock>();
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace detail

}  // namespace lumox::signin
