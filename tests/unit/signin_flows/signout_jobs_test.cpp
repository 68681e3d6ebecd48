#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shared-signin/net/clock.h"
#include "shared-signin/net/signout_marker.h"
#include "signin/sign_out_everywhere.h"
#include "signin/signin_command_bodies.h"
#include "signin/signin_jobs.h"
#include "stand_in_platform.h"
#include "test_support.h"
#include "vault_support.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using lx_test::log_line;

// The valid record most tests start from. Comparing the whole stored text with it shows that an
// operation left the entry alone.
const std::string kOld = lx_test::record_text("user-7", lx_test::kStoredToken);
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

lx_test::StandInPlatform& platform() {
  static lx_test::StandInPlatform server;
  return server;
}

class Flows : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs against a platform
  // that did not start.
  void SetUp() override {
    ASSERT_TRUE(platform().ok()) << "the stand-in platform did not start";
    platform().reset();
    lx_test::clear_vault();
  }
  // Cleared afterwards too, so that the last test leaves no record in the vault.
  void TearDown() override { lx_test::clear_vault(); }

  lumox::signin::SigninContext context() { return platform().context(dir.path()); }
  int64_t marker() { return lumox::signin::read_signed_out_at(dir.path()); }
  lx_test::TempDir dir;
};

std::string header(const json& request, const std::string& name) {
  for (const auto& h : request["headers"])
    if (h[0] == name) return h[1];
  return "<none>";
}

// ---- sign out everywhere

TEST_F(Flows, SignOutWithoutARecordStillAdvancesTheMarker) {
  auto ctx = context();
  // Taken before the call: the new directory has no marker yet, so the one written must be the
  // current time, at or after this.
  const int64_t before = lumox::signin::now_ms();
  auto outcome = lumox::sign_out_everywhere(ctx);
  ASSERT_TRUE(outcome.ok());
  EXPECT_FALSE(outcome.value());
  EXPECT_TRUE(platform().request_paths().empty()) << "no logout call without a record";
  EXPECT_GE(marker(), before);
  EXPECT_EQ(lx_test::read_file(dir.file("signed-out-at")), std::to_string(marker()) + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("device.lock")));
}

TEST_F(Flows, SignOutDeletesAnInvalidEntryWithoutACall) {
  // The user id contains a space and the token has only 5 characters, so this entry does not count
  // as a record. The outcome is therefore false, as with an empty vault, yet the entry is deleted.
  lx_test::store_text(R"({"v":1,"user_id":"user 7","refresh_token":"short"})");
  auto ctx = context();
  auto outcome = lumox::sign_out_everywhere(ctx);
  ASSERT_TRUE(outcome.ok());
  EXPECT_FALSE(outcome.value());
  EXPECT_FALSE(lx_test::stored_text().has_value()) << "the invalid entry must go";
  EXPECT_TRUE(platform().request_paths().empty());
  EXPECT_GT(marker(), 0);
}

// The logout call is best effort: a refusal, a server error, a dropped connection and a success
// all end with the record gone, the marker advanced and the value true.
TEST_F(Flows, SignOutWhateverThePlatformAnswers) {
  const json answers[] = {
      {{"path", "/api/auth/logout"}, {"status", 401}},
      {{"path", "/api/auth/logout"}, {"status", 500}, {"body", "oops"}},
      {{"path", "/api/auth/logout"}, {"drop", true}},
      {{"path", "/api/auth/logout"}, {"status", 204}},
  };
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.dump());
    platform().reset();
    platform().script(answer);
    lx_test::store_text(kOld);
    lx_test::write_file(dir.file("signed-out-at"), "1000\n");
    auto ctx = context();
    auto outcome = lumox::sign_out_everywhere(ctx);
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome.value());
    EXPECT_FALSE(lx_test::stored_text().has_value());
    EXPECT_GT(marker(), 1000);
    auto requests = platform().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/api/auth/logout");
    // The body is compared as text, so key order and spacing count. EXPECT_TRUE reports a mismatch
    // without printing the values, which would include the refresh token.
    EXPECT_TRUE(requests[0]["body"] == R"({"everywhere":true,"refreshToken":")" + lx_test::kStoredToken + R"("})");
  }
}

TEST_F(Flows, SignOutMarkerFromAClockSetBackAndAtTheTop) {
  // One day (86400000 ms) ahead of the clock, as if the clock had been set back since. The current
  // time would lower the marker, so the result is the old value plus 1.
  const int64_t future = lumox::signin::now_ms() + 86400000;
  lx_test::write_file(dir.file("signed-out-at"), std::to_string(future) + "\n");
  auto ctx = context();
  ASSERT_TRUE(lumox::sign_out_everywhere(ctx).ok());
  EXPECT_EQ(marker(), future + 1);

  // The largest value has no successor: the sign-out still succeeds and the file keeps its number,
  // where adding 1 would overflow.
  lx_test::write_file(dir.file("signed-out-at"), std::to_string(kMax) + "\n");
  ASSERT_TRUE(lumox::sign_out_everywhere(ctx).ok());
  EXPECT_EQ(lx_test::read_file(dir.file("signed-out-at")), std::to_string(kMax) + "\n");
}

// A marker that is no regular file cannot tell the other shells of the sign-out: it fails at
// once, before the record is deleted, and nothing is written through it (a FIFO would block).
TEST_F(Flows, SignOutFailsAndKeepsTheRecordWhenTheMarkerIsNoRegularFile) {
  lx_test::TempDir outside;
  const std::string victim = outside.file("victim");
  for (const char* kind : {"directory", "symlink", "fifo"}) {
    SCOPED_TRACE(kind);
    // This name hides the fixture's marker(), so the check at the end of the loop calls the reader
    // directly.
    const std::string marker = dir.file("signed-out-at");
    // Clears what the previous round put here. For a symlink this removes the link and not the
    // file it points to.
    std::filesystem::remove_all(marker);
    lx_test::write_file(victim, "keep me\n");
    if (std::string(kind) == "directory") std::filesystem::create_directory(marker);
    else if (std::string(kind) == "symlink") std::filesystem::create_symlink(victim, marker);
    else ASSERT_EQ(mkfifo(marker.c_str(), 0600), 0);
    lx_test::store_text(kOld);
    auto ctx = context();
    auto outcome = lumox::sign_out_everywhere(ctx);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().text(), "signed-out-at is not a regular file");
    // The record survives, so the person stays signed in and can try again once the marker can be
    // written.
    EXPECT_EQ(lx_test::stored_text(), kOld);
    EXPECT_EQ(lx_test::read_file(victim), "keep me\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("device.lock")));
    // Reading is held to the same rule: all three kinds give 0, the value for no marker, and the
    // FIFO does not block the reader.
    EXPECT_EQ(lumox::signin::read_signed_out_at(dir.path()), 0);
  }
  EXPECT_TRUE(platform().request_paths().empty()) << "the platform was told of a sign-out that failed";
}

TEST_F(Flows, SignOutCreatesAMissingDirectory) {
  lx_test::TempDir root;
  // Neither a nor a/b exists yet, so the sign-out has to create both levels before it can take the
  // lock.
  const std::string deep = root.file("a/b");
  auto ctx = platform().context(deep);
  ASSERT_TRUE(lumox::sign_out_everywhere(ctx).ok());
  EXPECT_GT(lumox::signin::read_signed_out_at(deep), 0);
}

// The marker is replaced, never written in place: a hard link at its name keeps the file it
// links to as it was.
TEST_F(Flows, SignOutNeverWritesThroughAHardLinkedMarker) {
  lx_test::TempDir outside;
  const std::string victim = outside.file("victim");
  lx_test::write_file(victim, "1000\n");
  // Both names now lead to the same file, so a write in place would change the victim as well.
  ASSERT_EQ(link(victim.c_str(), dir.file("signed-out-at").c_str()), 0);
  auto ctx = context();
  ASSERT_TRUE(lumox::sign_out_everywhere(ctx).ok());
  EXPECT_EQ(lx_test::read_file(victim), "1000\n");
  EXPECT_GT(marker(), 1000);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"signed-out-at"}) << "a temporary file or the lock was left";
}

// The directory is swapped while the logout call is on its way, after the lock was taken in the
// checked one: the marker and the lock's release still go to the checked directory, and nothing
// is written into what now stands at the path.
TEST_F(Flows, SignOutWritesOnlyIntoTheDirectoryItChecked) {
  for (bool as_symlink : {true, false}) {
    SCOPED_TRACE(as_symlink ? "swapped for a symlink" : "swapped for another directory");
    platform().reset();
    // The reply is held back for a second. The lock is already taken by then and the marker not
    // yet written, which leaves time for the swap below.
    platform().script({{"path", "/api/auth/logout"}, {"status", 204}, {"delay", 1}});
    lx_test::store_text(kOld);
    lx_test::TempDir root;
    const std::string shared = root.file("shared");
    const std::string checked = root.file("checked");
    // In the second round the new directory stands at the shared path itself, so a check that only
    // looked for symlinks would not notice it.
    const std::string other = as_symlink ? root.file("other") : shared;
    auto ctx = platform().context(shared);

    // Filled in by the thread and read only after join(), so it needs no lock of its own.
    std::optional<lumox::SigninOutcome<bool>> outcome;
    std::thread signout([&] { outcome.emplace(lumox::sign_out_everywhere(ctx)); });
    // The limit turns a sign-out that never takes its lock into a failed test instead of an
    // endless loop.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!std::filesystem::exists(shared + "/device.lock") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(2ms);
    // Remembered here because the lock file is gone once the sign-out ends. The assertion waits
    // until after join(): returning with a thread still joinable would end the whole process.
    const bool locked = std::filesystem::exists(shared + "/device.lock");
    if (locked) {
      // The rename moves the directory with the lock inside it. Code that looked the path up again
      // would now end up in the other directory.
      std::filesystem::rename(shared, checked);
      std::filesystem::create_directory(other);
      // The mode from create_directory depends on the umask; this sets exactly 0700.
      chmod(other.c_str(), 0700);
      if (as_symlink) std::filesystem::create_directory_symlink(other, shared);
    }
    signout.join();
    ASSERT_TRUE(locked) << "the sign-out never took the lock";
    ASSERT_TRUE(outcome->ok());
    EXPECT_TRUE(outcome->value());
    EXPECT_EQ(platform().request_paths(), std::vector<std::string>{"/api/auth/logout"});
    EXPECT_TRUE(std::filesystem::is_empty(other)) << "written into the directory swapped in";
    EXPECT_GT(lumox::signin::read_signed_out_at(checked), 0);
    EXPECT_FALSE(std::filesystem::exists(checked + "/device.lock"));
  }
}

TEST_F(Flows, BusyTouchesNothing) {
  lx_test::store_text(kOld);
  lx_test::write_file(dir.file("signed-out-at"), "1000\n");
  lx_test::hold_lock_elsewhere(dir.path());
  // The three locked operations wait at once, each for its own 3 s.
  auto ctx_a = context(), ctx_b = context(), ctx_c = context();
  std::optional<lumox::SigninOutcome<bool>> signout;
  std::optional<lx::Result<bool>> mint, forget;
  lx_test::CaptureStderr err;
  const auto started = std::chrono::steady_clock::now();
  std::thread a([&] { signout.emplace(lumox::sign_out_everywhere(ctx_a)); });
  std::thread b([&] { mint.emplace(lumox::run_signin_mint_in(ctx_b, "access")); });
  std::thread c([&] { forget.emplace(lumox::run_signin_forget_in(ctx_c)); });
  a.join();
  b.join();
  c.join();
  // The waits run side by side, so the test takes about 3 s and not 9. The bound is 100 ms short
  // of the full wait to leave room for timing.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 2900ms);
  ASSERT_FALSE(signout->ok());
  EXPECT_EQ(signout->error().text(), "busy");
  EXPECT_EQ(mint->error(), "busy");
  EXPECT_EQ(forget->error(), "busy");
  auto lines = err.signin_lines();
  // The threads finish in no fixed order, so the lines are sorted before comparing. Only the two
  // jobs log; a busy sign-out just returns its error.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{log_line("forget: busy"), log_line("mint: busy")}));
  EXPECT_TRUE(lx_test::stored_text() == kOld);
  EXPECT_EQ(marker(), 1000);
  EXPECT_TRUE(platform().request_paths().empty());
}

// ---- the jobs

TEST_F(Flows, BlankTokenOrTicketAnswersAtOnce) {
  // With the lock held elsewhere: an answer within the wait proves no lock was asked for.
  lx_test::hold_lock_elsewhere(dir.path());
  auto ctx = context();
  lx_test::CaptureStderr err;
  const auto started = std::chrono::steady_clock::now();
  auto mint = lumox::run_signin_mint_in(ctx, " \t  \t");
  // U+3000 is the ideographic space: blank covers Unicode white space, not just the ASCII kind.
  auto adopt = lumox::run_signin_adopt_in(ctx, "\n \u3000");
  auto empty = lumox::run_signin_mint_in(ctx, "");
  // Well under the 3 s a job would spend waiting for the held lock.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_EQ(mint.error(), "bad-token");
  EXPECT_EQ(adopt.error(), "bad-ticket");
  EXPECT_EQ(empty.error(), "bad-token");
  EXPECT_EQ(err.signin_lines(), (std::vector<std::string>{log_line("mint: bad-token"), log_line("adopt: bad-ticket"),
                                                          log_line("mint: bad-token")}));
  EXPECT_TRUE(platform().request_paths().empty());
}

TEST_F(Flows, MintStoresTheSessionOfTheUntrimmedToken) {
  platform().script({{"path", "/api/sso/client-session"},
                     {"json", {{"user", {{"id", "user-9"}}}, {"token", "a"}, {"refreshToken", "minted-refresh-0123456789"}}}});
  lx_test::store_text(kOld);
  auto ctx = context();
  lx_test::CaptureStderr err;
  const int64_t before = lumox::signin::now_ms();
  auto minted = lumox::run_signin_mint_in(ctx, "  page-access-token ");
  ASSERT_TRUE(minted.ok()) << minted.error();
  EXPECT_TRUE(minted.value());
  EXPECT_EQ(err.signin_lines(), std::vector<std::string>{log_line("mint: shared record written")});
  auto requests = platform().requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["path"], "/api/sso/ticket");
  // Trimming serves the blank check alone. The token goes out as given, so its two leading spaces
  // follow the one after Bearer.
  EXPECT_EQ(header(requests[0], "Authorization"), "Bearer   page-access-token ");
  EXPECT_EQ(requests[0]["body"], R"({"panel":"quon-desktop"})");
  EXPECT_EQ(requests[1]["path"], "/api/sso/client-session");
  // A missing entry becomes an empty text, which does not parse, so the next assertion covers that
  // case too.
  auto record = lumox::signin::parse_shared_record(lx_test::stored_text().value_or(""));
  ASSERT_TRUE(record);
  // The stored record belonged to user-7, so this shows that minting replaces another user's
  // session.
  EXPECT_EQ(record->user_id, "user-9");
  EXPECT_TRUE(record->refresh_token == "minted-refresh-0123456789");
  EXPECT_GE(record->updated_at, before);
  EXPECT_FALSE(std::filesystem::exists(dir.file("device.lock")));
}

TEST_F(Flows, AdoptSendsTheTicketUntrimmed) {
  auto ctx = context();
  lx_test::CaptureStderr err;
  auto adopted = lumox::run_signin_adopt_in(ctx, " ticket-0123456789abcdef ");
  ASSERT_TRUE(adopted.ok()) << adopted.error();
  EXPECT_EQ(err.signin_lines(), std::vector<std::string>{log_line("adopt: shared record written")});
  auto requests = platform().requests();
  // Adopting starts from a ticket it is given, so it makes only the exchange call; minting has to
  // fetch a ticket first.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["body"], R"({"ticket":" ticket-0123456789abcdef "})");
  auto record = lumox::signin::parse_shared_record(lx_test::stored_text().value_or(""));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->user_id, "user-1");
}

TEST_F(Flows, JobWords) {
  const std::string long_id(65, 'u');
  struct Case {
    const char* name;
    bool adopt;
    std::string script;  // JSON of the stand-in's scripted reply
    const char* word;
    std::vector<std::string> calls;
  };
  // The part shared by the exchange replies. Each case adds the opening brace, its own fields and
  // the closing brace.
  const std::string session = R"("path":"/api/sso/client-session")";
  // The word tells how far a job got. A 401 or 403 is refused, a 503 or no answer is unavailable,
  // and a reply without the needed fields is bad-reply. The 65-character user id and the
  // 15-character token pass as replies but make no storable record, hence no-vault after both
  // calls. An empty user id is already a bad reply.
  const Case cases[] = {
      {"ticket 401", false, R"({"path":"/api/sso/ticket","status":401})", "refused", {"/api/sso/ticket"}},
      {"ticket 403", false, R"({"path":"/api/sso/ticket","status":403,"json":{"ticket":"x"}})", "refused",
       {"/api/sso/ticket"}},
      {"ticket not JSON", false, R"({"path":"/api/sso/ticket","body":"ok"})", "bad-reply", {"/api/sso/ticket"}},
      {"exchange 503", false, "{" + session + R"(,"status":503})", "unavailable",
       {"/api/sso/ticket", "/api/sso/client-session"}},
      // The calls are not compared: the client sends a request once more on a fresh connection
      // when a reused one closes without a reply.
      {"exchange not answered", false, "{" + session + R"(,"drop":true})", "unavailable", {}},
      {"exchange without refreshToken", false, "{" + session + R"(,"json":{"user":{"id":"user-1"},"token":"a"}})",
       "bad-reply", {"/api/sso/ticket", "/api/sso/client-session"}},
      {"user id of 65 characters", false,
       "{" + session + R"(,"json":{"user":{"id":")" + long_id + R"("},"token":"a","refreshToken":"refresh-0123456789"}})",
       "no-vault", {"/api/sso/ticket", "/api/sso/client-session"}},
      {"refresh token of 15 characters", false,
       "{" + session + R"(,"json":{"user":{"id":"user-1"},"token":"a","refreshToken":"refresh-0123456"}})", "no-vault",
       {"/api/sso/ticket", "/api/sso/client-session"}},
      {"adopt refused", true, "{" + session + R"(,"status":401})", "refused", {"/api/sso/client-session"}},
      {"adopt with an empty user id", true,
       "{" + session + R"(,"json":{"user":{"id":""},"token":"a","refreshToken":"refresh-0123456789"}})", "bad-reply",
       {"/api/sso/client-session"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform().reset();
    platform().script(json::parse(c.script));
    lx_test::store_text(kOld);
    auto ctx = context();
    lx_test::CaptureStderr err;
    auto outcome = c.adopt ? lumox::run_signin_adopt_in(ctx, "ticket-0123456789abcdef")
                           : lumox::run_signin_mint_in(ctx, "access");
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), c.word);
    // The same word is returned to the caller and logged, in a single line under the job's name.
    EXPECT_EQ(err.signin_lines(), std::vector<std::string>{log_line(std::string(c.adopt ? "adopt: " : "mint: ") + c.word)});
    if (!c.calls.empty()) {
      EXPECT_EQ(platform().request_paths(), c.calls);
    }
    EXPECT_TRUE(lx_test::stored_text() == kOld) << "a failed job must leave the record as it was";
    EXPECT_FALSE(std::filesystem::exists(dir.file("device.lock")));
  }
}

TEST_F(Flows, ForgetJob) {
  auto ctx = context();
  {
    // The block ends this capture before the next one starts, so each sees only the lines of its
    // own job.
    lx_test::CaptureStderr err;
    auto none = lumox::run_signin_forget_in(ctx);
    ASSERT_TRUE(none.ok());
    // Nothing to remove is a success with the value false, not an error.
    EXPECT_FALSE(none.value());
    EXPECT_EQ(err.signin_lines(), std::vector<std::string>{log_line("forget: no record")});
  }
  lx_test::store_text(kOld);
  lx_test::CaptureStderr err;
  auto removed = lumox::run_signin_forget_in(ctx);
  ASSERT_TRUE(removed.ok());
  EXPECT_TRUE(removed.value());
  EXPECT_EQ(err.signin_lines(), std::vector<std::string>{log_line("forget: record removed")});
  EXPECT_FALSE(lx_test::stored_text().has_value());
}

TEST_F(Flows, StateReadsTheStoredRecord) {
  auto names = [] { return lumox::shell_vault_names(); };
  EXPECT_EQ(lumox::signin_state_body(true, names).value().dump(), R"({"signed_in":false})");
  // The token contains spaces, so the entry is no valid record: an entry merely being there does
  // not count as signed in.
  lx_test::store_text(R"({"v":1,"user_id":"u1","refresh_token":"has a space in it"})");
  EXPECT_EQ(lumox::signin_state_body(true, names).value().dump(), R"({"signed_in":false})");
  lx_test::store_text(kOld);
  EXPECT_EQ(lumox::signin_state_body(true, names).value().dump(), R"({"signed_in":true})");
  // With false as the first argument the query is turned down, although a valid record is stored
  // at this point.
  EXPECT_EQ(lumox::signin_state_body(false, names).error(), "no");
}

}  // namespace
