// Making a labelled window: the GtkWindow, its web view, its scripts and its page channel.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "webapp/app_state.h"
#include "webapp/core/menu_bar.h"
#include "webapp/load_retry.h"
#include "webapp/main_loop.h"
#include "webapp/page_keys.h"

namespace lx::webapp {
namespace detail {

namespace {

using StatePtr = std::shared_ptr<WindowHandle::State>;

void deliver(WindowHandle::State& w, WindowEventKind kind) {
  if (w.listeners.empty()) return;
  auto listeners = w.listeners;  // a listener may add listeners
  WindowEvent event{kind};
  for (auto& l : listeners) l(event);
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  deliver(*static_cast<WindowHandle::State*>(data), WindowEventKind::Focused);
  return FALSE;
}
gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  deliver(*static_cast<WindowHandle::State*>(data), WindowEventKind::Unfocused);
  return FALSE;
}
gboolean on_configure(GtkWidget*, GdkEventConfigure* e, gpointer data) {
  auto& w = *static_cast<WindowHandle::State*>(data);
  bool moved = e->x != w.last_x || e->y != w.last_y;
  bool resized = e->width != w.last_width || e->height != w.last_height;
  w.last_x = e->x, w.last_y = e->y, w.last_width = e->width, w.last_height = e->height;
  if (moved) deliver(w, WindowEventKind::Moved);
  if (resized) deliver(w, WindowEventKind::Resized);
  return FALSE;
}
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  deliver(*static_cast<WindowHandle::State*>(data), WindowEventKind::CloseRequested);
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  StatePtr w = *static_cast<StatePtr*>(data);
  if (!w->window) return;
  w->alive = false;
  disconnect_page_messages(*w);
  // The other handlers hold a plain pointer to the state; none may outlive this box.
  if (w->view) g_signal_handlers_disconnect_by_data(w->view, w.get());
  g_signal_handlers_disconnect_by_data(w->window, w.get());
  w->window = nullptr;
  w->view = nullptr;
  w->layout = nullptr;
  // The last handle on this state may be dropped on any thread (a task's call holds one), and
  // WebKit's objects must be let go here, on the main thread.
  w->content.reset();
  {
    std::lock_guard lock(w->uri_mutex);
    w->view_gone = true;
  }
  w->resources.clear();
  auto& app = *w->app;
  bool none_left;
  {
    std::lock_guard lock(app.mutex);
    std::erase(app.windows, w);
    none_left = app.windows.empty();
  }
  deliver(*w, WindowEventKind::Destroyed);
  w->listeners.clear();
  if (none_left && loop_phase() == LoopPhase::Running) request_quit(app, 0);
}

void set_page_uri(WindowHandle::State& w, std::string uri) {
  w.page_uri = uri;
  std::lock_guard lock(w.uri_mutex);
  w.shared_page_uri = std::move(uri);
}

// The page URI follows commits; WebKit's active URI also names a pending load's target while the
// old document still runs and can still post messages.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& w = *static_cast<WindowHandle::State*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  set_page_uri(w, uri ? uri : "");
  // A new document: what the last one made is no longer reachable by it, and goes.
  w.resources.clear();
}

// Same-document navigations (fragment, history.pushState) change the URI without a load, and
// never leave the origin; a change to another origin waits for its commit.
void on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto& w = *static_cast<WindowHandle::State*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  if (uri && same_origin(w.page_uri, uri)) set_page_uri(w, uri);
}

void add_top_frame_script(WebKitUserContentManager* content, const std::string& source) {
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

void set_icon(GtkWindow* window, const Icon& icon) {
  if (icon.width == 0 || icon.height == 0 || icon.width > 4096 || icon.height > 4096) return;
  size_t need = size_t(icon.width) * icon.height * 4;
  if (icon.rgba.size() < need) return;
  // The pixels are constant program data: the pixbuf reads them in place.
  GBytes* bytes = g_bytes_new_static(icon.rgba.data(), need);
  gobj::GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, int(icon.width),
                                                         int(icon.height), int(icon.width) * 4));
  g_bytes_unref(bytes);
  if (pixbuf) gtk_window_set_icon(window, pixbuf.get());
}

// The empty page of a window whose first address comes later. It commits as about:blank,
// which leaves no entry in the back list.
constexpr const char* kPendingPage = "<!doctype html><meta charset=utf-8>";

// While a window waits for its first address, WebKit connects to the origin that address will
// be on. Asking a view for a page of it makes WebKit open and secure a connection to the host at
// once, before any web process is up; the request itself is stopped before a web process could
// send it. The view is hidden and related to the window's, so it starts no process of its own,
// and it goes at once. A page's own fetch or preconnect would come only once the web process
// has started, which on a slow link is after the first address.
void open_connection_to(WebKitWebView* related, const std::string& origin) {
  if (origin.rfind("https://", 0) != 0) return;
  gobj::GObjectPtr<WebKitWebView> asker(
      WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_related_view(related))));
  webkit_web_view_load_uri(asker.get(), (origin + "/favicon.ico").c_str());
  webkit_web_view_stop_loading(asker.get());
  gtk_widget_destroy(GTK_WIDGET(asker.get()));
}

std::string first_uri(const WindowUrl& url, std::string_view asset_scheme) {
  if (url.kind == WindowUrl::Kind::External) return url.value;
  std::string_view path = url.value;
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return std::string(asset_scheme) + "://localhost/" + std::string(path);
}

}  // namespace

Result<WindowHandle> build_window_here(const std::shared_ptr<AppHandle::State>& app, WindowConfig config) {
  if (config.label.empty()) return Error{"a window label must not be empty"};
  {
    std::lock_guard lock(app->mutex);
    for (auto& w : app->windows)
      if (w->label == config.label) return Error{"a window with label `" + config.label + "` already exists"};
  }
  auto key = new_invoke_key();
  if (!key.ok()) return key.take_error();

  auto w = std::make_shared<WindowHandle::State>();
  w->label = config.label;
  w->app = app;
  w->invoke_key = std::move(*key);
  w->content.reset(webkit_user_content_manager_new());
  if (!connect_page_messages(w)) return Error{"cannot register the page message channel of window `" + w->label + "`"};

  add_top_frame_script(w->content.get(), page_api_script_for(app->context.configuration.names, w->invoke_key));
  for (std::string_view s : app->context.global_api_scripts)
    if (s.data() != global_api_script().data()) add_top_frame_script(w->content.get(), std::string(s));
  for (const auto& s : config.init_scripts) add_top_frame_script(w->content.get(), s);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app->web_context,
                                            "user-content-manager", w->content.get(), nullptr));
  GtkWindow* window = new_page_keys_window();
  w->window = window;
  w->view = view;
  attach_load_retry(view);

  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, int(config.inner_size.width), int(config.inner_size.height));
  if (config.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = int(config.min_inner_size->width);
    hints.min_height = int(config.min_inner_size->height);
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    w->min_width = hints.min_width;
    w->min_height = hints.min_height;
  }
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  set_icon(window, app->context.default_window_icon);
  // A menu bar, when the window gets one, goes above the view.
  w->layout = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_box_pack_end(w->layout, GTK_WIDGET(view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(w->layout));
  gtk_widget_show(GTK_WIDGET(w->layout));

  WindowHandle::State* raw = w.get();
  // The box keeps the window state alive until GTK has destroyed the window.
  g_signal_connect_data(window, "destroy", G_CALLBACK(on_destroy), gobj::new_user_data<StatePtr>(w),
                        gobj::free_closure_data<StatePtr>, GConnectFlags(0));
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), raw);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), raw);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), raw);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), raw);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), raw);
  g_signal_connect(view, "notify::uri", G_CALLBACK(on_uri_changed), raw);
  watch_download_starts(*raw);

  {
    std::lock_guard lock(app->mutex);
    app->windows.push_back(w);
  }

  core::show_app_menu_in(w);
  if (config.maximized) gtk_window_maximize(window);
  gtk_widget_show(GTK_WIDGET(view));
  if (config.url.kind == WindowUrl::Kind::Pending) {
    open_connection_to(view, config.url.value);
    webkit_web_view_load_html(view, kPendingPage, "about:blank");
  } else {
    std::string uri = first_uri(config.url, app->context.configuration.names.asset_scheme);
    if (config.url.kind == WindowUrl::Kind::External && !config.instead_if_first_fails.empty())
      load_once(view, uri, config.instead_if_first_fails);
    else
      webkit_web_view_load_uri(view, uri.c_str());
  }
  if (config.visible) {
    if (config.focused) {
      gtk_window_present(window);
    } else {
      gtk_window_set_focus_on_map(window, FALSE);
      gtk_widget_show(GTK_WIDGET(window));
    }
  }
  return WindowHandle(w);
}

}  // namespace detail
}  // namespace lx::webapp
