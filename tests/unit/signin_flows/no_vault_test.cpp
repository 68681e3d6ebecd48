// Run with a session bus address that leads nowhere: no Secret Service can be reached.
#include <gtest/gtest.h>

#include <filesystem>

#include "shared-signin/net/signout_marker.h"
#include "signin/last_seen_signout.h"
#include "signin/sign_out_everywhere.h"
#include "signin/signin_command_bodies.h"
#include "signin/signin_jobs.h"
#include "signin/start_exchange.h"
#include "stand_in_platform.h"
#include "test_support.h"

namespace {

using lx_test::log_line;

// Started on first use and shared by the tests of this process, which is why SetUp has to clear
// scripts and recorded requests.
lx_test::StandInPlatform& platform() {
  static lx_test::StandInPlatform server;
  return server;
}

class NoVault : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform().ok()) << "the stand-in platform did not start";
    platform().reset();
    // Proves the premise: the vault really is out of reach here.
    ASSERT_FALSE(lumox::signin::vault_read(lumox::shell_vault_names()).ok());
    // A small, known marker lets a test tell an untouched file (1000) from one rewritten with the
    // current time.
    lx_test::write_file(dir.file("signed-out-at"), "1000\n");
  }
  lumox::signin::SigninContext context() { return platform().context(dir.path()); }
  lx_test::TempDir dir;
};

TEST_F(NoVault, StartExchangeFallsBack) {
  auto ctx = context();
  auto outcome = lumox::run_start_exchange(ctx, "https://app.lumox.example/app/task-league");
  // No vault is no failure of the start: the window still opens, at the address that was passed in
  // and without a ticket.
  EXPECT_EQ(outcome.reason, lumox::OwnSigninReason::NoVault);
  EXPECT_EQ(outcome.log_message(), "start: own sign-in (no-vault)");
  EXPECT_EQ(outcome.window_address, "https://app.lumox.example/app/task-league");
  // The marker is taken over into this process-wide value although the vault failed, so a start
  // without a vault still knows the last sign-out.
  EXPECT_EQ(lumox::last_seen_signout.load(), 1000);
  EXPECT_FALSE(std::filesystem::exists(dir.file("device.lock")));
  EXPECT_TRUE(platform().request_paths().empty());
}

TEST_F(NoVault, SignOutTouchesNothing) {
  auto ctx = context();
  lx_test::CaptureStderr err;
  auto outcome = lumox::sign_out_everywhere(ctx);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().text(), "no-vault");
  EXPECT_EQ(lumox::signin::read_signed_out_at(dir.path()), 1000) << "no marker after a vault failure";
  EXPECT_TRUE(platform().request_paths().empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("device.lock")));

  auto forget = lumox::run_signin_forget_in(ctx);
  EXPECT_EQ(forget.error(), "no-vault");
  // The capture has been running since before sign_out_everywhere, so this single line also shows
  // that the sign-out itself logs nothing; only the forget job does.
  EXPECT_EQ(err.signin_lines(), std::vector<std::string>{log_line("forget: no-vault")});
}

// The vault is found out of reach before anything else: no session is minted that could not be
// stored.
TEST_F(NoVault, MintFailsBeforeCallingThePlatform) {
  auto ctx = context();
  lx_test::CaptureStderr err;
  // The token is not blank, so the job gets past its bad-token check and the vault is what stops
  // it.
  auto minted = lumox::run_signin_mint_in(ctx, "access");
  EXPECT_EQ(minted.error(), "no-vault");
  EXPECT_EQ(err.signin_lines(), std::vector<std::string>{log_line("mint: no-vault")});
  EXPECT_TRUE(platform().request_paths().empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("device.lock")));
}

TEST_F(NoVault, StateReadsSignedOut) {
  auto names = [] { return lumox::shell_vault_names(); };
  // An unreachable vault is answered as a plain signed-out state, not as an error. The caller
  // therefore cannot tell it from a missing record.
  EXPECT_EQ(lumox::signin_state_body(true, names).value().dump(), R"({"signed_in":false})");
}

}  // namespace
