// The one installer download of the application, behind a lock that remembers a failed holder.
#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "sys/result.h"

namespace lumox {

struct Download {
  std::string path;
  uint64_t total = 0;     // 0 when the page announced none
  uint64_t received = 0;  // decoded bytes appended so far
};

namespace detail {
template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<lx::Result<T>> : std::true_type {};
}  // namespace detail

class DownloadSlot {
 public:
  // Runs f with the slot's content under the lock and gives what f gives: a void f gives a
  // Status, a Result-returning f its Result unchanged, anything else that value wrapped.
  // A holder that throws leaves the slot poisoned; this and every later call then fail with
  // "state poisoned".
  template <class F>
  auto with(F&& f) {
    using R = std::invoke_result_t<F&, std::optional<Download>&>;
    using Out = std::conditional_t<std::is_void_v<R>, lx::Status,
                                   std::conditional_t<detail::IsResult<R>::value, R, lx::Result<R>>>;
    std::lock_guard lock(mutex_);
    if (poisoned_) return Out(lx::Error{"state poisoned"});
    try {
      if constexpr (std::is_void_v<R>) {
        f(download_);
        return Out(lx::Unit{});
      } else {
        return Out(f(download_));
      }
    } catch (...) {
      poisoned_ = true;
      return Out(lx::Error{"state poisoned"});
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
