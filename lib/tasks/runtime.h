// The asynchronous runtime: a task pool for commands and a blocking pool for long jobs.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sys/result.h"

namespace lx::tasks {

// A job that throws ends with this failure text; the sign-in commands turn it into "worker".
inline constexpr const char* kJobFailed = "job failed";
// A job dropped before it ran (the runtime shutting down).
inline constexpr const char* kJobCancelled = "job cancelled";

class Runtime {
 public:
  // `workers` task threads; the blocking pool grows on demand up to `blocking_max` threads, and a
  // blocking thread left idle for `blocking_idle` ends.
  Runtime(size_t workers = 4, size_t blocking_max = 64,
          std::chrono::milliseconds blocking_idle = std::chrono::seconds(10));
  // Finishes what is queued on the task pool, cancels blocking jobs that have not started
  // (their continuations run with kJobCancelled), and joins every thread. Must not be called
  // from one of the runtime's own threads.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `task` on a task-pool thread. An exception thrown by it is swallowed.
  void spawn(std::function<void()> task);

  // True on one of this runtime's task-pool threads.
  bool on_task_pool() const;
  // Blocking-pool threads alive now (they come and go with the load).
  size_t blocking_threads() const;

  // Runs `job` on the blocking pool; `then` runs afterwards on the task pool with the job's value,
  // or with a failure (kJobFailed / kJobCancelled). The task waiting for it holds no thread meanwhile.
  template <class T>
  void spawn_blocking(std::function<T()> job, std::function<void(Result<T>)> then) {
    auto result = std::make_shared<std::optional<Result<T>>>();
    run_blocking(
        [job = std::move(job), result] { result->emplace(job()); },
        [then = std::move(then), result](const char* failure) {
          if (failure) then(Result<T>(Error{failure}));
          else then(std::move(**result));
        });
  }

 private:
  void run_blocking(std::function<void()> job, std::function<void(const char*)> done);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lx::tasks
