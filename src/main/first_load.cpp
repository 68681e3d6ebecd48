#include "main/first_load.h"

namespace lumox {

FirstLoad choose_first_load(const std::shared_future<std::string>& window_address,
                            const std::shared_future<bool>& calls_platform, std::chrono::milliseconds decision_bound) {
  if (window_address.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return FirstLoad::Exchanged;
  if (!calls_platform.valid() || calls_platform.wait_for(decision_bound) != std::future_status::ready)
    return FirstLoad::Pending;
  try {
    return calls_platform.get() ? FirstLoad::Pending : FirstLoad::StartAddress;
  } catch (const std::future_error&) {
    return FirstLoad::Pending;  // the exchange ended without telling
  }
}

}  // namespace lumox
