#include "shared-signin/net/device_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "shared-signin/net/shared_dir.h"
#include "sys/fs.h"
#include "sys/os_error.h"

namespace lumox::signin {

namespace {

constexpr std::chrono::milliseconds kRetryPause{40};
// How long a release waits for a take-over check of another shell to finish.
constexpr std::chrono::milliseconds kReleaseFlockWait{1000};
constexpr std::chrono::milliseconds kFlockRetryPause{5};

timespec real_wall_clock() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts;
}

// An flock on the shared directory: removing a lock file (stale or released) is a
// check-and-remove that must be one step among our shells.
class DirFlock {
 public:
  // One try when `wait` is zero, else tries until `wait` has passed. Taken on a description of
  // its own, so two holders in one process exclude each other as two processes do.
  DirFlock(int dir_fd, std::chrono::milliseconds wait) {
    fd_ = lx::sys::UniqueFd(::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd_) return;
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
      if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
        locked_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) {
        unusable_ = true;  // a file system without flock: go on as before it was taken
        return;
      }
      if (std::chrono::steady_clock::now() >= until) return;
      std::this_thread::sleep_for(kFlockRetryPause);
    }
  }
  ~DirFlock() {
    if (locked_) ::flock(fd_.get(), LOCK_UN);
  }
  DirFlock(const DirFlock&) = delete;
  DirFlock& operator=(const DirFlock&) = delete;

  // Someone else is checking or removing right now.
  bool contended() const { return fd_ && !locked_ && !unusable_; }

 private:
  lx::sys::UniqueFd fd_;
  bool locked_ = false;
  bool unusable_ = false;
};

enum class Removal { Removed, Kept };

// Two acquirers can judge the same file stale; without care the slower one would delete the
// lock the faster one has just created. Judging again and removing under the directory's flock
// makes the check-and-remove one step among our shells. Only a regular file is a lock: anything
// else at the path is removed as junk (a directory cannot be, and keeps the lock busy).
Removal remove_if_stale(int dir_fd, const std::string& name, const detail::LockTiming& timing) {
  DirFlock flock(dir_fd, std::chrono::milliseconds(0));
  if (flock.contended()) return Removal::Kept;
  struct stat st {};
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? Removal::Removed : Removal::Kept;
  const timespec now = timing.wall_clock ? timing.wall_clock() : real_wall_clock();
  if (S_ISREG(st.st_mode) && !detail::lock_is_stale(st.st_mtim, now, timing.stale_after)) return Removal::Kept;
  if (::unlinkat(dir_fd, name.c_str(), 0) == 0 || errno == ENOENT) return Removal::Removed;
  return Removal::Kept;
}

}  // namespace

struct DeviceLock::Holder {
  lx::sys::UniqueFd dir;  // the checked shared directory: the lock file is released in it
  std::string path;
  lx::sys::UniqueFd fd;  // our lock file, kept open to renew its time
  dev_t dev = 0;
  ino_t ino = 0;

  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  std::thread renewer;

  void renew_every(std::chrono::milliseconds period) {
    std::unique_lock lock(mutex);
    while (!wake.wait_for(lock, period, [this] { return stopping; }))
      (void)::futimens(fd.get(), nullptr);  // our own inode, whoever is at the path now
  }

  void stop_renewing() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    if (renewer.joinable()) renewer.join();
  }

  // A holder that was taken over (it stood still past the stale age) must not free the lock
  // of the shell that took it over.
  void remove_if_ours() {
    DirFlock flock(dir.get(), kReleaseFlockWait);
    const std::string name(kDeviceLockFile);
    struct stat st {};
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == dev && st.st_ino == ino)
      (void)::unlinkat(dir.get(), name.c_str(), 0);
  }
};

DeviceLock::DeviceLock() = default;
DeviceLock::DeviceLock(std::unique_ptr<Holder> holder) : path_(holder->path), holder_(std::move(holder)) {}
DeviceLock::DeviceLock(DeviceLock&& other) noexcept
    : path_(std::move(other.path_)), holder_(std::move(other.holder_)) {}
DeviceLock::~DeviceLock() { release(); }

DeviceLock& DeviceLock::operator=(DeviceLock&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    holder_ = std::move(other.holder_);
  }
  return *this;
}

int DeviceLock::dir_fd() const { return holder_ ? holder_->dir.get() : -1; }

void DeviceLock::release() {
  if (!holder_) return;
  holder_->stop_renewing();
  holder_->remove_if_ours();
  holder_.reset();
}

void release_device_lock(DeviceLock& lock) { lock.release(); }

bool lock_is_stale(const timespec& modified, const timespec& now) {
  return detail::lock_is_stale(modified, now, std::chrono::seconds(20));
}

lx::Result<std::optional<DeviceLock>> acquire_device_lock(const std::string& dir,
                                                          std::chrono::milliseconds wait) {
  return detail::acquire_device_lock(dir, wait, detail::LockTiming{});
}

namespace detail {

bool lock_is_stale(const timespec& modified, const timespec& now, std::chrono::nanoseconds stale_after) {
  __int128 diff = (static_cast<__int128>(now.tv_sec) - modified.tv_sec) * 1'000'000'000 +
                  (static_cast<__int128>(now.tv_nsec) - modified.tv_nsec);
  if (diff < 0) diff = -diff;
  return diff > stale_after.count();
}

lx::Result<std::optional<DeviceLock>> acquire_device_lock(const std::string& dir,
                                                          std::chrono::milliseconds wait,
                                                          const WallClock& wall_clock) {
  LockTiming timing;
  timing.wall_clock = wall_clock;
  return acquire_device_lock(dir, wait, timing);
}

lx::Result<std::optional<DeviceLock>> acquire_device_lock(const std::string& dir,
                                                          std::chrono::milliseconds wait,
                                                          const LockTiming& timing) {
  auto ready = prepare_shared_dir(dir);
  if (!ready) return ready.take_error();
  lx::sys::UniqueFd dir_fd = std::move(*ready);

  const std::string name(kDeviceLockFile);
  const std::string path = lx::sys::join_path(dir, kDeviceLockFile);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    lx::sys::UniqueFd fd(
        ::openat(dir_fd.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (fd) {
      auto holder = std::make_unique<DeviceLock::Holder>();
      struct stat st {};
      if (::fstat(fd.get(), &st) == 0) {
        holder->dev = st.st_dev;
        holder->ino = st.st_ino;
      }
      (void)lx::sys::write_all(fd.get(), std::to_string(getpid()) + "\n");  // informational only
      holder->dir = std::move(dir_fd);
      holder->path = path;
      holder->fd = std::move(fd);
      try {
        holder->renewer = std::thread(&DeviceLock::Holder::renew_every, holder.get(), timing.renew_every);
      } catch (const std::system_error&) {
        // No thread to spare: held all the same, only not renewed.
      }
      return std::optional<DeviceLock>(DeviceLock(std::move(holder)));
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST) return lx::Error{lx::sys::last_os_error()};

    if (remove_if_stale(dir_fd.get(), name, timing) == Removal::Removed) continue;
    if (std::chrono::steady_clock::now() - start >= wait) return std::optional<DeviceLock>();
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace detail

}  // namespace lumox::signin
