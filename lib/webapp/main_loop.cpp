#include "webapp/main_loop.h"

#include <glib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "gobj/handles.h"
#include "webapp/app.h"

namespace lx::webapp {

namespace {
std::atomic<detail::LoopPhase> g_phase{detail::LoopPhase::Idle};
std::atomic<std::thread::id> g_main_thread{};
std::atomic<bool> g_main_marked{false};

gboolean run_job(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

// One waited-for call. The waiter may give up only while the call has not started, so the main
// side never touches a caller's stack after the caller has left.
struct WaitedCall {
  enum State { Pending, Running, Done, Abandoned };
  std::mutex m;
  std::condition_variable cv;
  State state = Pending;
  const std::function<void()>* f = nullptr;
};
}  // namespace

bool on_main_thread() {
  return g_main_marked.load(std::memory_order_acquire) && g_main_thread.load() == std::this_thread::get_id();
}

namespace detail {

void set_loop_phase(LoopPhase phase) { g_phase.store(phase); }
LoopPhase loop_phase() { return g_phase.load(); }

void mark_main_thread() {
  g_main_thread.store(std::this_thread::get_id());
  g_main_marked.store(true, std::memory_order_release);
}

void post_job(std::unique_ptr<std::function<void()>> job) {
  // Always through a source, never inline: a post from the main thread runs after its caller
  // returns. The source owns the job: run_job runs it, gobj::free_user_data frees it either way.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_job, job.release(), gobj::free_user_data<std::function<void()>>);
}

bool run_and_wait(const std::function<void()>& f) {
  if (on_main_thread()) {
    f();
    return true;
  }
  if (loop_phase() == LoopPhase::Ended) return false;
  auto call = std::make_shared<WaitedCall>();
  call->f = &f;
  post_job(std::make_unique<std::function<void()>>([call] {
    {
      std::lock_guard lock(call->m);
      if (call->state != WaitedCall::Pending) return;
      call->state = WaitedCall::Running;
    }
    (*call->f)();
    {
      std::lock_guard lock(call->m);
      call->state = WaitedCall::Done;
    }
    call->cv.notify_all();
  }));
  std::unique_lock lock(call->m);
  for (;;) {
    if (call->cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return call->state == WaitedCall::Done; }))
      return true;
    if (call->state == WaitedCall::Pending && loop_phase() == LoopPhase::Ended) {
      call->state = WaitedCall::Abandoned;
      return false;
    }
  }
}

}  // namespace detail
}  // namespace lx::webapp
