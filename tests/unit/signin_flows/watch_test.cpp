/*
 * Checks that a newer sign-out marker makes this shell clear its web view's data and load the
 * start address, once per marker. The marker is the number in signed-out-at, in the directory
 * LUMOX_SIGNIN_DIR names, and it is compared with last_seen_signout, which the fixture sets to 0
 * around each test because it outlives them. Four tests call the check directly on a FakeView; the
 * last two run it in a thread, which they end by making the view report that it is gone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "../signin_lib/env_guard.h"
#include "signin/last_seen_signout.h"
#include "signin/signout_watch.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using lumox::last_seen_signout;
using lx_test::log_line;

const std::string kStart = "https://app.lumox.example/app/task-league?standalone=1&sv=1.0.0.2";
const std::string kWall = "signed out elsewhere: clearing this app's cookies and showing the sign-in wall";

class Watch : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("LUMOX_SIGNIN_DIR", dir.path().c_str());
    last_seen_signout = 0;
  }
  void TearDown() override { last_seen_signout = 0; }
  lx_test::TempDir dir;
  lx_test::EnvGuard env;
};

// The marker must be strictly greater than the last seen value: 1700000000000 acts after
// 1699999999999 but not after itself, and -1 acts after -5.
TEST_F(Watch, ActsOnlyOnANewerMarker) {
  struct Case {
    std::optional<std::string> marker;  // file contents; none = no file
    int64_t last_seen;
    bool acts;
  };
  const Case cases[] = {
      {std::nullopt, 0, false},
      {"1700000000000\n", 0, true},
      {"  1700000000000 \n", 1699999999999, true},
      {"1700000000000\n", 1700000000000, false},  // this shell's own sign-out, already seen
      {"1600000000000\n", 1700000000000, false},  // lower than the last seen
      {"soon\n", 0, false},                       // not a number reads as 0
      {"-1\n", -5, true},                         // signed comparison
      {"", 0, false},
  };
  for (const auto& c : cases) {
    std::string name = c.marker ? "marker '" + *c.marker + "'" : "no marker";
    // The directory is shared by the cases, so a case without a marker has to remove the file.
    if (c.marker) lx_test::write_file(dir.file("signed-out-at"), *c.marker);
    else std::filesystem::remove(dir.file("signed-out-at"));
    last_seen_signout = c.last_seen;
    lx_test::FakeView view;
    lx_test::CaptureStderr err;
    EXPECT_TRUE(lumox::check_signed_out_elsewhere(view, kStart)) << name;
    // This also puts standard error back, so only the first check's lines are compared.
    auto lines = err.signin_lines();
    if (c.acts) {
      EXPECT_EQ(view.actions(), (std::vector<std::string>{"clear", "navigate " + kStart})) << name;
      EXPECT_EQ(lines, std::vector<std::string>{log_line(kWall)}) << name;
      EXPECT_NE(last_seen_signout.load(), c.last_seen) << name;
      // Acted on once: the same marker does nothing the next time.
      EXPECT_TRUE(lumox::check_signed_out_elsewhere(view, kStart)) << name;
      EXPECT_EQ(view.actions().size(), 2u) << name;
    } else {
      EXPECT_TRUE(view.actions().empty()) << name;
      EXPECT_TRUE(lines.empty()) << name;
      EXPECT_EQ(last_seen_signout.load(), c.last_seen) << name;
      // The address is read even when there is nothing to do, as that is how the check learns that
      // the view is gone.
      EXPECT_GE(view.url_reads.load(), 1) << name;
    }
  }
}

// The host is passed in mixed case and expected in lower case: the address loaded is the parsed
// one, not the caller's text.
TEST_F(Watch, LoadsTheStartAddressAsParsed) {
  lx_test::write_file(dir.file("signed-out-at"), "42\n");
  lx_test::FakeView view;
  lx_test::CaptureStderr err;
  EXPECT_TRUE(lumox::check_signed_out_elsewhere(view, "https://APP.Lumox.example/app/x?y=1"));
  EXPECT_EQ(view.actions(), (std::vector<std::string>{"clear", "navigate https://app.lumox.example/app/x?y=1"}));
  EXPECT_EQ(last_seen_signout.load(), 42);
}

TEST_F(Watch, StopsWhenTheViewIsGoneOrALoadIsRefused) {
  lx_test::FakeView gone;
  gone.gone = true;
  // No marker exists yet, so only the failing url() can make this false.
  EXPECT_FALSE(lumox::check_signed_out_elsewhere(gone, kStart));

  lx_test::write_file(dir.file("signed-out-at"), "42\n");
  lx_test::FakeView refusing;
  refusing.navigate_fails = true;
  lx_test::CaptureStderr err;
  EXPECT_FALSE(lumox::check_signed_out_elsewhere(refusing, kStart));
  // The marker counts as seen although the load was refused.
  EXPECT_EQ(last_seen_signout.load(), 42);
}

TEST_F(Watch, AnUnparsableStartAddressStillClears) {
  lx_test::write_file(dir.file("signed-out-at"), "42\n");
  lx_test::FakeView view;
  lx_test::CaptureStderr err;
  EXPECT_TRUE(lumox::check_signed_out_elsewhere(view, "https://exa mple.com/"));
  EXPECT_EQ(view.actions(), std::vector<std::string>{"clear"});
  view.gone = true;
  // 43 is newer than the 42 already seen, so the check acts again. The second log line expected
  // below shows that it does so even though the view is gone.
  lx_test::write_file(dir.file("signed-out-at"), "43\n");
  EXPECT_FALSE(lumox::check_signed_out_elsewhere(view, "https://exa mple.com/"));
  EXPECT_EQ(err.signin_lines().size(), 2u);
}

TEST_F(Watch, ThreadNoticesASignOutAndEndsWithTheView) {
  auto view = std::make_shared<lx_test::FakeView>();
  lx_test::CaptureStderr err;
  auto watching = std::async(std::launch::async, [view] { lumox::watch_remote_signout(view, kStart, 20ms); });
  // About five passes of 20 ms without a marker must leave the view alone.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(view->actions().empty());
  lx_test::write_file(dir.file("signed-out-at"), "1700000000000\n");
  // Polls for at most 250 × 20 ms = 5 s.
  for (int i = 0; i < 250 && view->actions().empty(); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(view->actions(), (std::vector<std::string>{"clear", "navigate " + kStart}));
  view->gone = true;
  ASSERT_EQ(watching.wait_for(5s), std::future_status::ready) << "the watch thread did not end without its view";
  EXPECT_EQ(err.signin_lines(), std::vector<std::string>{log_line(kWall)});
}

TEST_F(Watch, FirstPassComesOneAndAHalfSecondsAfterTheStart) {
  auto view = std::make_shared<lx_test::FakeView>();
  ASSERT_TRUE(lumox::start_watch_thread(view, kStart));
  // 1.3 s lies just before the first pass at 1.5 s, so no address may have been read yet.
  std::this_thread::sleep_for(1300ms);
  EXPECT_EQ(view->url_reads.load(), 0) << "checked before the first interval ended";
  for (int i = 0; i < 100 && view->url_reads.load() == 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_GE(view->url_reads.load(), 1);
  view->gone = true;
  // The thread ends at its next pass; its copy of the view is then released.
  for (int i = 0; i < 100 && view.use_count() > 1; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(view.use_count(), 1);
}

}  // namespace
