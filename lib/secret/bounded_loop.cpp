#include "secret/bounded_loop.h"

namespace lx::secret {

namespace {
// How long a cancelled call may take to report back before it is given up on.
constexpr guint kGraceMs = 1000;

guint attach_timeout(GMainContext* context, guint ms, GSourceFunc fn, gpointer data) {
  GSource* source = g_timeout_source_new(ms);
  g_source_set_callback(source, fn, data, nullptr);
  guint id = g_source_attach(source, context);
  g_source_unref(source);
  return id;
}

void remove_source(GMainContext* context, guint id) {
  if (GSource* s = g_main_context_find_source_by_id(context, id)) g_source_destroy(s);
}
}  // namespace

BoundedLoop::BoundedLoop(std::chrono::milliseconds limit, std::stop_token stop)
    : context_(g_main_context_new()),
      cancellable_(g_cancellable_new()),
      deadline_(std::chrono::steady_clock::now() + limit) {
  g_main_context_push_thread_default(context_);
  // g_cancellable_cancel may be called from any thread; the cancelled call reports back here.
  if (stop.stop_possible())
    on_stop_.emplace(stop, std::function<void()>([c = cancellable_.get()] { g_cancellable_cancel(c); }));
}

void BoundedLoop::restart_limit(std::chrono::milliseconds limit) {
  deadline_ = std::chrono::steady_clock::now() + limit;
}

BoundedLoop::~BoundedLoop() {
  on_stop_.reset();  // before the cancellable can go
  if (!abandoned_) {
    // Finish what the dropped objects queued (signal unsubscriptions, session close).
    for (int i = 0; i < 100 && g_main_context_iteration(context_, FALSE); ++i) {}
  }
  g_main_context_pop_thread_default(context_);
  if (!abandoned_) g_main_context_unref(context_);
  // An abandoned call still points at this object through its callback; its context is kept
  // and never iterated again, so that callback can never run.
}

void BoundedLoop::on_ready(GObject*, GAsyncResult* result, gpointer self) {
  auto* loop = static_cast<BoundedLoop*>(self);
  loop->result_ = G_ASYNC_RESULT(g_object_ref(result));
  loop->done_ = true;
}

gboolean BoundedLoop::on_deadline(gpointer self) {
  auto* loop = static_cast<BoundedLoop*>(self);
  loop->timed_out_ = true;
  g_cancellable_cancel(loop->cancellable_.get());
  return G_SOURCE_REMOVE;
}

gboolean BoundedLoop::on_grace_over(gpointer self) {
  static_cast<BoundedLoop*>(self)->abandoned_ = true;
  return G_SOURCE_REMOVE;
}

gobj::GObjectPtr<GAsyncResult> BoundedLoop::await(const Start& start) {
  if (abandoned_) return nullptr;
  done_ = false;
  result_ = nullptr;
  start(cancellable_.get(), &BoundedLoop::on_ready, this);

  guint deadline_id = 0, grace_id = 0;
  if (!timed_out_) {
    // Rounded up: a timeout source never fires before its time, so neither does the limit.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    deadline_id = attach_timeout(context_, left.count() > 0 ? static_cast<guint>(left.count()) : 0,
                                 &BoundedLoop::on_deadline, this);
  }
  while (!done_ && !abandoned_) {
    g_main_context_iteration(context_, TRUE);
    if (timed_out_ && grace_id == 0 && !done_) grace_id = attach_timeout(context_, kGraceMs, &BoundedLoop::on_grace_over, this);
  }
  if (deadline_id && !timed_out_) remove_source(context_, deadline_id);
  if (grace_id && !abandoned_) remove_source(context_, grace_id);
  if (!done_) return nullptr;
  return gobj::GObjectPtr<GAsyncResult>(result_);
}

}  // namespace lx::secret
