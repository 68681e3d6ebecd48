// Runs a real application of the web-view layer for tests: the main loop on the test's thread,
// the test's steps on a driver thread that reaches pages and native windows through the loop.
// (app_run.h is the other way round: the test acts from callbacks on the main loop.)
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sys/result.h"
#include "webapp/app.h"

namespace webview_test {

using Json = nlohmann::json;
using lx::webapp::AppHandle;
using lx::webapp::WindowHandle;
using namespace std::chrono_literals;

struct RunOptions {
  // The driver asks for exit 0 when it returns; off when the app is meant to end by itself.
  bool exit_after_drive = true;
  // Past this the app is ended with code 99.
  std::chrono::milliseconds limit = 60s;
};

// Builds the app from `builder` and `context`; its setup hook runs `setup` (when given), builds
// `main_window` and starts `drive` on its own thread. Gives the main loop's exit code (-1 when
// the app could not be built or start-up failed, both counted as test failures).
int run_driven(lx::webapp::Builder& builder, lx::webapp::BuiltinContext context, lx::webapp::WindowConfig main_window,
               std::function<void(AppHandle&)> setup, std::function<void(AppHandle)> drive, RunOptions options = {});

// A window on the embedded start page (a local page).
lx::webapp::WindowConfig asset_window(std::string label);

// Shows a small page in the window as if served from `address` (no network is asked), and
// waits until it has the page API.
bool show_page_at(const WindowHandle& window, const std::string& address);

// The body of an async function run in the window's page: its value as JSON, or the error text.
lx::Result<Json> run_js(const WindowHandle& window, const std::string& async_body, std::chrono::milliseconds limit = 10s);

// Starts core.invoke in the window's page without waiting; gives the call's id.
lx::Result<std::string> start_invoke(const WindowHandle& window, std::string_view command, const Json& args);

// core.invoke from the window's page: the reply value, or the rejection text.
lx::Result<Json> invoke_from_page(const WindowHandle& window, std::string_view command, const Json& args);

// Waits until the window shows a document whose URL starts with `url_prefix` and has the page API.
bool wait_for_page(const WindowHandle& window, std::string_view url_prefix, std::chrono::milliseconds limit = 15s);

// Polls `condition` from the driver thread until it holds or the limit passes.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s);

// Runs f(GtkWindow*, WebKitWebView*) on the main thread and gives its value (nothing when the
// window is gone or the loop did not answer in time).
template <class F>
auto on_native(const WindowHandle& window, F f, std::chrono::milliseconds limit = 5s)
    -> std::optional<std::invoke_result_t<F, GtkWindow*, WebKitWebView*>> {
  using R = std::invoke_result_t<F, GtkWindow*, WebKitWebView*>;
  struct Slot {
    std::mutex m;
    std::condition_variable cv;
    std::optional<R> value;
  };
  auto slot = std::make_shared<Slot>();
  window.with_native([slot, f](void* w, void* v) {
    R r = f(GTK_WINDOW(w), WEBKIT_WEB_VIEW(v));
    std::lock_guard lock(slot->m);
    slot->value.emplace(std::move(r));
    slot->cv.notify_all();
  });
  std::unique_lock lock(slot->m);
  slot->cv.wait_for(lock, limit, [&] { return slot->value.has_value(); });
  return slot->value;
}

struct InnerSize {
  int width = 0, height = 0;
  bool operator==(const InnerSize&) const = default;
};
std::optional<InnerSize> inner_size(const WindowHandle& window);
std::optional<std::string> window_title(const WindowHandle& window);
std::optional<bool> is_maximized(const WindowHandle& window);
std::optional<bool> is_visible(const WindowHandle& window);
std::optional<bool> is_active(const WindowHandle& window);

}  // namespace webview_test
