// The newest sign-out marker this process has acted on or taken as seen. Written by the start
// exchange, the sign-out watch and the forget-here command, always by a plain atomic swap.
#pragma once
#include <atomic>
#include <cstdint>

namespace lumox {
inline std::atomic<int64_t> last_seen_signout{0};
}  // namespace lumox
