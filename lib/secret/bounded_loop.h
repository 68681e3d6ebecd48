// Runs GLib asynchronous calls to completion on the calling thread, within a time limit.
//
// Each operation gets its own GMainContext, pushed as the thread-default context while it
// runs, so the calls work the same on any thread: a worker without a main loop, or the main
// thread before (or inside) its loop. The global default context is never iterated here.
#pragma once
#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

#include "gobj/handles.h"

namespace lx::secret {

class BoundedLoop {
 public:
  // A stop request cancels the call under way, as the limit does.
  explicit BoundedLoop(std::chrono::milliseconds limit, std::stop_token stop = {});
  ~BoundedLoop();
  BoundedLoop(const BoundedLoop&) = delete;
  BoundedLoop& operator=(const BoundedLoop&) = delete;

  using Start = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;
  // Starts one asynchronous call and waits for its result. Once the limit has passed the call
  // is cancelled; the result is then whatever the cancelled call reports (usually
  // G_IO_ERROR_CANCELLED), or nothing if it did not even report that.
  gobj::GObjectPtr<GAsyncResult> await(const Start& start);

  bool timed_out() const { return timed_out_; }
  // The calls from now on get `limit`, counted from now, instead of what was left.
  void restart_limit(std::chrono::milliseconds limit);

 private:
  static void on_ready(GObject*, GAsyncResult* result, gpointer self);
  static gboolean on_deadline(gpointer self);
  static gboolean on_grace_over(gpointer self);

  GMainContext* context_;
  gobj::GObjectPtr<GCancellable> cancellable_;
  std::chrono::steady_clock::time_point deadline_;
  GAsyncResult* result_ = nullptr;
  bool done_ = false;
  bool timed_out_ = false;
  bool abandoned_ = false;  // a call that never reported back; the context is then left alone
  std::optional<std::stop_callback<std::function<void()>>> on_stop_;
};

}  // namespace lx::secret
