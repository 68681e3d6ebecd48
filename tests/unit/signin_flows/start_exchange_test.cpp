#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "../signin_lib/env_guard.h"
#include "shared-signin/net/clock.h"
#include "shared-signin/url/handoff.h"
#include "signin/last_seen_signout.h"
#include "signin/signin_setup.h"
#include "signin/start_exchange.h"
#include "stand_in_platform.h"
#include "test_support.h"
#include "vault_support.h"

namespace {

using namespace std::chrono_literals;
using lumox::OwnSigninReason;
using nlohmann::json;

// The query holds an escaped space, so a path or query that was decoded on the way to the hand-off
// address would show.
const std::string kStart = "https://app.lumox.example/app/task-league?standalone=1&sv=1.0.0.2&q=a%20b";
const std::string kNewRefresh = "renewed-refresh-token-0123456789";
const std::string kNewAccess = "renewed-access-token";
const std::string kTicket = "ticket-ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Started by the first caller and kept until the process exits, so the certificates and the server
// are made once for all tests here.
lx_test::StandInPlatform& platform() {
  static lx_test::StandInPlatform server;
  return server;
}

struct Case {
  const char* name;
  std::optional<std::string> stored;  // the item's text before the run; none = no item
  json scripts;                       // replies of the stand-in platform
  bool lock_held_elsewhere;
  // None means the exchange succeeds and the window opens at the hand-off address.
  std::optional<OwnSigninReason> reason;
  std::vector<std::string> calls;    // paths the platform saw
  std::optional<std::string> after;  // the item's text after; "" = the renewed record
};

// Built with the fixed default time, so its text is the same at each use and an untouched item can
// be compared whole.
const std::string kOld = lx_test::record_text("user-7", lx_test::kStoredToken);
const std::string kRenewed = "";

json refresh_ok() {
  return {{"path", "/api/auth/refresh"}, {"json", {{"token", kNewAccess}, {"refreshToken", kNewRefresh}}}};
}
json ticket_ok() { return {{"path", "/api/sso/ticket"}, {"json", {{"ticket", kTicket}}}}; }

// The rows fix what happens to the stored item. A refusal (403 or 401 on the refresh, 401 on the
// ticket) deletes it. A refresh that fails in another way, or brings a token too short to store,
// leaves the old one. Once a refresh has succeeded, the renewed record stays even if the ticket
// then fails, as with the 503. The ticket rows sit at the edges of the accepted length:
// "ticket-12345678" has 7 + 8 = 15 characters, and 8 × 1024 + 1 = 8193 is one over 8 KiB.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"busy", kOld, json::array(), true, OwnSigninReason::Busy, {}, kOld},
      {"no item", std::nullopt, json::array(), false, OwnSigninReason::NoRecord, {}, std::nullopt},
      {"invalid item", R"({"v":2,"user_id":"u","refresh_token":"x"})", json::array(), false,
       OwnSigninReason::NoRecord, {}, R"({"v":2,"user_id":"u","refresh_token":"x"})"},
      {"refresh 403", kOld, json::array({{{"path", "/api/auth/refresh"}, {"status", 403}, {"json", {{"error", "no"}}}}}),
       false, OwnSigninReason::Refused, {"/api/auth/refresh"}, std::nullopt},
      {"refresh 401", kOld, json::array({{{"path", "/api/auth/refresh"}, {"status", 401}}}), false,
       OwnSigninReason::Refused, {"/api/auth/refresh"}, std::nullopt},
      {"refresh 500", kOld, json::array({{{"path", "/api/auth/refresh"}, {"status", 500}, {"json", {{"token", "t"}}}}}),
       false, OwnSigninReason::Offline, {"/api/auth/refresh"}, kOld},
      {"refresh without refreshToken", kOld, json::array({{{"path", "/api/auth/refresh"}, {"json", {{"token", "t"}}}}}),
       false, OwnSigninReason::Offline, {"/api/auth/refresh"}, kOld},
      {"refresh not answered", kOld, json::array({{{"path", "/api/auth/refresh"}, {"drop", true}}}), false,
       OwnSigninReason::Offline, {"/api/auth/refresh"}, kOld},
      {"new refresh token of 10 characters", kOld,
       json::array({{{"path", "/api/auth/refresh"}, {"json", {{"token", kNewAccess}, {"refreshToken", "0123456789"}}}}}),
       false, OwnSigninReason::NoVault, {"/api/auth/refresh"}, kOld},
      {"ticket 401", kOld, json::array({refresh_ok(), {{"path", "/api/sso/ticket"}, {"status", 401}}}), false,
       OwnSigninReason::Refused, {"/api/auth/refresh", "/api/sso/ticket"}, std::nullopt},
      {"ticket 503", kOld, json::array({refresh_ok(), {{"path", "/api/sso/ticket"}, {"status", 503}}}), false,
       OwnSigninReason::Offline, {"/api/auth/refresh", "/api/sso/ticket"}, kRenewed},
      {"ticket of 15 characters", kOld,
       json::array({refresh_ok(), {{"path", "/api/sso/ticket"}, {"json", {{"ticket", "ticket-12345678"}}}}}), false,
       OwnSigninReason::Offline, {"/api/auth/refresh", "/api/sso/ticket"}, kRenewed},
      {"ticket over 8 KiB", kOld,
       json::array({refresh_ok(), {{"path", "/api/sso/ticket"}, {"json", {{"ticket", std::string(8 * 1024 + 1, 'T')}}}}}),
       false, OwnSigninReason::Offline, {"/api/auth/refresh", "/api/sso/ticket"}, kRenewed},
      {"success", kOld, json::array({refresh_ok(), ticket_ok()}), false, std::nullopt,
       {"/api/auth/refresh", "/api/sso/ticket"}, kRenewed},
  };
  return all;
}

class StartExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, so no case runs against a server that is not
    // there.
    ASSERT_TRUE(platform().ok()) << "the stand-in platform did not start";
    lumox::last_seen_signout = 0;
  }
  void TearDown() override {
    lumox::last_seen_signout = 0;
    lx_test::clear_vault();
  }
};

TEST_F(StartExchange, Outcomes) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    lx_test::TempDir dir;
    // The number in this marker is the one last_seen_signout must hold after the run.
    lx_test::write_file(dir.file("signed-out-at"), "1600000000000\n");
    platform().reset();
    platform().script(c.scripts);
    lx_test::clear_vault();
    if (c.stored) lx_test::store_text(*c.stored);
    if (c.lock_held_elsewhere) lx_test::hold_lock_elsewhere(dir.path());

    auto context = platform().context(dir.path());
    const int64_t before = lumox::signin::now_ms();
    const auto started = std::chrono::steady_clock::now();
    std::vector<bool> told;                 // what the exchange said of its platform calls
    std::vector<size_t> requests_when_told;  // how many had gone out by then
    // The callback asks the server itself how many requests it has seen, which proves the order of
    // telling and calling.
    lumox::StartExchange outcome = lumox::run_start_exchange(context, kStart, {}, [&](bool calls) {
      told.push_back(calls);
      requests_when_told.push_back(platform().request_paths().size());
    });
    const auto took = std::chrono::steady_clock::now() - started;

    // Told once, before any call, whether there would be one.
    EXPECT_EQ(told, std::vector<bool>{!c.calls.empty()});
    EXPECT_EQ(requests_when_told, std::vector<size_t>{0});

    // Taken as seen before the lock, whatever the outcome.
    EXPECT_EQ(lumox::last_seen_signout.load(), 1600000000000);
    EXPECT_EQ(outcome.reason, c.reason);
    EXPECT_EQ(platform().request_paths(), c.calls);
    if (c.lock_held_elsewhere) {
      // A busy run has to wait for the lock before it gives up. There is no upper bound here, so a
      // slow machine cannot fail the case.
      EXPECT_GE(took, 2900ms);
      EXPECT_TRUE(std::filesystem::exists(dir.file("device.lock"))) << "someone else's lock must stay";
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir.file("device.lock"))) << "the lock was not released";
    }

    auto after = lx_test::stored_text();
    if (c.after && c.after->empty()) {
      // The renewed record carries a time taken during the run, so it is parsed and checked field
      // by field instead of as text.
      auto record = lumox::signin::parse_shared_record(after.value_or(""));
      ASSERT_TRUE(record) << "no renewed record stored";
      EXPECT_EQ(record->user_id, "user-7");
      // Comparing inside EXPECT_TRUE keeps the token out of the failure message, where EXPECT_EQ
      // would print both sides.
      EXPECT_TRUE(record->refresh_token == kNewRefresh);
      EXPECT_GE(record->updated_at, before);
    } else {
      // Presence is compared on its own, so an item that vanished or appeared fails too; the texts
      // are compared only when both exist.
      EXPECT_EQ(after.has_value(), c.after.has_value());
      if (after && c.after) {
        EXPECT_TRUE(*after == *c.after) << "the stored record changed";
      }
    }

    if (!c.reason) {
      EXPECT_EQ(outcome.window_address,
                lumox::signin::handoff_url(lumox::platform_values().base_url, kTicket,
                                           "/app/task-league?standalone=1&sv=1.0.0.2&q=a%20b"));
      EXPECT_EQ(outcome.log_message(), "start: shared session → ticket hand-off");
      // The refresh sent the stored token; the ticket call the new access token.
      auto requests = platform().requests();
      // Fatal, because the checks below index the first two requests.
      ASSERT_EQ(requests.size(), 2u);
      EXPECT_TRUE(requests[0]["body"] == R"({"refreshToken":")" + lx_test::kStoredToken + R"("})");
      bool bearer = false;
      // Headers come as name and value pairs, and the name is matched with its case.
      for (const auto& h : requests[1]["headers"])
        if (h[0] == "Authorization") bearer = h[1] == "Bearer " + kNewAccess;
      EXPECT_TRUE(bearer);
    } else {
      // Without a hand-off the window opens at the start address exactly as it was passed in.
      EXPECT_EQ(outcome.window_address, kStart);
      EXPECT_EQ(outcome.log_message(), "start: own sign-in (" + std::string(lumox::own_signin_word(*c.reason)) + ")");
    }
  }
}

// Goes through start_signin_exchange, which is given no context and finds the directory through
// LUMOX_SIGNIN_DIR. The held lock ends the run before any platform call, so no replies are
// scripted. The busy line also shows that the value "00" does not keep the exchange from running.
TEST_F(StartExchange, OneLogLinePerRun) {
  lx_test::TempDir dir;
  lx_test::EnvGuard env;
  env.set("LUMOX_SIGNIN_DIR", dir.path().c_str());
  env.set("LUMOX_SHARED_SIGNIN", "00");
  lx_test::store_text(kOld);
  lx_test::hold_lock_elsewhere(dir.path());
  lx_test::CaptureStderr err;
  EXPECT_EQ(lumox::start_signin_exchange(kStart), kStart);
  EXPECT_EQ(err.signin_lines(), std::vector<std::string>{lx_test::log_line("start: own sign-in (busy)")});
  EXPECT_TRUE(lx_test::stored_text() == kOld);
}

// Pins the literal words that end up in the log line. The outcome test builds its expected line
// with own_signin_word itself, so it would not notice a changed word.
TEST(OwnSigninReason, Words) {
  EXPECT_EQ(lumox::own_signin_word(OwnSigninReason::NoRecord), "no-record");
  EXPECT_EQ(lumox::own_signin_word(OwnSigninReason::Refused), "refused");
  EXPECT_EQ(lumox::own_signin_word(OwnSigninReason::Offline), "offline");
  EXPECT_EQ(lumox::own_signin_word(OwnSigninReason::Busy), "busy");
  EXPECT_EQ(lumox::own_signin_word(OwnSigninReason::NoVault), "no-vault");
}

}  // namespace
