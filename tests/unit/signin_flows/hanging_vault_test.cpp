// A Secret Service that never answers, or answers slowly: a start and each command-line mode
// give up after one vault wait in total, not one per call they make; only an unlock prompt
// on screen adds the person's time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "../secret/private_bus.h"
#include "shared-signin/net/vault.h"
#include "signin/signin_platform.h"
#include "signin/start_exchange.h"
#include "sys/spawn.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a step may take beyond the vault wait: process start, a cancelled call reporting back.
constexpr auto kSlack = 4s;

TEST(SecretServiceHanging, CostsEachFlowOneVaultWait) {
  lx_test::PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  ASSERT_EQ(bus.start_secret_service({LX_BLACK_HOLE_SERVICE}), "");
  lx_test::TempDir dir;
  setenv("LUMOX_SIGNIN_DIR", dir.path().c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");

  // The command-line modes as processes of their own, while this one runs a start exchange.
  struct Mode { const char* flag; int status; };
  const std::vector<Mode> modes = {{"--lumox-signin-state", 0}, {"--lumox-signout", 2}};
  auto started = Clock::now();
  std::vector<pid_t> pids;
  for (const auto& m : modes) {
    auto pid = lx::sys::spawn({LX_SHELL_BINARY, m.flag}, {lx::sys::Stdio::Null, lx::sys::Stdio::Null, lx::sys::Stdio::Null});
    ASSERT_TRUE(pid.ok()) << pid.error();
    pids.push_back(*pid);
  }
  auto context = lumox::make_signin_context(dir.path());
  auto outcome = lumox::run_start_exchange(context, "https://app.lumox.example/app/task-league");
  auto start_took = Clock::now() - started;
  EXPECT_EQ(outcome.reason, lumox::OwnSigninReason::NoVault);
  EXPECT_LT(start_took, lumox::signin::kVaultWait + kSlack)
      << "the start took " << std::chrono::duration_cast<std::chrono::seconds>(start_took).count() << " s";

  for (size_t i = 0; i < modes.size(); ++i) {
    SCOPED_TRACE(modes[i].flag);
    auto status = lx::sys::wait_child_for(pids[i], 90s);
    auto took = Clock::now() - started;
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, modes[i].status);
    EXPECT_LT(took, lumox::signin::kVaultWait + kSlack)
        << "it took " << std::chrono::duration_cast<std::chrono::seconds>(took).count() << " s";
  }
}

TEST(SecretServiceSlow, AStartGivesUpAfterOneVaultWaitBesidesThePrompt) {
  lx_test::PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  // Each step answers late, the prompt after 1 s, and the read never.
  const std::string events = bus.dir() + "/events";
  ASSERT_EQ(bus.start_secret_service({LX_SLOW_PROMPT_SERVICE, "1000", events, "9000"}), "");
  lx_test::TempDir dir;

  auto context = lumox::make_signin_context(dir.path());
  auto started = Clock::now();
  auto outcome = lumox::run_start_exchange(context, "https://app.lumox.example/app/task-league");
  auto took = Clock::now() - started;
  EXPECT_EQ(outcome.reason, lumox::OwnSigninReason::NoVault);
  EXPECT_LT(took, lumox::signin::kVaultWait + 1s + kSlack)
      << "the start took " << std::chrono::duration_cast<std::chrono::seconds>(took).count() << " s";
  std::ifstream f(events);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "prompted\nunlocked\n");
}

}  // namespace
