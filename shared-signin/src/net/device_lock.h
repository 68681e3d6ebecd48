// The cross-process lock that serialises every read-modify-write of the shared sign-in state.
#pragma once
#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "sys/result.h"

namespace lumox::signin {

// A held lock file. Releasing removes the file once; dropping the guard releases it.
class DeviceLock {
 public:
  DeviceLock() = default;
  explicit DeviceLock(std::string path) : path_(std::move(path)), held_(true) {}
  DeviceLock(DeviceLock&& other) noexcept;
  DeviceLock& operator=(DeviceLock&& other) noexcept;
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
  ~DeviceLock() { release(); }

  const std::string& path() const { return path_; }
  bool held() const { return held_; }
  // Removes the lock file (errors ignored) if held; a second call does nothing.
  void release();

 private:
  std::string path_;
  bool held_ = false;
};

// A held guard; nothing when `wait` ran out while someone else held the lock; or the OS error text.
lx::Result<std::optional<DeviceLock>> acquire_device_lock(const std::string& dir,
                                                          std::chrono::milliseconds wait);

void release_device_lock(DeviceLock& lock);

// A lock file older than 20 s (strictly) is left over by a holder that died; a file dated in
// the future is never stale.
bool lock_is_stale(const timespec& modified, const timespec& now);

namespace detail {
using WallClock = std::function<timespec()>;
// acquire_device_lock with the wall clock that judges staleness given by the caller.
lx::Result<std::optional<DeviceLock>> acquire_device_lock(const std::string& dir,
                                                          std::chrono::milliseconds wait,
                                                          const WallClock& wall_clock);
}  // namespace detail

}  // namespace lumox::signin
