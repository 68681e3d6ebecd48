// Page calls through the page API in a real web view: replies, rejections, raw bytes, the
// invoke key, the calling page, and events to pages.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <thread>

#include "harness/app_run.h"

namespace webview_test {
namespace {

using lx::webapp::WindowConfig;
using lx::webapp::WindowUrl;

// Builds the window that the tests here load their page into. Its label matters beyond this
// helper, since later code looks it up with get_window("main"). A build failure is handed back as
// the setup's status rather than asserted here.
lx::Status open_main(AppHandle& app, std::string path = "index.html") {
  WindowConfig c;
  c.label = "main";
  c.url = {WindowUrl::Kind::Asset, std::move(path)};
  auto w = app.build_window(c);
  return w ? lx::ok_status() : w.take_error();
}

// The names the page is granted, which is not the same as the names that have a handler. "nothing"
// is granted but has no handler in any test, so it gets past the grant check and fails later with
// "not found". A name left out, such as "ECHO", is refused at the grant check.
const std::vector<std::string> kCommands = {"report", "done",  "echo",          "fail",    "later",
                                            "bytes",  "where", "plugin:tray|new", "emit_ping", "nothing", "go"};

TEST(PageCalls, ResolveWithJsonAndRejectWithThePlainText) {
  Harness h;
  h.setup = [](AppHandle& app) { return open_main(app); };
  h.commands["echo"] = [](Invoke& call) {
    // The body is JSON even when the page passes no arguments: invoke('echo') comes back as an
    // empty object, which the noargs report checks.
    call.resolve(*call.body.json());
    return true;
  };
  h.commands["fail"] = [](Invoke& call) {
    call.reject("it failed: plainly");
    return true;
  };
  // A task command: answered later from a worker thread.
  h.commands["later"] = [](Invoke& call) {
    // The call moves into the task, so the task owns the only means of answering. The lambda is
    // mutable because a captured value is const otherwise. Returning true below says the command
    // was taken, though the reply comes later.
    call.app().runtime().spawn([call = std::move(call)]() mutable {
      call.resolve(Json{{"on_main", lx::webapp::on_main_thread()}});
    });
    return true;
  };
  // The rejection helper turns a refused call into a value that can be reported, noting whether
  // the page received a plain string or an Error. Without it the first rejection would end the
  // script before done() is called.
  std::string script = R"JS(
    const rejection = async (p) => { try { await p; return 'resolved'; }
                                     catch (e) { return {type: typeof e, error: e instanceof Error, text: e}; } };
    await report('echo', await invoke('echo', {a: 1, s: 'x', list: [true, null, 2.5], nested: {k: 'v'}}));
    await report('noargs', await invoke('echo'));
    await report('fail', await rejection(invoke('fail')));
    await report('later', await invoke('later'));
    await report('unhandled', await rejection(invoke('nothing')));
    await report('unlisted', await rejection(invoke('ECHO')));
    await report('core', await rejection(invoke('plugin:tray|new')));
    await done();
  )JS";
  ASSERT_EQ(h.run(make_context({{"/index.html", page(script)}}, local_grants(kCommands))), 0);
  EXPECT_EQ(h.reports["echo"], Json::parse(R"({"a":1,"s":"x","list":[true,null,2.5],"nested":{"k":"v"}})"));
  EXPECT_EQ(h.reports["noargs"], Json::object());
  EXPECT_EQ(h.reports["fail"], Json::parse(R"({"type":"string","error":false,"text":"it failed: plainly"})"));
  EXPECT_EQ(h.reports["later"], Json::parse(R"({"on_main":false})"));
  // Three different refusals follow: a granted name without a handler, a name that differs from a
  // granted one only in case, and a plugin command whose plugin does not exist. The last names
  // just "tray", the part between "plugin:" and the bar.
  EXPECT_EQ(h.reports["unhandled"]["text"], "Command nothing not found");
  EXPECT_EQ(h.reports["unlisted"]["text"], "Command ECHO not allowed by ACL");
  EXPECT_EQ(h.reports["core"]["text"], "plugin tray not found");
  EXPECT_EQ(h.calls.count("ECHO"), 0u);
}

TEST(PageCalls, RawBytesReachTheHandlerAsBytes) {
  Harness h;
  std::vector<std::vector<uint8_t>> received;
  h.setup = [](AppHandle& app) { return open_main(app); };
  h.commands["bytes"] = [&](Invoke& call) {
    // Arguments that arrived as JSON are rejected, so the test cannot pass on an array of numbers
    // that merely looks like the same data.
    if (!call.body.is_bytes()) {
      call.reject("not bytes");
      return true;
    }
    // Copied out because the checks run after the application has ended, long after this call is
    // gone.
    received.push_back(*call.body.bytes());
    call.resolve(call.body.bytes()->size());
    return true;
  };
  // The second call sends a view of two bytes over a buffer of four, and the third a bare
  // ArrayBuffer. The view must arrive as its own range, 8 and 7, not as the whole buffer behind
  // it.
  std::string script = R"JS(
    const whole = new Uint8Array([0, 1, 2, 254, 255]);
    const part = new Uint8Array([9, 8, 7, 6]).subarray(1, 3);
    await report('sizes', [await invoke('bytes', whole), await invoke('bytes', part),
                           await invoke('bytes', new Uint8Array([5, 6]).buffer)]);
    await done();
  )JS";
  ASSERT_EQ(h.run(make_context({{"/index.html", page(script)}}, local_grants(kCommands))), 0);
  EXPECT_EQ(h.reports["sizes"], Json::parse("[5,2,2]"));
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0], (std::vector<uint8_t>{0, 1, 2, 254, 255}));
  EXPECT_EQ(received[1], (std::vector<uint8_t>{8, 7}));
  EXPECT_EQ(received[2], (std::vector<uint8_t>{5, 6}));
}

TEST(PageCalls, MessagesWithoutTheWindowsKeyAreRefusedAndNeverDispatched) {
  Harness h;
  h.setup = [](AppHandle& app) { return open_main(app); };
  // Answers with a text that no refusal contains, so a message that slipped through would show up
  // in the reports as well as in the call count.
  h.commands["echo"] = [](Invoke& call) {
    call.resolve("dispatched");
    return true;
  };
  // The raw channel is reachable from any frame; only the top frame's page API knows the key.
  std::string frame = R"(<!doctype html><script>
    const ch = window.webkit.messageHandlers.__lx_ipc;
    ch.postMessage({cmd: 'echo', args: '{}'}).then(r => parent.postMessage({frame: JSON.parse(r)}, '*'));
  </script>)";
  // The message listener is in place before the frame is added, so the frame's answer cannot be
  // missed. The raw channel replies with JSON text, hence the parse in raw().
  std::string script = R"JS(
    const ch = window.webkit.messageHandlers.__lx_ipc;
    const fromFrame = new Promise(r => addEventListener('message', e => r(e.data.frame)));
    const frame = document.createElement('iframe');
    frame.src = 'frame.html';
    document.body.appendChild(frame);
    const raw = async (m) => JSON.parse(await ch.postMessage(m));
    await report('raw', [await raw({cmd: 'echo', args: '{}'}),
                         await raw('0'.repeat(32) + 'j"echo"{}'),
                         await raw('echo'),
                         await fromFrame]);
    await report('shell', typeof window.__LX_SHELL__.core.invoke);
    await report('swapped', (() => { try { window.__LX_SHELL__ = null; } catch (e) {} return typeof window.__LX_SHELL__; })());
    await done();
  )JS";
  Pages pages = {{"/index.html", page(script)}, {"/frame.html", frame}};
  ASSERT_EQ(h.run(make_context(pages, local_grants(kCommands))), 0);
  Json refused = Json::parse(R"({"ok":false,"error":"Command echo not allowed by ACL"})");
  // The bare string 'echo' yields no command name at all, so the error has an empty name between
  // its two spaces. The other three messages are refused under the name echo.
  Json no_command = Json::parse(R"({"ok":false,"error":"Command  not allowed by ACL"})");
  EXPECT_EQ(h.reports["raw"], Json::array({refused, refused, no_command, refused}));
  EXPECT_EQ(h.calls.count("echo"), 0u);
  EXPECT_EQ(h.reports["swapped"], "object");
}

// The object lives in the top frame only; a same-origin frame calls through its parent's, and
// the call is the top-level page's.
TEST(PageCalls, FramesHaveNoObjectOfTheirOwnAndReachTheTopFramesThroughParent) {
  Harness h;
  h.setup = [](AppHandle& app) { return open_main(app); };
  h.commands["echo"] = [](Invoke& call) {
    call.resolve("dispatched");
    return true;
  };
  // Both outcomes become a string before posting, so a rejection would appear in the report
  // instead of leaving the page waiting for a message.
  std::string frame = R"(<!doctype html><script>
    parent.__LX_SHELL__.core.invoke('echo', {}).then(r => r, e => 'rejected: ' + e)
      .then(r => parent.postMessage({own: typeof window.__LX_SHELL__, through_parent: r}, '*'));
  </script>)";
  std::string script = R"JS(
    const fromFrame = new Promise(r => addEventListener('message', e => r(e.data)));
    const frame = document.createElement('iframe');
    frame.src = 'frame.html';
    document.body.appendChild(frame);
    await report('frame', await fromFrame);
    await done();
  )JS";
  Pages pages = {{"/index.html", page(script)}, {"/frame.html", frame}};
  ASSERT_EQ(h.run(make_context(pages, local_grants(kCommands))), 0);
  EXPECT_EQ(h.reports["frame"], Json::parse(R"({"own":"undefined","through_parent":"dispatched"})"));
}

TEST(PageCalls, ADroppedCallStillSettlesAndALateReplyToAClosedWindowIsHarmless) {
  Harness h;
  // Atomic because the worker sets it while the main loop polls it.
  std::atomic<bool> late_sent{false};
  h.setup = [](AppHandle& app) -> lx::Status {
    auto s = open_main(app);
    if (!s.ok()) return s;
    WindowConfig other;
    // This second window stays open when "main" is closed, so the application still has a window
    // while the late reply is on its way.
    other.label = "w-2";
    other.url = {WindowUrl::Kind::Asset, "idle.html"};
    auto w = app.build_window(other);
    return w ? lx::ok_status() : w.take_error();
  };
  h.commands["drop"] = [](Invoke&) { return true; };  // takes the call and never answers
  h.commands["later"] = [&](Invoke& call) {
    call.app().runtime().spawn([&, call = std::move(call)]() mutable {
      // Long enough for the page to call done() and for its window to close before the reply is
      // sent.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      call.resolve("too late");
      late_sent = true;
    });
    return true;
  };
  h.on_done = [&](AppHandle& app) {
    (void)app.get_window("main")->close();
    // Exit waits for the reply to be sent, then 200 ms more through a condition that never holds,
    // so that whatever the reply queued for the closed window can still run.
    poll_until([&] { return late_sent.load(); }, [app](bool) {
      poll_until([] { return false; }, [app](bool) { (void)app.exit(0); }, 200);
    });
  };
  // 'later' is deliberately not awaited: its reply is meant to come after the window has closed,
  // so waiting for it would keep done() from being reached.
  std::string script = R"JS(
    await report('dropped', await invoke('drop').then(() => 'resolved', e => e));
    invoke('later');
    await done();
  )JS";
  Pages pages = {{"/index.html", page(script)}, {"/idle.html", "<!doctype html>"}};
  // Uses its own grants because "drop" is not in kCommands.
  ASSERT_EQ(h.run(make_context(pages, local_grants({"report", "done", "drop", "later"}))), 0);
  EXPECT_EQ(h.reports["dropped"], "command drop ended without a reply");
  EXPECT_TRUE(late_sent);
}

// A listening socket that never answers: a navigation to it stays pending.
struct SilentServer {
  int fd = -1;
  int port = 0;
  SilentServer() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    // The port is left at zero, so the system picks a free one and getsockname reads it back. If
    // any step fails, port stays 0, which the test checks first.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Nothing ever calls accept, but the kernel completes connections within the backlog, so a
    // client connects and then waits for a response that does not come.
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 8) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
  }
  ~SilentServer() { close(fd); }
};

TEST(PageCalls, TheCallingPageIsTheDocumentShownNotAPendingNavigation) {
  SilentServer silent;
  ASSERT_NE(silent.port, 0);
  Harness h;
  std::string active_uri;
  WebKitWebView* view = nullptr;
  h.setup = [&](AppHandle& app) -> lx::Status {
    auto s = open_main(app);
    app.get_window("main")->with_native([&](void*, void* v) { view = WEBKIT_WEB_VIEW(v); });
    return s;
  };
  h.commands["go"] = [&](Invoke& call) {
    (void)call.window.navigate("http://127.0.0.1:" + std::to_string(silent.port) + "/pending");
    // Replies while the navigation is still pending, so the old page keeps running and can ask
    // again.
    call.resolve(nullptr);
    return true;
  };
  h.commands["where"] = [&](Invoke& call) {
    // Each call overwrites the last, so after the run this holds WebKit's address from the second
    // 'where', made during the pending navigation.
    active_uri = view && webkit_web_view_get_uri(view) ? webkit_web_view_get_uri(view) : "";
    call.resolve(call.window.url().value());
    return true;
  };
  // pushState changes the document's address without a load, so the expected URL is one that was
  // never fetched. The 300 ms wait lets WebKit take up the navigation before the second question.
  std::string script = R"JS(
    history.pushState({}, '', '/moved.html#here');
    await report('after-push', await invoke('where'));
    await invoke('go');
    await new Promise(r => setTimeout(r, 300));
    await report('during-navigation', await invoke('where'));
    await done();
  )JS";
  ASSERT_EQ(h.run(make_context({{"/index.html", page(script)}}, local_grants(kCommands))), 0);
  EXPECT_EQ(h.reports["after-push"], "lumox-asset://localhost/moved.html#here");
  // WebKit already names the pending target; the old document, still running, keeps its own URL.
  EXPECT_EQ(active_uri, "http://127.0.0.1:" + std::to_string(silent.port) + "/pending");
  EXPECT_EQ(h.reports["during-navigation"], "lumox-asset://localhost/moved.html#here");
}

TEST(PageEvents, EmitReachesListenersAndUnlistenStopsThem) {
  Harness h;
  std::vector<Json> in_process;
  int n = 0;
  h.setup = [&](AppHandle& app) -> lx::Status {
    uint64_t id = app.listen("ping", [&](const Json& p) { in_process.push_back(p); });
    app.listen("unused", [](const Json&) {});
    (void)id;
    return open_main(app);
  };
  h.commands["emit_ping"] = [&](Invoke& call) {
    // From a worker, to show emit is callable anywhere.
    std::thread([app = call.app(), k = ++n] { EXPECT_TRUE(app.emit("ping", Json{{"n", k}, {"s", "\u2028"}}).ok()); })
        .join();
    // Sent after the worker was joined, so emit has returned before the page's await ends.
    // Delivery to the listeners may still lag, which is why the page waits on the array lengths.
    call.resolve(nullptr);
    return true;
  };
  // The second listener is the witness: once it has two events, the second ping has reached the
  // page, and first still holding one shows that unlisten worked.
  std::string script = R"JS(
    const first = [], second = [];
    const unlisten = await shell.event.listen('ping', e => first.push(e));
    await shell.event.listen('ping', e => second.push(e));
    await invoke('emit_ping');
    await waitFor(() => first.length === 1 && second.length === 1);
    unlisten();
    await invoke('emit_ping');
    await waitFor(() => second.length === 2);
    await report('first', first);
    await report('second', second);
    await done();
  )JS";
  ASSERT_EQ(h.run(make_context({{"/index.html", page(script)}}, local_grants(kCommands))), 0);
  // U+2028 counts as a line terminator in JavaScript, so it checks that the payload reaches the
  // page intact.
  EXPECT_EQ(h.reports["first"], Json::parse(R"([{"event":"ping","payload":{"n":1,"s":"\u2028"}}])"));
  EXPECT_EQ(h.reports["second"], Json::parse(R"([{"event":"ping","payload":{"n":1,"s":"\u2028"}},
                                                 {"event":"ping","payload":{"n":2,"s":"\u2028"}}])"));
  // The listener inside the application gets both pings, as the page's unlisten removes only the
  // page's own listener.
  EXPECT_EQ(in_process.size(), 2u);
}

}  // namespace
}  // namespace webview_test
