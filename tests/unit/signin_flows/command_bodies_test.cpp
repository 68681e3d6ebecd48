/*
 * Checks the sign-in commands a page can call, without a real sign-in job or web view. Each test
 * hands a command a scripted job and a reply slot; the command runs the job on the runtime, and
 * the test waits for the reply before it looks at what the job and the fake view recorded. Two
 * gates are tested throughout: a foreign page is rejected first, and the LUMOX_SHARED_SIGNIN
 * switch then decides whether the job runs. The last seen sign-out time is shared by the whole
 * process, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <lumox/settings.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>

#include "../signin_lib/env_guard.h"
#include "signin/last_seen_signout.h"
#include "signin/signin_command_bodies.h"
#include "signin/signin_platform.h"
#include "signin/signin_setup.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using lumox::last_seen_signout;
using lx::webapp::Json;
using lx::webapp::Reply;
using lx_test::log_line;

// The one reply of a command, waited for.
struct ReplySlot {
  // Must stay above the future, which is initialised from it.
  std::promise<Reply> promise;
  std::future<Reply> future = promise.get_future();
  // Counts the replies, as a second set_value on the promise would throw. Only the first one is
  // passed on.
  std::atomic<int> count{0};
  lumox::ReplyTo to() {
    // Holds a pointer to this slot, so the slot has to live until the command has replied.
    return [this](Reply r) {
      if (count++ == 0) promise.set_value(std::move(r));
    };
  }
  Reply get() {
    // A command that does not answer shows up as "reject <no reply>" after ten seconds instead of
    // hanging the test. A std::future gives its value once, so call get once per slot.
    if (future.wait_for(10s) != std::future_status::ready) return lx::Error{"<no reply>"};
    return future.get();
  }
};

std::string show(const Reply& r) { return r.ok() ? r.value().dump() : "reject " + r.error(); }

// A job that records how it was called and gives a scripted outcome (or throws).
struct ScriptedJob {
  // Guards what record writes from the runtime's threads. The tests read the fields only once the
  // reply has arrived, or when no job should have run.
  std::mutex m;
  int runs = 0;
  std::string arg, dir;
  std::optional<lx::Result<bool>> outcome;  // none: throws

  lumox::ArgJob arg_job() {
    return [this](const std::string& a, const std::string& d) {
      record(a, d);
      return give();
    };
  }
  lumox::DirJob dir_job() {
    return [this](const std::string& d) {
      record("", d);
      return give();
    };
  }

 private:
  void record(const std::string& a, const std::string& d) {
    std::lock_guard lock(m);
    ++runs;
    arg = a;
    dir = d;
  }
  lx::Result<bool> give() {
    // Thrown after record, so even a job that breaks counts as a run.
    if (!outcome) throw std::runtime_error("the job broke");
    return *outcome;
  }
};

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("LUMOX_SIGNIN_DIR", dir.path().c_str());
    env.set("LUMOX_SHARED_SIGNIN", nullptr);
    last_seen_signout = 0;
  }
  void TearDown() override { last_seen_signout = 0; }
  // The blanks around the 0 are deliberate: the value must still be read as off.
  void switch_off() { env.set("LUMOX_SHARED_SIGNIN", " 0\n"); }

  lx_test::TempDir dir;
  lx_test::EnvGuard env;
  // Declared last and so destroyed first, while the directory and the environment settings are
  // still in place.
  lx::tasks::Runtime runtime{2};
};

TEST_F(Commands, StateFromAForeignPageOrSwitchedOff) {
  // Counts how often the vault names are asked for, which shows that the body fetches them only
  // when it is going to read.
  int reads = 0;
  auto names = [&] {
    ++reads;
    return lumox::shell_vault_names();
  };
  EXPECT_EQ(show(lumox::signin_state_body(false, names)), "reject no");
  switch_off();
  EXPECT_EQ(show(lumox::signin_state_body(false, names)), "reject no");
  EXPECT_EQ(show(lumox::signin_state_body(true, names)), R"({"signed_in":false})");
  EXPECT_EQ(reads, 0) << "nothing may be read with the switch off";
}

TEST_F(Commands, MintAndShareGateAndSwitch) {
  // The foreign page gets "reject no" in both rounds. With the switch off, "false" there would
  // mean that the switch was checked before the page.
  for (bool switched_on : {true, false}) {
    if (!switched_on) switch_off();
    ScriptedJob job;
    job.outcome = true;
    ReplySlot foreign;
    lumox::signin_store_body(false, "access-text", job.arg_job(), runtime, foreign.to());
    EXPECT_EQ(show(foreign.get()), "reject no") << "the own-page check comes first";

    ReplySlot own;
    lumox::signin_store_body(true, "  access-text ", job.arg_job(), runtime, own.to());
    if (switched_on) {
      EXPECT_EQ(show(own.get()), "true");
      EXPECT_EQ(job.runs, 1);
      EXPECT_EQ(job.arg, "  access-text ") << "the argument goes to the job unchanged";
      EXPECT_EQ(job.dir, dir.path());
    } else {
      EXPECT_EQ(show(own.get()), "false");
      EXPECT_EQ(job.runs, 0) << "no job with the switch off";
    }
  }
}

// Sends the same outcome through store, forget and forget-here. The job's own error words must
// reach the page unchanged, while an exception becomes "worker" and its text is not passed on.
TEST_F(Commands, JobWordsAndAJobThatBreaks) {
  struct Case {
    std::optional<lx::Result<bool>> outcome;
    const char* want;
  };
  const Case cases[] = {
      {lx::Result<bool>(lx::Error{"busy"}), "reject busy"},
      {lx::Result<bool>(lx::Error{"bad-token"}), "reject bad-token"},
      {lx::Result<bool>(lx::Error{"no-vault"}), "reject no-vault"},
      {std::nullopt, "reject worker"},
  };
  for (const auto& c : cases) {
    ScriptedJob store, forget, forget_here;
    store.outcome = forget.outcome = forget_here.outcome = c.outcome;
    ReplySlot a, b, d;
    lumox::signin_store_body(true, "t", store.arg_job(), runtime, a.to());
    // This function reports a Result and not a Reply, so the callback converts it to fit the same
    // slot.
    lumox::forget_shared_signin(runtime, forget.dir_job(), [to = b.to()](lx::Result<bool> r) {
      to(r.ok() ? Reply(Json(r.value())) : Reply(r.take_error()));
    });
    auto view = std::make_shared<lx_test::FakeView>();
    // Differs from the time in the marker file below, so reading the marker after a failed
    // sign-out would show.
    last_seen_signout = 7;
    lx_test::write_file(dir.file("signed-out-at"), "1700000000000\n");
    lumox::forget_here_body(true, view, runtime, forget_here.dir_job(), d.to());
    EXPECT_EQ(show(a.get()), c.want);
    EXPECT_EQ(show(b.get()), c.want);
    EXPECT_EQ(show(d.get()), c.want);
    // A failed sign-out keeps the page, its data and the last seen marker.
    EXPECT_TRUE(view->actions().empty()) << c.want;
    EXPECT_EQ(last_seen_signout.load(), 7) << c.want;
  }
}

// With the switch off the job does not run and the reply is "false", but the app still clears its
// own data, loads the panel and takes over the marker's time.
TEST_F(Commands, ForgetHereClearsAndLoadsThePanel) {
  for (bool switched_on : {true, false}) {
    if (!switched_on) switch_off();
    ScriptedJob job;
    job.outcome = true;
    lx_test::write_file(dir.file("signed-out-at"), "1700000000321\n");
    last_seen_signout = 5;
    auto view = std::make_shared<lx_test::FakeView>();
    ReplySlot reply;
    lx_test::CaptureStderr err;
    lumox::forget_here_body(true, view, runtime, job.dir_job(), reply.to());
    EXPECT_EQ(show(reply.get()), switched_on ? "true" : "false");
    EXPECT_EQ(job.runs, switched_on ? 1 : 0);
    EXPECT_EQ(last_seen_signout.load(), 1700000000321);
    // The order counts: the panel must load after the clearing, or it would start with the old
    // session.
    EXPECT_EQ(view->actions(),
              (std::vector<std::string>{"clear", "navigate " + std::string(lumox::settings::panel_address)}));
    EXPECT_EQ(err.signin_lines(), std::vector<std::string>{log_line("forget: this app clears its cookies now")});

    ReplySlot foreign;
    lumox::forget_here_body(false, view, runtime, job.dir_job(), foreign.to());
    EXPECT_EQ(show(foreign.get()), "reject no");
    // Still the two actions from before: the foreign call added none.
    EXPECT_EQ(view->actions().size(), 2u);
  }
}

TEST_F(Commands, ForgetRunsWithTheSwitchOffAsFalse) {
  switch_off();
  ScriptedJob job;
  job.outcome = true;
  std::promise<lx::Result<bool>> done;
  // The callback refers to the local promise, so the wait on the next line also keeps that promise
  // alive until the callback has set it.
  lumox::forget_shared_signin(runtime, job.dir_job(), [&](lx::Result<bool> r) { done.set_value(r); });
  auto r = done.get_future().get();
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.value());
  EXPECT_EQ(job.runs, 0);
}

TEST_F(Commands, StartExchangeSwitchedOffTouchesNothing) {
  switch_off();
  lx_test::write_file(dir.file("signed-out-at"), "1700000000000\n");
  // The "%20" and the query would show any parsing and rebuilding of the address: it must come
  // back exactly as given.
  const std::string start = "https://app.lumox.example/app/task-league?standalone=1&x=%20";
  lx_test::CaptureStderr err;
  EXPECT_EQ(lumox::start_signin_exchange(start), start);
  EXPECT_EQ(err.signin_lines(), std::vector<std::string>{log_line("start: off")});
  EXPECT_EQ(last_seen_signout.load(), 0) << "the marker must not be read";
  EXPECT_FALSE(std::filesystem::exists(dir.file("device.lock")));
}

}  // namespace
