// The layer's inner state behind AppHandle and WindowHandle. GTK/WebKit members are touched
// on the main thread only; the rest is guarded as marked.
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <climits>
#include <deque>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "gobj/handles.h"
#include "webapp/app.h"
#include "webapp/core/resource_table.h"

namespace lx::webapp {

namespace core {
class MenuNode;
}

struct WindowHandle::State {
  std::string label;
  std::shared_ptr<AppHandle::State> app;
  std::string invoke_key;  // baked into this window's page API script
  std::atomic<bool> alive{true};
  // What the view's current document made and holds by id (images, menus).
  core::ResourceTable resources;

  // Main thread only.
  GtkWindow* window = nullptr;  // owned by GTK as a toplevel; cleared on destroy
  WebKitWebView* view = nullptr;
  GtkBox* layout = nullptr;       // the window's child: a menu bar, when shown, above the view
  GtkWidget* menu_bar = nullptr;  // the one shown now (in `layout`), or null
  bool own_menu_bar = false;      // set by the window's own menu, which the app's menu leaves alone
  int min_width = 0, min_height = 0;  // the minimum inner size the window was built with
  gobj::GObjectPtr<WebKitUserContentManager> content;
  gulong message_signal = 0;
  // The URI of the document the view shows (see window_build.cpp).
  std::string page_uri;
  // What the view's policy decisions said of recent loads, any of which may turn into a
  // download (downloads.cpp), latest last; and the downloads admitted without the person's
  // gesture since the page committed.
  struct LoadStart {
    std::string uri;
    bool user_gesture = false;
    std::optional<bool> top_frame;  // known once a response was decided
  };
  std::deque<LoadStart> load_starts;
  unsigned admitted_without_gesture = 0;
  bool other_origin_frame = false;  // a frame of another origin than the page's has loaded

  // What url() reads from any thread without a trip to the main loop: a copy of page_uri, kept
  // with it on the main thread, and whether the view is gone.
  std::mutex uri_mutex;
  std::string shared_page_uri;
  bool view_gone = false;
  std::vector<std::function<void(const WindowEvent&)>> listeners;
  int last_x = INT_MIN, last_y = INT_MIN, last_width = -1, last_height = -1;
};

struct AppHandle::State {
  BuiltinContext context;
  InvokeHandler handler;
  LocalFileGate local_file_gate;
  DownloadPolicy download_policy;
  gulong download_signal = 0;  // on web_context; main thread
  WebKitWebContext* web_context = nullptr;  // process-wide, never freed

  std::mutex mutex;  // guards windows, managed, listeners
  std::vector<std::shared_ptr<WindowHandle::State>> windows;  // in creation order
  std::map<std::type_index, std::shared_ptr<void>> managed;
  struct Listener {
    uint64_t id;
    std::string event;
    std::shared_ptr<std::function<void(const Json&)>> fn;
  };
  std::vector<Listener> listeners;
  uint64_t next_listener = 1;

  // Main thread only.
  GMainLoop* loop = nullptr;
  std::shared_ptr<core::MenuNode> app_menu;  // the menu bar of every window without its own
  bool quit_requested = false;
  int exit_code = 0;
};

namespace detail {

// The app whose assets the asset scheme serves (the most recently built one). Main thread only.
std::shared_ptr<AppHandle::State> current_app();
void set_current_app(const std::shared_ptr<AppHandle::State>& app);

// Builds a window on the main thread.
Result<WindowHandle> build_window_here(const std::shared_ptr<AppHandle::State>& app, WindowConfig config);
// Destroys every window of the app; main thread.
void destroy_all_windows(AppHandle::State& app);
// Ends the main loop with `code` (or makes a loop that has not started return at once); main thread.
void request_quit(AppHandle::State& app, int code);
// The ending signals take their default action again; main thread.
void release_ending_signals();

// The page API script under the configured names, with this window's invoke key.
std::string page_api_script_for(const PageNames& names, std::string_view invoke_key);
// 32 hex digits from the kernel's random source.
Result<std::string> new_invoke_key();

// Connects the page message handler of a window's content manager.
bool connect_page_messages(const std::shared_ptr<WindowHandle::State>& window);
void disconnect_page_messages(WindowHandle::State& window);

// The asset scheme's request handler.
void serve_asset(WebKitURISchemeRequest* request, gpointer unused);

// Same scheme, host and port; URIs without a host are only the same as themselves.
bool same_origin(std::string_view a, std::string_view b);

// True when the URI's scheme is `asset_scheme`.
bool is_asset_uri(std::string_view uri, std::string_view asset_scheme);

// Hands every download of the web context to the app's download policy (downloads.cpp); the
// second form undoes the first. Main thread.
void connect_downloads(const std::shared_ptr<AppHandle::State>& app);
void disconnect_downloads(AppHandle::State& app);
// Follows a window's policy decisions and commits for the downloads its loads start; the
// handlers take the window state as their data, so on_destroy's disconnect ends them. Main thread.
void watch_download_starts(WindowHandle::State& window);

}  // namespace detail
}  // namespace lx::webapp
