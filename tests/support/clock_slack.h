// How early a timer may fire against the test's own clock. libcurl, GLib and the kernel each
// round and cache their clocks, so a limit of 1 s can end a few hundred microseconds short of
// 1 s measured here; a lower bound on elapsed time allows this much.
#pragma once
#include <chrono>

namespace lx_test {
inline constexpr std::chrono::milliseconds kClockSlack{20};
}  // namespace lx_test
