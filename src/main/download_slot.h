// The one installer download of the application, behind a lock that remembers a failed holder.
#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "sys/result.h"

namespace lumox {

struct Download {
  std::string path;
  uint64_t total = 0;     // 0 when the page announced none
  uint64_t received = 0;  // decoded bytes appended so far
};

class DownloadSlot {
 public:
  // Runs f with the slot's content under the lock. A holder that throws leaves the slot
  // poisoned; every later call then fails with "state poisoned".
  template <class F>
  auto with(F&& f) -> Result<decltype(f(std::declval<std::optional<Download>&>()))> {
    std::lock_guard lock(mutex_);
    if (poisoned_) return Error{"state poisoned"};
    try {
      return f(download_);
    } catch (...) {
      poisoned_ = true;
      return Error{"state poisoned"};
    }
  }
  // For tests: the mark a failed holder leaves.
  void poison_for_test() {
    std::lock_guard lock(mutex_);
    poisoned_ = true;
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  std::optional<Download> download_;
};

}  // namespace lumox
