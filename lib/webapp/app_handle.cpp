// The application handle: windows, events to pages and listeners, managed state, runtime, exit.
#include "webapp/app_state.h"
#include "webapp/main_loop.h"

namespace lx::webapp {

namespace {

// Indent -1 keeps the text on one line, and the replace handler swaps invalid UTF-8 for U+FFFD
// where nlohmann::json would otherwise throw.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A call into the page API script's dispatcher; evaluated in the top frame only.
std::string event_script_text(const PageNames& names, std::string_view event, std::string_view payload_json) {
  // Both names go through dump, so quotes or backslashes in them stay inside a string literal. The
  // part before `&&` makes the script do nothing in a document where the global is absent. With
  // the global "x", event "saved" and payload {"n":1} the text is
  // window["x"]&&window["x"].event._dispatch("saved",{"n":1});
  std::string api = "window[" + dump(Json(names.page_api_global)) + "]";
  return api + "&&" + api + ".event._dispatch(" + dump(Json(std::string(event))) + "," + std::string(payload_json) +
         ");";
}
std::string event_script(const PageNames& names, std::string_view event, const Json& payload) {
  return event_script_text(names, event, dump(payload));
}

void evaluate_in(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.data(), gssize(script.size()), nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

// Copies the matching handlers under the lock and calls them after releasing it, because
// std::mutex is not recursive and a handler may itself call listen, unlisten or emit. The shared
// pointers keep a handler alive if it is unlistened in between, so it can still run once after its
// removal. Handlers run on the emitting thread.
void notify_listeners(AppHandle::State& app, std::string_view event, const Json& payload) {
  std::vector<std::shared_ptr<std::function<void(const Json&)>>> matching;
  {
    std::lock_guard lock(app.mutex);
    for (auto& l : app.listeners)
      if (l.event == event) matching.push_back(l.fn);
  }
  for (auto& fn : matching) (*fn)(payload);
}

}  // namespace

void AppHandle::manage_any(std::type_index type, std::shared_ptr<void> value) {
  std::lock_guard lock(s_->mutex);
  // The first value of a type stays: try_emplace leaves the map as it was for a second one, and
  // the caller is not told.
  s_->managed.try_emplace(type, std::move(value));
}

std::shared_ptr<void> AppHandle::state_any(std::type_index type) const {
  std::lock_guard lock(s_->mutex);
  auto it = s_->managed.find(type);
  return it == s_->managed.end() ? nullptr : it->second;
}

std::optional<WindowHandle> AppHandle::get_window(std::string_view label) const {
  std::lock_guard lock(s_->mutex);
  for (auto& w : s_->windows)
    if (w->label == label) return WindowHandle(w);
  return std::nullopt;
}

std::vector<WindowHandle> AppHandle::windows() const {
  std::lock_guard lock(s_->mutex);
  std::vector<WindowHandle> out;
  out.reserve(s_->windows.size());
  for (auto& w : s_->windows) out.emplace_back(w);
  return out;
}

Result<WindowHandle> AppHandle::build_window(WindowConfig config) const {
  auto app = s_;
  // The lambda borrows `config` and `app` from this frame, so it has to finish before this method
  // returns. Two failures are kept apart: an empty `built` means the call never ran on the main
  // loop, while an error inside it comes from the building itself.
  auto built = detail::call_on_main([&] { return detail::build_window_here(app, std::move(config)); });
  if (!built) return Error{detail::kLoopEnded};
  return std::move(*built);
}

Status AppHandle::emit(std::string_view event, const Json& payload) const {
  return emit_script(event, event_script(s_->context.configuration.names, event, payload), payload);
}

Status AppHandle::emit_raw(std::string_view event, std::string payload_json) const {
  // Parsed once: it must be one JSON value before it becomes part of a script.
  Json payload = Json::parse(payload_json, nullptr, false);
  if (payload.is_discarded()) return Error{"event payload is not JSON"};
  // Pages get the caller's text unchanged, and listeners get the parsed value.
  return emit_script(event, event_script_text(s_->context.configuration.names, event, payload_json), payload);
}

Status AppHandle::emit_script(std::string_view event, std::string script, const Json& payload) const {
  // An ended loop matters only to other threads, whose work would have to be posted to it; the
  // main thread runs the script directly.
  if (detail::loop_phase() == detail::LoopPhase::Ended && !on_main_thread()) return Error{detail::kLoopEnded};
  // Owns the script and a reference to the app, since it may run after the caller's arguments are
  // gone. The window list is read when the task runs, so a window opened after the emit but before
  // that still gets the event.
  auto to_pages = [app = s_, script = std::move(script)] {
    std::vector<std::shared_ptr<WindowHandle::State>> windows;
    {
      std::lock_guard lock(app->mutex);
      // Copied so that the mutex is not held during calls into WebKit.
      windows = app->windows;
    }
    for (auto& w : windows)
      if (w->view) evaluate_in(w->view, script);
  };
  if (on_main_thread()) to_pages();
  else detail::post_to_main(std::move(to_pages));
  // From another thread the pages' script is only queued by now, so listeners may see the event
  // before the pages do.
  notify_listeners(*s_, event, payload);
  return ok_status();
}

Status AppHandle::emit_to(std::string_view label, std::string_view event, const Json& payload) const {
  auto window = get_window(label);
  if (!window) return Error{"no window with label `" + std::string(label) + "`"};
  if (detail::loop_phase() == detail::LoopPhase::Ended && !on_main_thread()) return Error{detail::kLoopEnded};
  // The script is built here, while `payload` is still valid. The window state is kept alive by
  // the capture, but its view may go before the task runs, hence the check inside.
  auto to_page = [w = window->state(), script = event_script(s_->context.configuration.names, event, payload)] {
    if (w->view) evaluate_in(w->view, script);
  };
  if (on_main_thread()) to_page();
  else detail::post_to_main(std::move(to_page));
  // The label narrows down the pages only; the app's listeners for this event are called whichever
  // window was addressed.
  notify_listeners(*s_, event, payload);
  return ok_status();
}

uint64_t AppHandle::listen(std::string event, std::function<void(const Json& payload)> handler) const {
  std::lock_guard lock(s_->mutex);
  // Ids start at 1 and are not reused, so unlisten with an old id removes nothing.
  uint64_t id = s_->next_listener++;
  s_->listeners.push_back({id, std::move(event), std::make_shared<std::function<void(const Json&)>>(std::move(handler))});
  return id;
}

void AppHandle::unlisten(uint64_t id) const {
  std::lock_guard lock(s_->mutex);
  std::erase_if(s_->listeners, [id](const State::Listener& l) { return l.id == id; });
}

tasks::Runtime& AppHandle::runtime() const {
  // Never destroyed: a job still blocked at exit must not hold the process open.
  static tasks::Runtime* runtime = std::make_unique<tasks::Runtime>().release();
  return *runtime;
}

const BuiltinContext& AppHandle::context() const { return s_->context; }

Status AppHandle::exit(int code) const {
  if (on_main_thread()) {
    detail::request_quit(*s_, code);
    return ok_status();
  }
  if (detail::loop_phase() == detail::LoopPhase::Ended) return Error{detail::kLoopEnded};
  // Success here means the request was queued; the quit happens later on the main thread.
  detail::post_to_main([app = s_, code] { detail::request_quit(*app, code); });
  return ok_status();
}

void AppHandle::cleanup_before_exit() const {
  auto app = s_;
  detail::run_and_wait([app] { detail::destroy_all_windows(*app); });
}

}  // namespace lx::webapp
