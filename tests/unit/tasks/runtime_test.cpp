/*
 * Exercises lx::tasks::Runtime, which has a task pool for short work and a blocking pool that
 * grows on demand up to a limit. spawn_blocking runs a job on the blocking pool and hands its
 * Result to a continuation on the task pool, while spawn queues a plain task. The tests bring
 * outcomes back to the test thread through promises, atomics or a condition variable. Two of them
 * let the Runtime go out of scope, because its destructor is the shutdown being tested.
 */
#include "tasks/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using lx::Result;
using lx::tasks::Runtime;

// Every wait in these tests has a limit, so a fault fails the test instead of hanging it.
constexpr auto kLimit = 10s;

TEST(Runtime, ContinuationRunsOnTaskPoolWithTheValue) {
  Runtime rt(2, 4);
  std::promise<std::pair<int, bool>> got;
  // Starts as true, so the expected false can come only from the job itself.
  std::atomic<bool> job_on_pool{true};
  rt.spawn_blocking<int>(
      [&] {
        job_on_pool = rt.on_task_pool();
        return 42;
      },
      [&](Result<int> r) { got.set_value({r.ok() ? r.value() : -1, rt.on_task_pool()}); });
  auto f = got.get_future();
  ASSERT_EQ(f.wait_for(kLimit), std::future_status::ready);
  auto [value, on_pool] = f.get();
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(on_pool);
  EXPECT_FALSE(job_on_pool) << "the job belongs on the blocking pool";
  EXPECT_FALSE(rt.on_task_pool()) << "the test thread is not a worker";
}

TEST(Runtime, ThrowingJobGivesJobFailed) {
  Runtime rt(1, 2);
  std::promise<std::string> got;
  rt.spawn_blocking<std::string>([]() -> std::string { throw std::runtime_error("boom"); },
                                 [&](Result<std::string> r) { got.set_value(r.ok() ? "ok" : r.error()); });
  auto f = got.get_future();
  ASSERT_EQ(f.wait_for(kLimit), std::future_status::ready);
  // The continuation gets this fixed error; the exception's own text, "boom", is not passed on.
  EXPECT_EQ(f.get(), lx::tasks::kJobFailed);
}

TEST(Runtime, ThrowingTaskDoesNotStopThePool) {
  // With a single task thread, a worker lost to the exception would leave the second task waiting
  // for good.
  Runtime rt(1, 1);
  rt.spawn([] { throw std::runtime_error("boom"); });
  std::promise<void> done;
  rt.spawn([&] { done.set_value(); });
  EXPECT_EQ(done.get_future().wait_for(kLimit), std::future_status::ready);
}

TEST(Runtime, ManyConcurrentJobsAllFinishAndOverlap) {
  constexpr int kJobs = 200;
  Runtime rt(4, 16);
  std::mutex m;
  std::condition_variable cv;
  int finished = 0, sum = 0;
  std::atomic<int> running{0}, peak{0};
  for (int i = 0; i < kJobs; ++i) {
    rt.spawn_blocking<int>(
        [&, i] {
          int now = ++running;
          // Raises peak to now unless it is already as high. A failed exchange reloads p, so with
          // peak 3 and now 5 the loop tries again until it stores 5 or sees a value of at least 5.
          for (int p = peak; now > p && !peak.compare_exchange_weak(p, now);) {
          }
          // Keeps each job running long enough for others to start beside it.
          std::this_thread::sleep_for(2ms);
          --running;
          return i;
        },
        [&](Result<int> r) {
          std::lock_guard lk(m);
          sum += r.value();
          ++finished;
          // Notifying while m is held keeps the waiting test from leaving and destroying cv during
          // the call.
          cv.notify_all();
        });
  }
  std::unique_lock lk(m);
  ASSERT_TRUE(cv.wait_for(lk, kLimit, [&] { return finished == kJobs; }));
  // The sum 0 + 1 + ... + 199 = 19900 shows that the results arrived intact, not just the right
  // number of them.
  EXPECT_EQ(sum, kJobs * (kJobs - 1) / 2);
  EXPECT_GT(peak.load(), 1) << "blocking jobs should run side by side";
  EXPECT_LE(peak.load(), 16) << "never more threads than the limit";
}

TEST(Runtime, IdleBlockingThreadsEnd) {
  // The third argument is how long a blocking thread may idle before it ends.
  Runtime rt(1, 8, 20ms);
  std::promise<void> done;
  rt.spawn_blocking<int>([] { return 1; }, [&](Result<int>) { done.set_value(); });
  ASSERT_EQ(done.get_future().wait_for(kLimit), std::future_status::ready);
  auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (rt.blocking_threads() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(rt.blocking_threads(), 0u);
  // The pool grows again on demand.
  std::promise<int> again;
  rt.spawn_blocking<int>([] { return 2; }, [&](Result<int> r) { again.set_value(r.value()); });
  auto f = again.get_future();
  ASSERT_EQ(f.wait_for(kLimit), std::future_status::ready);
  EXPECT_EQ(f.get(), 2);
}

TEST(Runtime, ShutdownCancelsJobsThatHaveNotStarted) {
  std::atomic<int> ran{0}, cancelled{0}, completed{0};
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  // Five continuations will try to open the gate, but a promise can be set only once.
  std::once_flag opened;
  {
    Runtime rt(1, 1);  // one blocking thread: the first job holds it, the rest queue up
    std::promise<void> started;
    rt.spawn_blocking<int>(
        [&] {
          started.set_value();
          // Holds the only blocking thread until a cancellation opens the gate. The destructor
          // must therefore cancel the queue before it joins, or neither side could go on.
          gate.wait();
          return 0;
        },
        [&](Result<int> r) { r.ok() ? ++completed : ++cancelled; });
    // The five jobs must be queued after the first has taken the thread; otherwise the counts
    // below would not be fixed.
    ASSERT_EQ(started.get_future().wait_for(kLimit), std::future_status::ready);
    for (int i = 0; i < 5; ++i)
      rt.spawn_blocking<int>(
          [&] {
            ++ran;
            return 1;
          },
          [&](Result<int> r) {
            if (!r.ok() && r.error() == lx::tasks::kJobCancelled) ++cancelled;
            // The first cancellation lets the running job end, so the destructor can join it.
            std::call_once(opened, [&] { release.set_value(); });
          });
  }  // the destructor cancels the queued five, lets the running one finish and joins
  EXPECT_EQ(completed.load(), 1);
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(cancelled.load(), 5);
}

TEST(Runtime, ShutdownRunsQueuedTasks) {
  std::atomic<int> ran{0};
  {
    Runtime rt(1, 1);
    // Fifty tasks spawn one more each, hence 100. One thread makes it likely that many are still
    // queued when the destructor starts.
    for (int i = 0; i < 50; ++i) rt.spawn([&] {
      ++ran;
      rt.spawn([&] { ++ran; });  // tasks spawned while draining run too
    });
  }
  EXPECT_EQ(ran.load(), 100);
}

}  // namespace
