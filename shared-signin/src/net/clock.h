// The one wall clock of the sign-in state: milliseconds since the Unix epoch.
#pragma once
#include <cstdint>

namespace lumox::signin {
// 0 when the clock reads earlier than the epoch.
int64_t now_ms();
}  // namespace lumox::signin
