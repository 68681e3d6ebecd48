// The desktop web-view application layer: builder, application handle, labelled windows, page calls.
//
// Threads: GTK and WebKit are touched on the main thread only. Every operation of AppHandle and
// WindowHandle may be called from any thread; off the main thread it is carried out by the main
// loop (and, where it gives a result, waited for).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/args.h"
#include "sys/result.h"
#include "tasks/runtime.h"
#include "webapp/context.h"

namespace lx::webapp {

using Json = nlohmann::json;
// A command's answer: the JSON value that resolves the page's promise, or the text that rejects it.
using Reply = Result<Json>;

struct Size {
  double width = 0, height = 0;
};

// How a window's first page is given.
struct WindowUrl {
  // Pending: the first address is not known yet and comes later through navigate(). The window
  // opens on an empty page meanwhile, so that its web process starts, and, when `value` is an
  // https origin, WebKit connects to that origin at once, for the first load to find.
  enum class Kind { External, Asset, Pending } kind = Kind::External;
  std::string value;  // the serialised URL, an asset path such as "index.html", or an origin
};

struct WindowConfig {
  std::string label;
  WindowUrl url;
  // For an External first address that its server must get at most once (a one-time key in it):
  // the address loaded in its place when that load fails. Empty: it is retried as any load.
  std::string instead_if_first_fails;
  std::string title;
  Size inner_size{800, 600};
  std::optional<Size> min_inner_size;
  bool maximized = false;
  bool visible = true;
  bool focused = true;
  bool decorations = true;
  bool resizable = true;
  // Scripts for the top frame, run at document start after the page API script, in order.
  std::vector<std::string> init_scripts;
};

enum class WindowEventKind { Focused, Unfocused, Moved, Resized, CloseRequested, Destroyed };
struct WindowEvent {
  WindowEventKind kind;
};

class AppHandle;

// A labelled window with its one web view. Copyable; it stays valid after the window is gone,
// and then every operation fails.
class WindowHandle {
 public:
  const std::string& label() const;
  bool alive() const;

  // The web view's current top-level URL; fails once the web view is gone.
  Result<std::string> url() const;
  bool is_local_page() const;

  Status show() const;
  Status hide() const;
  Status set_focus() const;
  Status close() const;
  // Leaving fullscreen or maximized returns, off the main thread, once the window manager has
  // let the window go (or after a short bound), so that a size set next is the window's.
  Status set_fullscreen(bool on) const;
  Status maximize() const;
  Status unmaximize() const;
  Status set_inner_size(Size logical) const;
  // Centres the window in its monitor's work area, its top left never above or left of it. With
  // a size, centres it as though it had been asked for that inner size (the window keeps to its
  // minimum): a resize asked for a moment ago has not reached the window yet.
  Status center(std::optional<Size> inner = std::nullopt) const;
  Status set_decorations(bool on) const;
  Status set_title(std::string title) const;
  Status navigate(std::string url) const;
  // Loads `url` at most once: when its load fails, `instead` is loaded in its place (as
  // WindowConfig::instead_if_first_fails tells).
  Status navigate_once(std::string url, std::string instead) const;
  // Clears every kind of website data of the application's one data manager.
  Status clear_all_browsing_data() const;

  // Window events, delivered on the main thread.
  void on_event(std::function<void(const WindowEvent&)> listener) const;

  // Runs f on the main thread with the native objects (GtkWindow*, WebKitWebView*) as void*,
  // so that callers outside this layer need no GTK types here. Fire and forget.
  void with_native(std::function<void(void* gtk_window, void* webkit_web_view)> f) const;

  AppHandle app() const;

  struct State;
  explicit WindowHandle(std::shared_ptr<State> s) : s_(std::move(s)) {}
  const std::shared_ptr<State>& state() const { return s_; }

 private:
  std::shared_ptr<State> s_;
};

// Delivers the one reply of a page call. The layer's own sends it to the page's promise
// from the main thread; tests may supply one that records the reply.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void send(Reply reply) = 0;
};

// One page call as the layer hands it to the invoke handler or a core group.
class Invoke {
 public:
  std::string command;
  json::Body body;
  WindowHandle window;  // the calling web view's window
  // Grants that admitted the call.
  std::vector<const CommandGrant*> grants;

  AppHandle app() const;
  // Answers the page once; later calls do nothing. Safe from any thread.
  void resolve(Json value);
  void reject(std::string text);
  void reply(Reply r) { r.ok() ? resolve(std::move(r.value())) : reject(r.error()); }

  Invoke(std::string command, json::Body body, WindowHandle window, std::shared_ptr<Responder> responder);

 private:
  std::shared_ptr<Responder> responder_;
};

// Returns false when no command of that name is handled ("Command {} not found").
using InvokeHandler = std::function<bool(Invoke&)>;

// The application handle: windows, events, state, tasks, exit.
class AppHandle {
 public:
  // Managed state by type: the first value of a type stays; a later manage() of it does nothing.
  template <class T, class... Args>
  void manage(Args&&... args) {
    manage_any(std::type_index(typeid(T)), std::make_shared<T>(std::forward<Args>(args)...));
  }
  template <class T>
  std::shared_ptr<T> state() const {
    return std::static_pointer_cast<T>(state_any(std::type_index(typeid(T))));
  }

  std::optional<WindowHandle> get_window(std::string_view label) const;
  std::vector<WindowHandle> windows() const;
  // Builds a new labelled window; fails when the label is taken or the window cannot be made.
  Result<WindowHandle> build_window(WindowConfig config) const;

  // An event to every web view and to in-process listeners.
  Status emit(std::string_view event, const Json& payload) const;
  // The same with the payload as JSON text, sent to pages as written (its member order kept);
  // in-process listeners get it parsed.
  Status emit_raw(std::string_view event, std::string payload_json) const;
  Status emit_to(std::string_view label, std::string_view event, const Json& payload) const;
  // In-process listeners; the id unlistens.
  uint64_t listen(std::string event, std::function<void(const Json& payload)> handler) const;
  void unlisten(uint64_t id) const;

  tasks::Runtime& runtime() const;
  const BuiltinContext& context() const;

  // Asks the main loop to end with this code; fails when the loop cannot be reached.
  Status exit(int code) const;
  // Last clean-up before the process ends at once (when an exit request cannot be delivered).
  void cleanup_before_exit() const;

  struct State;
  explicit AppHandle(std::shared_ptr<State> s) : s_(std::move(s)) {}
  const std::shared_ptr<State>& impl() const { return s_; }

 private:
  void manage_any(std::type_index type, std::shared_ptr<void> value);
  Status emit_script(std::string_view event, std::string script, const Json& payload) const;
  std::shared_ptr<void> state_any(std::type_index type) const;
  std::shared_ptr<State> s_;
};

using SetupHook = std::function<Status(AppHandle&)>;

// Whether the core groups may read a local file for the calling page (image from_path): ok, or
// the text that rejects the call before its arguments are read. Without one, none may.
using LocalFileGate = std::function<Status(const Invoke&)>;
inline constexpr const char* kNoLocalFiles = "local files are not read for pages";

class App {
 public:
  // Runs the GTK main loop on this (the main) thread; runs the setup hook once before any window
  // exists; gives the exit code with which the loop ended, or, when the setup hook failed (or the
  // app had already run), the error that ends start-up.
  Result<int> run();
  App(App&&) noexcept;
  ~App();

  struct Impl;
  explicit App(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

// A download that a web view of the application started, as the layer sees it when it starts.
struct DownloadRequest {
  std::optional<std::string> window_label;  // none: no window of this application started it
  std::string page_address;                 // the committed address of that window's page, or empty
  bool page_local = false;                  // that page is one of the embedded assets
  std::string address;                      // the download's own address
  bool address_local = false;               // an embedded asset, or a blob: one of them made
  // What WebKit's policy decisions said of the load that became this download: whether the
  // person's gesture started it, and whether the committed top document did (a load of the top
  // frame, or a download link of the top page's own origin; a data: link, which names no maker,
  // only while no frame of another origin has loaded into the page). Neither holds for a
  // download that no page load started.
  bool user_gesture = false;
  bool top_document = false;
  // Downloads of this window admitted without a gesture since its page committed.
  unsigned admitted_without_gesture = 0;
};

// Decides every download of every web view, on the main thread. `admit` runs when a download
// starts; false cancels it before anything is written. `destination` runs once the suggested
// file name is known and gives the path WebKit writes to, which must lie in a directory that
// only this download uses (WebKit writes temporary names beside it), or the text that cancels
// it. Then exactly one of `finished` (WebKit has written the whole file at that path) and
// `failed` (with WebKit's reason; the path is empty when none was given yet) runs. Without
// `admit` and `destination` every download is cancelled.
struct DownloadPolicy {
  std::function<bool(const DownloadRequest&)> admit;
  std::function<Result<std::string>(const DownloadRequest&, std::string_view suggested_name)> destination;
  std::function<void(const DownloadRequest&, const std::string& written)> finished;
  std::function<void(const DownloadRequest&, const std::string& written, std::string_view reason)> failed;
};

class Builder {
 public:
  Builder& invoke_handler(InvokeHandler handler);
  Builder& setup(SetupHook hook);
  Builder& local_file_gate(LocalFileGate gate);
  Builder& download_policy(DownloadPolicy policy);
  // Initialises GTK and WebKit with the context; fails with the layer's error text.
  Result<App> build(BuiltinContext context);

 private:
  InvokeHandler handler_;
  SetupHook setup_;
  LocalFileGate local_file_gate_;
  DownloadPolicy download_policy_;
};

// True on the thread that owns the default main context.
bool on_main_thread();

// From now on SIGTERM, SIGINT and SIGHUP end the application the way closing its last window
// does: every window goes at once and the loop ends. One that comes before the loop runs is
// acted on when it runs. Once the loop has ended they take their default action again, so that
// a second one ends the process at once. Main thread, before any other thread starts.
void end_on_signals();
// The signal that ended the loop, if one did.
std::optional<int> ending_signal();

}  // namespace lx::webapp
