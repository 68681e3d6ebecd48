/*
 * Lets a test act on a live application from a second thread while the GTK loop runs on the thread
 * that called run_driven. The setup hook starts that driver thread; the helpers hand work to the
 * loop, then block or poll until an answer or a time limit comes. Page calls build on run_js, with
 * start_invoke leaving a promise's outcome in the page and invoke_from_page polling for it. The
 * helpers belong on the driver thread, since blocking the loop's own thread would hold up the
 * answer they wait for.
 */
#include "harness/driven_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace webview_test {

lx::webapp::WindowConfig asset_window(std::string label) {
  lx::webapp::WindowConfig config;
  config.label = std::move(label);
  config.url = {lx::webapp::WindowUrl::Kind::Asset, "index.html"};
  config.title = "test";
  config.inner_size = {1000, 700};
  return config;
}

int run_driven(lx::webapp::Builder& builder, lx::webapp::BuiltinContext context, lx::webapp::WindowConfig main_window,
               std::function<void(AppHandle&)> setup, std::function<void(AppHandle)> drive, RunOptions options) {
  std::thread driver;
  std::optional<AppHandle> handle;
  // The hook refers to this function's locals, so it must not run after run_driven returns. The
  // order counts: the test's own setup comes before the window exists, and the driver starts last,
  // so a failed window leaves no thread behind.
  builder.setup([&](AppHandle& app) -> lx::Status {
    handle = app;
    if (setup) setup(app);
    auto window = app.build_window(main_window);
    if (!window) return window.take_error();
    driver = std::thread([app, drive, options] {
      drive(app);
      if (options.exit_after_drive) (void)app.exit(0);
    });
    return lx::ok_status();
  });
  auto built = builder.build(std::move(context));
  if (!built) {
    ADD_FAILURE() << "build: " << built.error();
    return -1;
  }
  guint watchdog = g_timeout_add(
      guint(options.limit.count()),
      [](gpointer data) -> gboolean {
        auto* app = static_cast<std::optional<AppHandle>*>(data);
        ADD_FAILURE() << "the application did not end in time";
        if (*app) (void)(*app)->exit(99);
        return G_SOURCE_REMOVE;
      },
      &handle);
  auto code = built->run();
  // The timer points at the local handle and must go before this function returns. Once it has
  // fired, its id is unknown to the context; the lookup then skips the removal, which GLib would
  // otherwise complain about.
  if (GSource* source = g_main_context_find_source_by_id(nullptr, watchdog)) g_source_destroy(source);
  // Joined before the exit code is looked at, so both return paths below are covered; destroying a
  // joinable std::thread would end the process.
  if (driver.joinable()) driver.join();
  if (!code) {
    ADD_FAILURE() << code.error();
    return -1;
  }
  return *code;
}

lx::Result<Json> run_js(const WindowHandle& window, const std::string& async_body, std::chrono::milliseconds limit) {
  struct Call {
    std::mutex m;
    std::condition_variable cv;
    std::optional<lx::Result<Json>> result;
    void finish(lx::Result<Json> r) {
      std::lock_guard lock(m);
      result.emplace(std::move(r));
      cv.notify_all();
    }
  };
  // Shared by the waiter and the page callback, so an answer that comes after the limit still
  // finds a live Call.
  auto call = std::make_shared<Call>();
  window.with_native([call, async_body](void*, void* view) {
    // The callback owns this box.
    auto* box = std::make_unique<std::shared_ptr<Call>>(call).release();
    webkit_web_view_call_async_javascript_function(
        WEBKIT_WEB_VIEW(view), async_body.c_str(), gssize(async_body.size()), nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
          std::unique_ptr<std::shared_ptr<Call>> owner(static_cast<std::shared_ptr<Call>*>(data));
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
          if (!value) {
            (*owner)->finish(lx::Error{error ? error->message : "no value"});
            if (error) g_error_free(error);
            return;
          }
          // Undefined becomes JSON null, so a body without a return gives null, not an error.
          // Parsing is told not to throw, as an exception must not pass through GLib's C frames;
          // bad text gives a discarded value.
          char* text = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
          Json parsed = text ? Json::parse(text, nullptr, false) : Json();
          g_free(text);
          g_object_unref(value);
          (*owner)->finish(std::move(parsed));
        },
        box);
  });
  std::unique_lock lock(call->m);
  if (!call->cv.wait_for(lock, limit, [&] { return call->result.has_value(); }))
    return lx::Error{"no answer from the page in time"};
  return *call->result;
}

lx::Result<std::string> start_invoke(const WindowHandle& window, std::string_view command, const Json& args) {
  static std::atomic<int> next_id{1};
  std::string id = std::to_string(next_id++);
  // Command and arguments are spliced in as JSON text, which is also valid script. The promise is
  // not awaited: its handlers fill replies[id] later, for example with {ok: true, value: 5}. The
  // replies hang on window, so a new document loses them.
  std::string start = "const replies = window.__lxTestReplies || (window.__lxTestReplies = {});\n"
                      "window.__LX_SHELL__.core.invoke(" + Json(std::string(command)).dump() + ", " + args.dump() +
                      ").then((v) => { replies[" + id + "] = {ok: true, value: v}; },"
                      " (e) => { replies[" + id + "] = {ok: false, error: String(e)}; });\n"
                      "return true;";
  auto started = run_js(window, start);
  if (!started) return started.take_error();
  return id;
}

lx::Result<Json> invoke_from_page(const WindowHandle& window, std::string_view command, const Json& args) {
  // The reply is parked in the page and fetched by later calls: an async function that is still
  // pending when its window gets mapped comes back from WebKit as "Unsupported result type".
  auto started = start_invoke(window, command, args);
  if (!started) return started.take_error();
  const std::string& id = *started;

  std::optional<Json> reply;
  // Null means not yet, and a failed run_js is simply tried again. The limit is tested between
  // attempts, so a 2s attempt begun just before 15s can end near 17s.
  eventually(
      [&] {
        auto got = run_js(window, "const r = (window.__lxTestReplies || {})[" + id + "]; return r === undefined ? null : r;", 2s);
        if (got.ok() && got->is_object()) reply = *got;
        return reply.has_value();
      },
      15s);
  if (!reply) return lx::Error{"no reply to " + std::string(command) + " in time"};
  // A value of undefined loses its key on the way through JSON, leaving {ok: true}, and reads as
  // null here. The error below is a string because the page applied String(e).
  if ((*reply)["ok"] == true) return reply->value("value", Json());
  return lx::Error{(*reply)["error"].get<std::string>()};
}

bool wait_for_page(const WindowHandle& window, std::string_view url_prefix, std::chrono::milliseconds limit) {
  std::string prefix = Json(std::string(url_prefix)).dump();
  return eventually(
      [&] {
        // The prefix test keeps the previous document, which may already be complete, from passing
        // during a navigation.
        auto ready = run_js(window,
                            "return document.readyState === 'complete' && location.href.startsWith(" + prefix +
                                ") && !!window.__LX_SHELL__;",
                            1s);
        return ready.ok() && *ready == true;
      },
      limit);
}

bool show_page_at(const WindowHandle& window, const std::string& address) {
  // The address is captured by value because on_native can time out and return before the loop
  // gets to this lambda.
  auto started = on_native(window, [address](GtkWindow*, WebKitWebView* view) {
    webkit_web_view_load_html(view, "<!doctype html><html><body><p>page</p></body></html>", address.c_str());
    return true;
  });
  return started && wait_for_page(window, address);
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

// Empty means the main thread gave no answer, here and in the getters below. For those giving a
// bool, test the contained value: an optional holding false is itself true.
std::optional<InnerSize> inner_size(const WindowHandle& window) {
  return on_native(window, [](GtkWindow* w, WebKitWebView*) {
    InnerSize s;
    gtk_window_get_size(w, &s.width, &s.height);
    return s;
  });
}

std::optional<std::string> window_title(const WindowHandle& window) {
  return on_native(window, [](GtkWindow* w, WebKitWebView*) {
    const char* t = gtk_window_get_title(w);
    return std::string(t ? t : "");
  });
}

std::optional<bool> is_maximized(const WindowHandle& window) {
  return on_native(window, [](GtkWindow* w, WebKitWebView*) { return bool(gtk_window_is_maximized(w)); });
}

std::optional<bool> is_visible(const WindowHandle& window) {
  return on_native(window, [](GtkWindow* w, WebKitWebView*) { return bool(gtk_widget_get_visible(GTK_WIDGET(w))); });
}

std::optional<bool> is_active(const WindowHandle& window) {
  return on_native(window, [](GtkWindow* w, WebKitWebView*) { return bool(gtk_window_is_active(w)); });
}

}  // namespace webview_test
