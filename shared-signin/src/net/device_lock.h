// The cross-process lock that serialises every read-modify-write of the shared sign-in state.
#pragma once
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sys/result.h"

namespace lumox::signin {

// A held lock file in the checked shared directory. While held, the file's modification time is
// renewed every few seconds, so a holder whose work takes long is never judged stale. Releasing
// removes the file once, and only while it is still the file this holder created; dropping the
// guard releases it.
class DeviceLock {
 public:
  DeviceLock();
  DeviceLock(DeviceLock&& other) noexcept;
  DeviceLock& operator=(DeviceLock&& other) noexcept;
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
  ~DeviceLock();

  const std::string& path() const { return path_; }
  bool held() const { return holder_ != nullptr; }
  // The shared directory the lock was taken in, open while held (-1 otherwise): the holder's
  // other files there go through it, never through the path, which may name another by now.
  int dir_fd() const;
  // Stops the renewal and removes the lock file (errors ignored) if held and still ours; a
  // second call does nothing.
  void release();

  struct Holder;
  explicit DeviceLock(std::unique_ptr<Holder> holder);

 private:
  std::string path_;
  std::unique_ptr<Holder> holder_;
};

// A held guard; nothing when `wait` ran out while someone else held the lock; or the error
// text: the OS error's, or why the shared directory may not be used (see prepare_shared_dir).
lx::Result<std::optional<DeviceLock>> acquire_device_lock(const std::string& dir,
                                                          std::chrono::milliseconds wait);

void release_device_lock(DeviceLock& lock);

// A lock file dated more than 20 s (strictly) before now is left over by a holder that died;
// one dated more than 20 s after now was set by a wrong clock and is no more trustworthy.
bool lock_is_stale(const timespec& modified, const timespec& now);

namespace detail {
using WallClock = std::function<timespec()>;

struct LockTiming {
  WallClock wall_clock;  // judges staleness; the real clock when empty
  std::chrono::nanoseconds stale_after = std::chrono::seconds(20);
  std::chrono::milliseconds renew_every = std::chrono::seconds(5);
};

bool lock_is_stale(const timespec& modified, const timespec& now, std::chrono::nanoseconds stale_after);

// acquire_device_lock with the wall clock that judges staleness given by the caller.
lx::Result<std::optional<DeviceLock>> acquire_device_lock(const std::string& dir,
                                                          std::chrono::milliseconds wait,
                                                          const WallClock& wall_clock);
// ... and with the stale age and the renewal period too.
lx::Result<std::optional<DeviceLock>> acquire_device_lock(const std::string& dir,
                                                          std::chrono::milliseconds wait,
                                                          const LockTiming& timing);
}  // namespace detail

}  // namespace lumox::signin
