// Carrying work from any thread to the GTK main thread, with or without waiting for it.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace lx::webapp::detail {

// Idle before the first run, Running while an App runs (its setup hook included), Ended after.
enum class LoopPhase { Idle, Running, Ended };
void set_loop_phase(LoopPhase phase);
LoopPhase loop_phase();

// Called once by the thread that initialises GTK; on_main_thread() compares against it.
void mark_main_thread();

// Queues `job` on the default main context. The job is dropped unrun (and destroyed) if the
// context never gets to it.
void post_job(std::unique_ptr<std::function<void()>> job);

// Fire and forget, for move-only callables as well.
template <class F>
void post_to_main(F&& f) {
  auto box = std::make_shared<std::decay_t<F>>(std::forward<F>(f));
  post_job(std::make_unique<std::function<void()>>([box] { (*box)(); }));
}

// Runs `f` on the main thread and waits for it; nothing when the loop ended before it ran.
// On the main thread `f` runs at once.
bool run_and_wait(const std::function<void()>& f);

template <class F>
auto call_on_main(F&& f) -> std::optional<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  std::optional<R> out;
  if (!run_and_wait([&] { out.emplace(f()); })) return std::nullopt;
  return out;
}

// The text of a call that could not reach the main loop.
inline constexpr const char* kLoopEnded = "the event loop is not running";

}  // namespace lx::webapp::detail
