/*
 * Reads the system's real-time clock in whole milliseconds, giving 0 if the read fails.
 */
#include "shared-signin/net/clock.h"

#include <ctime>

namespace lumox::signin {

int64_t now_ms() {
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) return 0;
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace lumox::signin
