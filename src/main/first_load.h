// What the main window loads first while the start exchange may still be under way.
#pragma once
#include <chrono>
#include <future>
#include <string>

namespace lumox {

enum class FirstLoad {
  Exchanged,     // the exchange is done: its window address
  StartAddress,  // the exchange calls no platform, so its outcome is the start address: load it now
  Pending,       // the exchange calls the platform: an empty page until its address comes
};

// Decided by whether the exchange calls the platform, which it tells right after reading the
// record. An exchange that has not told within `decision_bound` (an unlock prompt, a busy lock,
// a slow Secret Service) is waited for on the empty page too.
FirstLoad choose_first_load(const std::shared_future<std::string>& window_address,
                            const std::shared_future<bool>& calls_platform, std::chrono::milliseconds decision_bound);

}  // namespace lumox
