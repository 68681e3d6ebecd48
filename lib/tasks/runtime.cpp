#include "tasks/runtime.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace lx::tasks {
namespace {
// The pool the current thread works for, so a task can tell it runs on the task pool.
thread_local const void* current_task_pool = nullptr;
}  // namespace

struct Runtime::Impl {
  // Task pool: a fixed set of workers over one queue.
  std::mutex task_mutex;
  std::condition_variable task_cv;
  std::deque<std::function<void()>> tasks;
  bool tasks_stopping = false;
  std::vector<std::thread> workers;

  // Blocking pool: threads made when queued jobs outnumber idle threads, ended when idle too long.
  struct Job {
    std::function<void()> job;
    std::function<void(const char*)> done;
  };
  std::mutex blocking_mutex;
  std::condition_variable blocking_cv;
  std::deque<Job> jobs;
  bool blocking_stopping = false;
  size_t idle = 0;
  size_t blocking_max = 1;
  std::chrono::milliseconds blocking_idle{0};
  uint64_t next_thread_id = 0;
  std::map<uint64_t, std::thread> live;  // running blocking threads by id
  std::vector<std::thread> retired;      // ended by idleness, not yet joined

  void spawn(std::function<void()> task) {
    {
      std::lock_guard lk(task_mutex);
      tasks.push_back(std::move(task));
    }
    task_cv.notify_one();
  }

  void work() {
    current_task_pool = this;
    std::unique_lock lk(task_mutex);
    for (;;) {
      task_cv.wait(lk, [&] { return !tasks.empty() || tasks_stopping; });
      // Stopping still runs what is queued, including tasks those tasks spawn.
      if (tasks.empty()) return;
      auto task = std::move(tasks.front());
      tasks.pop_front();
      lk.unlock();
      try {
        task();
      } catch (...) {
      }
      task = nullptr;  // its captures die here, outside the lock
      lk.lock();
    }
  }

  void finish_job(std::function<void(const char*)> done, const char* failure) {
    spawn([done = std::move(done), failure] { done(failure); });
  }

  void blocking_work(uint64_t id) {
    std::unique_lock lk(blocking_mutex);
    for (;;) {
      if (jobs.empty() && !blocking_stopping) {
        ++idle;
        bool woke = blocking_cv.wait_for(lk, blocking_idle, [&] { return !jobs.empty() || blocking_stopping; });
        --idle;
        if (!woke) {
          // Idle too long: hand our handle to the reaper, unless shutdown already took it.
          auto it = live.find(id);
          if (it != live.end()) {
            retired.push_back(std::move(it->second));
            live.erase(it);
          }
          return;
        }
      }
      if (jobs.empty()) return;  // stopping
      Job j = std::move(jobs.front());
      jobs.pop_front();
      lk.unlock();
      const char* failure = nullptr;
      try {
        j.job();
      } catch (...) {
        failure = kJobFailed;
      }
      finish_job(std::move(j.done), failure);
      j = Job{};
      lk.lock();
    }
  }

  void submit(Job j) {
    std::vector<std::thread> reap;
    {
      std::unique_lock lk(blocking_mutex);
      if (blocking_stopping) {
        lk.unlock();
        finish_job(std::move(j.done), kJobCancelled);
        return;
      }
      jobs.push_back(std::move(j));
      reap.swap(retired);
      if (jobs.size() > idle && live.size() < blocking_max) {
        uint64_t id = next_thread_id++;
        try {
          live.emplace(id, std::thread([this, id] { blocking_work(id); }));
        } catch (const std::system_error&) {
          // No thread to be had: with none running the job would wait forever, so it fails now.
          if (live.empty() && idle == 0) {
            Job lost = std::move(jobs.back());
            jobs.pop_back();
            lk.unlock();
            finish_job(std::move(lost.done), kJobFailed);
            for (auto& t : reap) t.join();
            return;
          }
        }
      }
    }
    blocking_cv.notify_one();
    for (auto& t : reap) t.join();
  }

  void shut_down() {
    std::deque<Job> cancelled;
    std::vector<std::thread> threads;
    {
      std::lock_guard lk(blocking_mutex);
      blocking_stopping = true;
      cancelled.swap(jobs);
      for (auto& [id, t] : live) threads.push_back(std::move(t));
      live.clear();
      for (auto& t : retired) threads.push_back(std::move(t));
      retired.clear();
    }
    blocking_cv.notify_all();
    // Cancellations go out before the wait for running jobs, which may be waiting on one of them.
    for (auto& j : cancelled) finish_job(std::move(j.done), kJobCancelled);
    cancelled.clear();
    for (auto& t : threads) t.join();

    {
      std::lock_guard lk(task_mutex);
      tasks_stopping = true;
    }
    task_cv.notify_all();
    for (auto& t : workers) t.join();
  }
};

Runtime::Runtime(size_t workers, size_t blocking_max, std::chrono::milliseconds blocking_idle)
    : impl_(std::make_unique<Impl>()) {
  impl_->blocking_max = blocking_max ? blocking_max : 1;
  impl_->blocking_idle = blocking_idle;
  if (workers == 0) workers = 1;
  impl_->workers.reserve(workers);
  for (size_t i = 0; i < workers; ++i) impl_->workers.emplace_back([impl = impl_.get()] { impl->work(); });
}

Runtime::~Runtime() { impl_->shut_down(); }

void Runtime::spawn(std::function<void()> task) { impl_->spawn(std::move(task)); }

bool Runtime::on_task_pool() const { return current_task_pool == impl_.get(); }

size_t Runtime::blocking_threads() const {
  std::lock_guard lk(impl_->blocking_mutex);
  return impl_->live.size();
}

void Runtime::run_blocking(std::function<void()> job, std::function<void(const char*)> done) {
  impl_->submit(Impl::Job{std::move(job), std::move(done)});
}

}  // namespace lx::tasks
