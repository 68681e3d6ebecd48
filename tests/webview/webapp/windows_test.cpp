// Windows of the web-view layer in a real WebKitGTK under X: settings, init scripts, the asset
// scheme, lifetime, threads and exit codes.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <thread>

#include "harness/app_run.h"
#include "harness/http_server.h"

namespace webview_test {
namespace {

using lx::webapp::WindowConfig;
using lx::webapp::WindowEventKind;
using lx::webapp::WindowHandle;
using lx::webapp::WindowUrl;

WindowConfig asset_window(std::string label, std::string path = "index.html") {
  WindowConfig c;
  c.label = std::move(label);
  c.url = {WindowUrl::Kind::Asset, std::move(path)};
  c.title = "webapp test";
  c.inner_size = {640, 480};
  return c;
}

// Page scripts use `report` to hand values to the test and `done` to say they have finished.
// `echo` and `check` get their handlers from the tests that put one into h.commands.
const std::vector<std::string> kCommands = {"report", "done", "echo", "check"};

// Setup builds the window, the page's done() leads to on_done, and the last native callback ends
// the loop with exit(0). The results travel in locals of the test body, which outlive the loop, so
// they are checked only after h.run has returned.
TEST(Windows, OpenWithLabelTitleMaximizedAndMinimumSize) {
  Harness h;
  std::string built_twice;
  std::string title;
  int icon_width = 0;
  std::shared_ptr<int> managed;
  bool maximized = false;
  int width = 0, height = 0;
  h.setup = [&](AppHandle& app) -> lx::Status {
    auto c = asset_window("main");
    c.title = "Task League test";
    c.min_inner_size = lx::webapp::Size{480, 360};
    c.maximized = true;
    auto w = app.build_window(c);
    if (!w) return w.take_error();
    // The same config carries the same label, so this build has to fail. Its error text is kept
    // for the end, and setup still returns ok so that the run goes on with the first window.
    auto again = app.build_window(c);
    built_twice = again.ok() ? "built" : again.error();
    app.manage<int>(1);
    app.manage<int>(2);  // the first value of a type stays
    // The shared pointer is kept in the test body so that the value can be read after the run.
    // With 1 and then 2 handed to manage, it must still read 1.
    managed = app.state<int>();
    return lx::ok_status();
  };
  h.on_done = [&](AppHandle& app) {
    auto w = app.get_window("main");
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->label(), "main");
    EXPECT_EQ(app.windows().size(), 1u);
    // The nested callbacks can run after on_done has returned, so `app` is captured by copy, while
    // the locals of the test body are captured by reference.
    w->with_native([&, app](void* gw, void*) {
      auto* window = GTK_WINDOW(gw);
      title = gtk_window_get_title(window);
      GdkPixbuf* icon = gtk_window_get_icon(window);
      icon_width = icon ? gdk_pixbuf_get_width(icon) : 0;
      // The window manager answers state changes asynchronously, so each step waits for the one
      // before: maximized first, then unmaximized, and only then the resize. A resize sent while
      // the window is still maximized would say nothing about the minimum size.
      poll_until([window] { return gtk_window_is_maximized(window); }, [&, window, app](bool ok) {
        maximized = ok;
        gtk_window_unmaximize(window);
        poll_until([window] { return !gtk_window_is_maximized(window); }, [&, window, app](bool) {
          // Smaller than the minimum: the window stays at least 480 x 360.
          gtk_window_resize(window, 200, 150);
          // The condition never holds, so this is a plain wait until the limit of 400 runs out.
          // There is no single size to poll for, because the checks accept anything from 480 x 360
          // upwards.
          poll_until([] { return false; }, [&, window, app](bool) {
            gtk_window_get_size(window, &width, &height);
            (void)app.exit(0);
          }, 400);
        });
      });
    });
  };
  auto context = make_context({{"/index.html", page("await done();")}}, local_grants(kCommands));
  // Two by two pixels of 4 bytes each make 16 bytes. They are static, so the pointer given to the
  // context stays valid for the whole run.
  static const uint8_t kPixels[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0};
  context.default_window_icon = {kPixels, 2, 2};
  ASSERT_EQ(h.run(std::move(context)), 0);
  EXPECT_EQ(built_twice, "a window with label `main` already exists");
  EXPECT_EQ(icon_width, 2);
  ASSERT_TRUE(managed);
  EXPECT_EQ(*managed, 1);
  EXPECT_EQ(title, "Task League test");
  EXPECT_TRUE(maximized);
  // These are lower bounds because the window manager may leave the window larger than its
  // minimum. What must not come through is the 200 x 150 that was asked for.
  EXPECT_GE(width, 480);
  EXPECT_GE(height, 360);
}

// Both scripts push into one array on `window`, so the order of its entries is the order in which
// they ran. The first entry also records the moment it ran: the shell API is already an object,
// while the document is still loading and has no body.
TEST(Windows, InitScriptsRunInOrderAtDocumentStartInTheTopFrameOnly) {
  Harness h;
  h.setup = [&](AppHandle& app) -> lx::Status {
    auto c = asset_window("main");
    c.init_scripts = {
        "window.__order = (window.__order || []); window.__order.push({n: 'first', api: typeof "
        "window.__LX_SHELL__, start: document.readyState === 'loading' && document.body === null});",
        "window.__order.push({n: 'second'});",
    };
    auto w = app.build_window(c);
    return w ? lx::ok_status() : w.take_error();
  };
  // Waiting for the iframe's load event matters: before it, frames[0] may still be the initial
  // empty document, and "undefined" read there would prove nothing. The top page can read into the
  // frame because both come from the same asset origin.
  std::string script = R"JS(
    await waitFor(() => window.frameLoaded);
    await report('order', window.__order);
    await report('frame', {order: typeof frames[0].__order, api: typeof frames[0].__LX_SHELL__});
    await done();
  )JS";
  Pages pages = {
      {"/index.html", page(script, "<iframe src=\"frame.html\" onload=\"window.frameLoaded = true\"></iframe>")},
      {"/frame.html", "<!doctype html><p>frame</p>"},
  };
  ASSERT_EQ(h.run(make_context(pages, local_grants(kCommands))), 0);
  EXPECT_EQ(h.reports["order"], Json::parse(R"([{"n":"first","api":"object","start":true},{"n":"second"}])"));
  EXPECT_EQ(h.reports["frame"], Json::parse(R"({"order":"undefined","api":"undefined"})"));
}

TEST(Windows, EmbeddedPagesAreServedAndCountAsLocal) {
  Harness h;
  std::string url, title;
  bool local_first = false, local_after = true;
  h.setup = [&](AppHandle& app) -> lx::Status {
    auto w = app.build_window(asset_window("main"));
    return w ? lx::ok_status() : w.take_error();
  };
  // The handler resolves whoever calls it, so when the second page gets an error, it comes from
  // the grant check and not from a command that nobody handles.
  h.commands["echo"] = [](Invoke& call) {
    call.resolve("echoed");
    return true;
  };
  h.on_done = [&](AppHandle& app) {
    auto w = *app.get_window("main");
    url = w.url().value();
    // Taken while the embedded page is still showing; after the navigation below the same question
    // must give false.
    local_first = w.is_local_page();
    // A page from elsewhere is not local: its call is refused by the local-only grant.
    (void)w.navigate("data:text/html,<script>__LX_SHELL__.core.invoke('echo').then("
                     "v => document.title = 'ok:' + v, e => document.title = 'err:' + e)</script>");
    w.with_native([&, w, app](void*, void* v) {
      auto* view = WEBKIT_WEB_VIEW(v);
      // The data: page sets its title only once the promise settles, with "ok:" or "err:" in
      // front, so a title that is not empty means the call has been answered either way.
      poll_until([view] { const char* t = webkit_web_view_get_title(view); return t && *t; },
                 [&, view, w, app](bool) {
                   // The poll can also end without a title, and a std::string cannot be assigned
                   // from a null pointer, so that case is stored as an empty string.
                   title = webkit_web_view_get_title(view) ? webkit_web_view_get_title(view) : "";
                   local_after = w.is_local_page();
                   (void)app.exit(0);
                 });
    });
  };
  // fetch rejects on a network failure but resolves on an HTTP error status. The script therefore
  // reaches its reports only if the scheme answers the unknown path with a real 404 response.
  std::string script = R"JS(
    const missing = await fetch('missing.html');
    const data = await fetch('data.json');
    await report('fetch', {missing: missing.status, type: data.headers.get('content-type'), data: await data.json()});
    await report('echo', await invoke('echo'));
    await done();
  )JS";
  Pages pages = {{"/index.html", page(script)}, {"/data.json", R"({"served":true})"}};
  ASSERT_EQ(h.run(make_context(pages, local_grants(kCommands))), 0);
  EXPECT_EQ(url, "lumox-asset://localhost/index.html");
  EXPECT_TRUE(local_first);
  EXPECT_EQ(h.reports["fetch"], Json::parse(R"({"missing":404,"type":"application/json","data":{"served":true}})"));
  EXPECT_EQ(h.reports["echo"], "echoed");
  EXPECT_EQ(title, "err:Command echo not allowed by ACL");
  EXPECT_FALSE(local_after);
}

// Nothing calls app.exit here: closing the only window has to end the loop by itself, with code 0.
// The handle is kept outside setup so that it can be questioned after its window is gone.
TEST(Windows, UrlFailsOnceTheWindowIsGoneAndTheLastCloseEndsTheLoop) {
  Harness h;
  std::vector<WindowEventKind> events;
  std::optional<WindowHandle> window;
  h.setup = [&](AppHandle& app) -> lx::Status {
    auto w = app.build_window(asset_window("main"));
    if (!w) return w.take_error();
    window = *w;
    // Only the two closing events are kept. Others, such as resizes, would make the exact
    // comparison at the end depend on the window manager.
    w->on_event([&](const lx::webapp::WindowEvent& e) {
      if (e.kind == WindowEventKind::CloseRequested || e.kind == WindowEventKind::Destroyed) events.push_back(e.kind);
    });
    return lx::ok_status();
  };
  h.on_done = [&](AppHandle&) { EXPECT_TRUE(window->close().ok()); };
  ASSERT_EQ(h.run(make_context({{"/index.html", page("await done();")}}, local_grants(kCommands))), 0);
  EXPECT_FALSE(window->alive());
  // The handle outlives the window, so its calls must return errors instead of reaching for a web
  // view that is gone. The handle must still know its label, since the error text names it.
  auto url = window->url();
  ASSERT_FALSE(url.ok());
  EXPECT_EQ(url.error(), "the web view of window `main` no longer exists");
  EXPECT_FALSE(window->show().ok());
  EXPECT_EQ(events, (std::vector<WindowEventKind>{WindowEventKind::CloseRequested, WindowEventKind::Destroyed}));
}

// The worker is started in setup but holds back until the page has called done(), so url() has a
// committed address to return. The 3 it passes to exit must come back as the result of h.run.
TEST(Windows, OperationsWorkFromAnotherThreadAndExitGivesRunsCode) {
  Harness h;
  std::atomic<bool> loaded{false};
  std::thread worker;
  std::string seen_url, title, label_error;
  h.on_done = [&](AppHandle&) { loaded = true; };
  h.setup = [&](AppHandle& app) -> lx::Status {
    auto w = app.build_window(asset_window("w-1"));
    if (!w) return w.take_error();
    // `w` and `app` are copied because setup's own variables are gone by the time the worker gets
    // past its wait. Everything else refers to the test body, which joins the thread before it
    // reads the results.
    worker = std::thread([&, w = *w, app] {
      while (!loaded) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_FALSE(lx::webapp::on_main_thread());
      EXPECT_TRUE(w.set_title("set from a worker").ok());
      seen_url = w.url().value();
      auto other = app.build_window(asset_window("w-1"));
      label_error = other.ok() ? "built" : other.error();
      // GTK may be used only on the main thread, so the title is read inside with_native and not
      // directly from the worker.
      w.with_native([&](void* gw, void*) { title = gtk_window_get_title(GTK_WINDOW(gw)); });
      EXPECT_TRUE(app.exit(3).ok());
    });
    return lx::ok_status();
  };
  EXPECT_EQ(h.run(make_context({{"/index.html", page("await done();")}}, local_grants(kCommands))), 3);
  // The join puts the worker's writes to these strings before the checks below. Destroying a
  // std::thread that is still joinable would end the process.
  worker.join();
  EXPECT_EQ(seen_url, "lumox-asset://localhost/index.html");
  EXPECT_EQ(title, "set from a worker");
  EXPECT_EQ(label_error, "a window with label `w-1` already exists");
}

// The last handle on a closed window may be dropped on any thread; WebKit's objects of the
// window are still let go on the main thread.
TEST(Windows, AClosedWindowsWebObjectsAreFreedOnTheMainThread) {
  Harness h;
  std::atomic<bool> loaded{false};
  std::atomic<int> freed_on{0};  // 1: the main thread, 2: another one
  std::thread worker;
  h.on_done = [&](AppHandle&) { loaded = true; };
  h.setup = [&](AppHandle& app) -> lx::Status {
    // This window stays open while the other one closes. If the closed window were the last, the
    // loop would end with it, and the release could not be watched while the loop still runs.
    auto kept = app.build_window(asset_window("main"));
    if (!kept) return kept.take_error();
    auto w = app.build_window(asset_window("second"));
    if (!w) return w.take_error();
    // A weak reference does not keep the object alive. Its callback runs while the object is being
    // disposed of, on the thread that dropped the last reference, and that thread is what freed_on
    // records.
    w->with_native([&](void*, void* view) {
      g_object_weak_ref(
          G_OBJECT(webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view))),
          [](gpointer data, GObject*) { static_cast<std::atomic<int>*>(data)->store(lx::webapp::on_main_thread() ? 1 : 2); },
          &freed_on);
    });
    // The handle sits in an optional so that the worker can drop it at a chosen moment with
    // reset(). The lambda is mutable because captured copies are otherwise const.
    worker = std::thread([&, w = std::optional<WindowHandle>(*w), app]() mutable {
      while (!loaded) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_TRUE(w->close().ok());
      // Waits at most 500 x 10 ms = 5 s. The handle may be dropped only after the window is
      // reported gone, since a late drop from another thread is the case under test.
      for (int i = 0; i < 500 && w->alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_FALSE(w->alive());
      w.reset();
      // The release gets up to 5 s more while the loop is still running, before the exit is asked
      // for.
      for (int i = 0; i < 500 && !freed_on; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_TRUE(app.exit(0).ok());
    });
    return lx::ok_status();
  };
  EXPECT_EQ(h.run(make_context({{"/index.html", page("await done();")}}, local_grants(kCommands))), 0);
  worker.join();
  // A 0 here would mean the object was not freed at all, a 2 that it was freed on the worker.
  EXPECT_EQ(freed_on.load(), 1);
}

// A window whose first address comes later waits on an empty page; the address it is then
// given becomes its first page, with no way back to the empty one.
TEST(Windows, APendingWindowWaitsOnAnEmptyPageThatLeavesNoBackEntry) {
  Harness h;
  std::thread worker;
  std::string waiting_url;
  h.setup = [&](AppHandle& app) -> lx::Status {
    auto c = asset_window("main");
    c.url = {WindowUrl::Kind::Pending, "https://app.lumox.example"};
    auto w = app.build_window(c);
    if (!w) return w.take_error();
    worker = std::thread([&, w = *w] {
      // An error and an address not yet committed both read as an empty string here, so the loop
      // simply goes on waiting, for at most 200 x 10 ms = 2 s.
      auto current = [&w] { auto u = w.url(); return u.ok() ? u.value() : std::string(); };
      for (int i = 0; i < 200 && current() != "about:blank"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // Read once more after the loop, so that after a timeout the failed check shows the address
      // the window really had.
      waiting_url = current();
      EXPECT_TRUE(w.navigate("lumox-asset://localhost/index.html").ok());
    });
    return lx::ok_status();
  };
  std::string script = R"JS(
    await report('history', history.length);
    await done();
  )JS";
  ASSERT_EQ(h.run(make_context({{"/index.html", page(script)}}, local_grants(kCommands))), 0);
  worker.join();
  EXPECT_EQ(waiting_url, "about:blank");
  // history.length counts the current page too, so 1 means that the asset page is the only entry.
  // A 2 would mean that the empty page was still behind it.
  EXPECT_EQ(h.reports["history"], 1);
}

// The sign-out watch reads the address every few seconds: that must not need the main loop.
TEST(Windows, UrlAnswersAnotherThreadWhileTheMainThreadIsBusy) {
  Harness h;
  // The start value differs from the empty string expected at the end, so a match proves that the
  // reader thread really stored its answer.
  std::string seen = "unread";
  // join() blocks the main thread inside this hook. If url() needed the main loop to run, reader
  // and main thread would wait for each other and the test would hang.
  h.setup = [&](AppHandle& app) -> lx::Status {
    auto w = app.build_window(asset_window("main"));
    if (!w) return w.take_error();
    // The main thread waits here, in the setup hook, for the reader.
    std::thread([&seen, w = *w] {
      auto u = w.url();
      seen = u.ok() ? u.value() : u.error();
    }).join();
    return lx::ok_status();
  };
  ASSERT_EQ(h.run(make_context({{"/index.html", page("await done();")}}, local_grants(kCommands))), 0);
  EXPECT_EQ(seen, "");  // nothing committed yet
}

TEST(Windows, RemotePagesCanNeitherFrameNorOpenAssetPages) {
  TinyHttpServer server([](const std::string& path) {
    // The asset page posts its message only when it has a parent frame, so `framed` turns true
    // only if it really loaded in the iframe. After 800 ms the page writes its verdict into the
    // title for the native side to read.
    if (path == "/frame")
      return TinyHttpServer::Response{"", R"(<!doctype html><body><script>
        let framed = false;
        addEventListener('message', e => { if (e.data === 'asset-loaded') framed = true; });
        const f = document.createElement('iframe');
        f.src = 'lumox-asset://localhost/child.html';
        document.body.appendChild(f);
        setTimeout(() => { document.title = framed ? 'framed' : 'not-framed'; }, 800);
      </script></body>)"};
    // Other paths, here /open, get a page that tries to navigate itself away. If that works, this
    // document and its timer are replaced and the title becomes "asset-child"; if it is refused,
    // the timer still fires and sets "stayed".
    return TinyHttpServer::Response{"", R"(<!doctype html><script>
        location.href = 'lumox-asset://localhost/child.html';
        setTimeout(() => { document.title = 'stayed'; }, 800);
      </script>)"};
  });
  Harness h;
  std::string framed, opened, url_after;
  h.setup = [&](AppHandle& app) -> lx::Status {
    WindowConfig c;
    c.label = "main";
    c.url = {WindowUrl::Kind::External, server.url("/frame")};
    auto w = app.build_window(c);
    if (!w) return w.take_error();
    w->with_native([&, w = *w, app](void*, void* v) {
      auto* view = WEBKIT_WEB_VIEW(v);
      auto title = [view] { const char* t = webkit_web_view_get_title(view); return std::string(t ? t : ""); };
      // Both outcomes end the poll, so a wrong one is compared at once instead of running into the
      // time limit. The condition captures by copy because it is still polled after the enclosing
      // callback has returned.
      poll_until([=] { return title() == "framed" || title() == "not-framed"; }, [&, title, w, app](bool) {
        framed = title();
        (void)w.navigate(server.url("/open"));
        // The title left by the first page is neither of these two, so the poll cannot stop on it
        // before the second page has decided.
        poll_until([=] { return title() == "stayed" || title() == "asset-child"; }, [&, title, w, app](bool) {
          opened = title();
          url_after = w.url().value();
          (void)app.exit(0);
        });
      });
    });
    return lx::ok_status();
  };
  std::string child = "<!doctype html><script>document.title = 'asset-child';"
                      "if (parent !== window) parent.postMessage('asset-loaded', '*');</script>";
  ASSERT_EQ(h.run(make_context({{"/child.html", child}}, local_grants(kCommands))), 0);
  EXPECT_EQ(framed, "not-framed");
  EXPECT_EQ(opened, "stayed");
  EXPECT_EQ(url_after, server.url("/open"));
}

TEST(Windows, ResizeEventsAndEventsToOneWindow) {
  Harness h;
  int resized = 0, ready = 0;
  std::thread worker;
  h.commands["check"] = [&](Invoke& call) {
    call.resolve(nullptr);
    // Each page calls `check` after its listener is in place. The first call only counts and the
    // second starts the worker, so no event is sent before both pages are listening.
    if (++ready < 2) return true;
    // `call` is only a reference parameter, while the worker goes on after the handler has
    // returned, so it gets its own copy of the app handle.
    AppHandle app = call.app();
    worker = std::thread([&, app] {
      auto main = *app.get_window("main");
      EXPECT_TRUE(main.set_inner_size({520, 410}).ok());
      EXPECT_TRUE(app.emit_to("w-2", "hello", 7).ok());
      // A label without a window must be reported as an error and not quietly dropped.
      EXPECT_FALSE(app.emit_to("nobody", "hello", 7).ok());
    });
    return true;
  };
  h.setup = [&](AppHandle& app) -> lx::Status {
    auto a = app.build_window(asset_window("main", "a.html"));
    if (!a) return a.take_error();
    a->on_event([&](const lx::webapp::WindowEvent& e) { resized += e.kind == WindowEventKind::Resized; });
    auto b = app.build_window(asset_window("w-2", "b.html"));
    return b ? lx::ok_status() : b.take_error();
  };
  // Each page reports what reached it; b ends the run once its event came and a had time to see one.
  auto listener = [](const std::string& name) {
    // The name is spliced into the script as a quoted literal, so both pages run the same code and
    // only the copy for "b" ever calls done().
    return page("await shell.event.listen('hello', async (e) => { await report('" + name + "', e.payload);"
                " if ('" + name + "' === 'b') { await new Promise(r => setTimeout(r, 300)); await done(); } });"
                " await invoke('check');");
  };
  int resized_at_end = 0;
  h.on_done = [&](AppHandle& app) {
    // The resize may be answered later than the event, so the exit waits for the first Resized.
    // The count is copied before the exit, which keeps resizes during shutdown out of it.
    poll_until([&] { return resized > 0; }, [&, app](bool) {
      resized_at_end = resized;
      (void)app.exit(0);
    });
  };
  ASSERT_EQ(h.run(make_context({{"/a.html", listener("a")}, {"/b.html", listener("b")}}, local_grants(kCommands))), 0);
  worker.join();
  EXPECT_EQ(h.reports["b"], 7);
  EXPECT_EQ(h.reports.count("a"), 0u);
  EXPECT_GT(resized_at_end, 0);
}

// The error returned by setup must come back in three ways: run gives -1, run_error holds the text
// behind "Failed to setup app: ", and standard error stays free of that message, which leaves the
// printing to the caller.
TEST(Windows, FailedSetupEndsRunWithItsError) {
  Harness h;
  bool window_made = false;
  h.setup = [&](AppHandle& app) -> lx::Status {
    window_made = !app.windows().empty();
    return lx::Error{"no window today"};
  };
  testing::internal::CaptureStderr();
  // No pages are needed, because setup fails without building a window that could ask for one.
  int code = h.run(make_context({}, local_grants(kCommands)));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, -1);
  EXPECT_FALSE(window_made);
  EXPECT_EQ(h.run_error, "Failed to setup app: no window today");
  EXPECT_EQ(err.find("Failed to setup app"), std::string::npos) << "the layer prints nothing: " << err;
}

}  // namespace
}  // namespace webview_test
