// Window operations. Each runs on the main thread (waited for from elsewhere) and fails once
// the window is gone.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <tuple>

#include "webapp/app_state.h"
#include "webapp/load_retry.h"
#include "webapp/main_loop.h"

namespace lx::webapp {

namespace {

using StatePtr = std::shared_ptr<WindowHandle::State>;

std::string gone(const WindowHandle::State& w) { return "the window `" + w.label + "` no longer exists"; }

// Runs op(window state) on the main thread if the window still exists.
template <class Op>
Status window_op(const StatePtr& s, Op op) {
  auto done = detail::call_on_main([&]() -> Status {
    if (!s->window) return Error{gone(*s)};
    op(*s);
    return ok_status();
  });
  if (!done) return Error{detail::kLoopEnded};
  return std::move(*done);
}

// The inner size the window takes when asked for `asked`: GTK keeps it no smaller than the
// window's minimum nor than what its contents need.
std::pair<int, int> size_taken(const WindowHandle::State& w, Size asked) {
  GtkRequisition needed{};
  gtk_widget_get_preferred_size(GTK_WIDGET(w.window), &needed, nullptr);
  int width = std::max({1, int(asked.width), needed.width, w.min_width});
  int height = std::max({1, int(asked.height), needed.height, w.min_height});
  return {width, height};
}

void center_on_monitor(const WindowHandle::State& w, std::optional<Size> inner) {
  GtkWindow* window = w.window;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window)
                                   : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0, height = 0;
  if (inner) std::tie(width, height) = size_taken(w, *inner);
  else gtk_window_get_size(window, &width, &height);
  // A window larger than the work area starts at its top left, so its title bar stays on screen.
  int x = area.x + std::max(0, (area.width - width) / 2);
  int y = area.y + std::max(0, (area.height - height) / 2);
  gtk_window_move(window, x, y);
}

// Waits, bounded, until the window has drawn a few frames with its decorations unchanged. The
// client-side decorations of Wayland grow their shadow over a short transition after leaving a
// state, and GTK moves a size asked for meanwhile by what the shadow still has to grow.
void settle(const StatePtr& s) {
  struct Sample {
    gint64 frame = -1;
    int extra_width = 0, extra_height = 0;
  };
  auto sample = [&] {
    return detail::call_on_main([&] {
      Sample now;
      GdkWindow* gdk = s->window ? gtk_widget_get_window(GTK_WIDGET(s->window)) : nullptr;
      GdkFrameClock* clock = s->window ? gtk_widget_get_frame_clock(GTK_WIDGET(s->window)) : nullptr;
      if (!gdk || !clock) return now;
      // A window with nothing to redraw draws no frames to count.
      gtk_widget_queue_draw(GTK_WIDGET(s->window));
      int width = 0, height = 0;
      gtk_window_get_size(s->window, &width, &height);
      now.frame = gdk_frame_clock_get_frame_counter(clock);
      now.extra_width = gdk_window_get_width(gdk) - width;
      now.extra_height = gdk_window_get_height(gdk) - height;
      return now;
    }).value_or(Sample{});
  };
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  Sample last = sample();
  int steady = 0;
  while (last.frame >= 0 && steady < 3 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Sample now = sample();
    if (now.frame == last.frame) continue;
    steady = now.extra_width == last.extra_width && now.extra_height == last.extra_height ? steady + 1 : 0;
    last = now;
  }
}

// Asks the window to leave `state` (maximized or fullscreen) and, off the main thread, waits
// until the window manager has let it go: a size set before then is lost to the old state on
// Wayland. The wait is bounded, for a window manager that never answers.
template <class Leave>
Status leave_state(const StatePtr& s, GdkWindowState state, Leave leave) {
  struct Wait {
    std::mutex m;
    std::condition_variable cv;
    bool left = false;
    GdkWindowState state;
  };
  using WaitPtr = std::shared_ptr<Wait>;
  auto wait = std::make_shared<Wait>();
  wait->state = state;
  gulong handler = 0;
  bool waiting = !on_main_thread();
  Status asked = window_op(s, [&](WindowHandle::State& w) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    bool in_state = gdk && (gdk_window_get_state(gdk) & state);
    if (waiting && in_state) {
      auto on_state = +[](GtkWidget*, GdkEventWindowState* e, gpointer data) -> gboolean {
        auto& wait = **static_cast<WaitPtr*>(data);
        if (!(e->new_window_state & wait.state)) {
          std::lock_guard lock(wait.m);
          wait.left = true;
          wait.cv.notify_all();
        }
        return FALSE;
      };
      handler = g_signal_connect_data(w.window, "window-state-event", G_CALLBACK(on_state),
                                      gobj::new_user_data<WaitPtr>(wait), gobj::free_closure_data<WaitPtr>,
                                      GConnectFlags(0));
    }
    leave(w.window);
  });
  if (!asked || handler == 0) return asked;
  {
    std::unique_lock lock(wait->m);
    wait->cv.wait_for(lock, std::chrono::seconds(2), [&] { return wait->left; });
  }
  detail::post_to_main([s, handler] {
    if (s->window && g_signal_handler_is_connected(s->window, handler)) g_signal_handler_disconnect(s->window, handler);
  });
  settle(s);
  return ok_status();
}

}  // namespace

const std::string& WindowHandle::label() const { return s_->label; }
bool WindowHandle::alive() const { return s_->alive.load(); }
AppHandle WindowHandle::app() const { return AppHandle(s_->app); }

// Read under the state's own lock: a watch that asks every few seconds wakes no main loop.
Result<std::string> WindowHandle::url() const {
  std::lock_guard lock(s_->uri_mutex);
  if (s_->view_gone) return Error{"the web view of window `" + s_->label + "` no longer exists"};
  return s_->shared_page_uri;
}

bool WindowHandle::is_local_page() const {
  auto u = url();
  return u.ok() && detail::is_asset_uri(u.value(), s_->app->context.configuration.names.asset_scheme);
}

Status WindowHandle::show() const {
  return window_op(s_, [](State& w) { gtk_widget_show(GTK_WIDGET(w.window)); });
}
Status WindowHandle::hide() const {
  return window_op(s_, [](State& w) { gtk_widget_hide(GTK_WIDGET(w.window)); });
}
Status WindowHandle::set_focus() const {
  return window_op(s_, [](State& w) { gtk_window_present(w.window); });
}
Status WindowHandle::close() const {
  return window_op(s_, [](State& w) { gtk_window_close(w.window); });
}
Status WindowHandle::set_fullscreen(bool on) const {
  if (!on) return leave_state(s_, GDK_WINDOW_STATE_FULLSCREEN, gtk_window_unfullscreen);
  return window_op(s_, [](State& w) { gtk_window_fullscreen(w.window); });
}
Status WindowHandle::maximize() const {
  return window_op(s_, [](State& w) { gtk_window_maximize(w.window); });
}
Status WindowHandle::unmaximize() const {
  return leave_state(s_, GDK_WINDOW_STATE_MAXIMIZED, gtk_window_unmaximize);
}
Status WindowHandle::set_inner_size(Size logical) const {
  return window_op(s_, [logical](State& w) {
    gtk_window_resize(w.window, std::max(1, int(logical.width)), std::max(1, int(logical.height)));
  });
}
Status WindowHandle::center(std::optional<Size> inner) const {
  return window_op(s_, [inner](State& w) { center_on_monitor(w, inner); });
}
Status WindowHandle::set_decorations(bool on) const {
  return window_op(s_, [on](State& w) { gtk_window_set_decorated(w.window, on); });
}
Status WindowHandle::set_title(std::string title) const {
  return window_op(s_, [&title](State& w) { gtk_window_set_title(w.window, title.c_str()); });
}
Status WindowHandle::navigate(std::string url) const {
  return window_op(s_, [&url](State& w) { webkit_web_view_load_uri(w.view, url.c_str()); });
}
Status WindowHandle::navigate_once(std::string url, std::string instead) const {
  return window_op(s_, [&](State& w) { detail::load_once(w.view, url, instead); });
}

Status WindowHandle::clear_all_browsing_data() const {
  struct Clearing {
    std::mutex m;
    std::condition_variable cv;
    std::optional<Status> result;
  };
  auto clearing = on_main_thread() ? nullptr : std::make_shared<Clearing>();
  Status started = window_op(s_, [&](State& w) {
    WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(w.app->web_context);
    // The callback owns this box; it is made only when someone waits for the result.
    auto* box = clearing ? std::make_unique<std::shared_ptr<Clearing>>(clearing).release() : nullptr;
    webkit_website_data_manager_clear(
        manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          GError* raw = nullptr;
          gboolean ok = webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &raw);
          gobj::GErrorPtr error(raw);
          if (!data) return;
          std::unique_ptr<std::shared_ptr<Clearing>> owner(static_cast<std::shared_ptr<Clearing>*>(data));
          auto& c = **owner;
          {
            std::lock_guard lock(c.m);
            if (ok) c.result = ok_status();
            else c.result = Status(Error{std::string("clearing browsing data failed: ") + (error ? error->message : "")});
          }
          c.cv.notify_all();
        },
        box);
  });
  // On the main thread the clearing goes on after this returns; elsewhere it is waited for.
  if (!started.ok() || !clearing) return started;
  std::unique_lock lock(clearing->m);
  while (!clearing->cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return clearing->result.has_value(); }))
    if (detail::loop_phase() == detail::LoopPhase::Ended) return Error{detail::kLoopEnded};
  return *clearing->result;
}

void WindowHandle::on_event(std::function<void(const WindowEvent&)> listener) const {
  auto add = [s = s_, listener = std::move(listener)]() mutable {
    if (s->window) s->listeners.push_back(std::move(listener));
  };
  detail::run_and_wait(add);
}

void WindowHandle::with_native(std::function<void(void* gtk_window, void* webkit_web_view)> f) const {
  detail::post_to_main([s = s_, f = std::move(f)] {
    if (s->window) f(s->window, s->view);
  });
}

}  // namespace lx::webapp
