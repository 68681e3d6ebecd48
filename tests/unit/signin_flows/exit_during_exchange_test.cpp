// exit() while the start exchange runs: a refresh the platform has taken is seen through (the
// rotated token stored, the lock released) before any library tears itself down, and an
// exchange that has not sent its refresh yet stops there. Run under AddressSanitizer.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "stand_in_platform.h"
#include "sys/spawn.h"
#include "test_support.h"
#include "vault_support.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const std::string kRotated = "rotated-refresh-token-0123456789";

struct HelperRun {
  int status = -1;
  std::vector<std::string> calls;
};

// Starts the helper, sends it SIGUSR1 once `ready` holds, runs `then`, and waits for the helper.
template <class Ready>
HelperRun exchange_then_exit(lx_test::StandInPlatform& platform, const std::string& dir, Ready ready,
                       const std::function<void()>& then = [] {}) {
  HelperRun run;
  auto pid = lx::sys::spawn({LX_EXCHANGE_THEN_EXIT, dir, platform.connect_to().front()},
                            {lx::sys::Stdio::Null, lx::sys::Stdio::Null, lx::sys::Stdio::Inherit});
  EXPECT_TRUE(pid.ok());
  if (!pid.ok()) return run;
  auto until = std::chrono::steady_clock::now() + 20s;
  while (!ready() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(ready()) << "the helper never got that far";
  kill(*pid, SIGUSR1);
  then();
  auto status = lx::sys::wait_child_for(*pid, 30s);
  if (!status) {
    kill(*pid, SIGKILL);
    (void)lx::sys::wait_child(*pid);
  }
  run.status = status ? *status : -1;
  run.calls = platform.request_paths();
  return run;
}

TEST(ExitDuringStartExchange, SeesARefreshInFlightThrough) {
  lx_test::StandInPlatform platform;
  ASSERT_TRUE(platform.ok());
  lx_test::TempDir dir;
  lx_test::store_text(lx_test::record_text("user-7", lx_test::kStoredToken));
  // Connection: close makes libcurl read the closed connection through OpenSSL's error path.
  platform.script({{"path", "/api/auth/refresh"}, {"delay", 2}, {"headers", {{"Connection", "close"}}},
                   {"json", {{"token", "access-0123"}, {"refreshToken", kRotated}}}});
  platform.script({{"path", "/api/sso/ticket"}, {"headers", {{"Connection", "close"}}},
                   {"json", {{"ticket", "ticket-0123456789"}}}});

  HelperRun run = exchange_then_exit(platform, dir.path(), [&] {
    auto paths = platform.request_paths();
    return std::find(paths.begin(), paths.end(), "/api/auth/refresh") != paths.end();
  });
  EXPECT_EQ(run.status, 0) << "exit() did not end the process cleanly";
  EXPECT_EQ(std::count(run.calls.begin(), run.calls.end(), "/api/auth/refresh"), 1);
  auto stored = lx_test::stored_text();
  ASSERT_TRUE(stored.has_value());
  EXPECT_NE(stored->find(kRotated), std::string::npos) << "the rotated token was lost";
  EXPECT_FALSE(std::filesystem::exists(dir.file("device.lock")));
  lx_test::clear_vault();
}

TEST(ExitDuringStartExchange, StopsBeforeTheRefreshIsSent) {
  lx_test::StandInPlatform platform;
  ASSERT_TRUE(platform.ok());
  lx_test::TempDir dir;
  const std::string old = lx_test::record_text("user-7", lx_test::kStoredToken);
  lx_test::store_text(old);
  platform.script({{"path", "/api/auth/refresh"}, {"json", {{"token", "access-0123"}, {"refreshToken", kRotated}}}});
  // Another shell holds the lock: the exchange waits for it, exit() comes meanwhile, and then
  // the lock is let go, well within the exchange's lock wait.
  lx_test::hold_lock_elsewhere(dir.path());
  auto asked = std::chrono::steady_clock::now();
  HelperRun run = exchange_then_exit(
      platform, dir.path(), [&] { return std::chrono::steady_clock::now() - asked > 800ms; },
      [&] {
        std::this_thread::sleep_for(300ms);
        std::filesystem::remove(dir.file("device.lock"));
      });
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.calls.empty()) << "the platform was called";
  EXPECT_EQ(lx_test::stored_text(), old);
  lx_test::clear_vault();
}

}  // namespace
