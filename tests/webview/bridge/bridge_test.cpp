// The page bridge and the launcher guard, injected as the shell injects them, in a real web view.
// The page API object is a stand-in that records calls and answers `tts_available` as told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/bridge_script.h"
#include "harness/web_view.h"

namespace {

using webview_test::Json;
using webview_test::TestWebView;

constexpr const char* kPanel = "https://app.lumox.example/app/task-league?standalone=1&sv=1.0.0.2";
constexpr const char* kLauncher = "https://app.lumox.example/";

// Runs before the bridge: the stand-in page API and small helpers for the test bodies.
constexpr const char* kStandInApi = R"js(
(function () {
  var t = window.__test = { calls: [], available: true, pending: [], posts: [], unhandled: 0, errors: 0 };
  window.addEventListener("unhandledrejection", function () { t.unhandled++; });
  window.addEventListener("error", function () { t.errors++; });
  window.__LX_SHELL__ = { core: { invoke: function (cmd, args) {
    t.calls.push({ cmd: cmd, args: JSON.stringify(args) });
    if (cmd !== "tts_available") return Promise.reject("refused in tests");
    switch (t.available) {
      case "pending": return new Promise(function (resolve) { t.pending.push(resolve); });
      case "reject": return Promise.reject("Command tts_available not allowed by ACL");
      case "throw": throw new Error("invoke failed");
      case "no promise": return undefined;
      default: return Promise.resolve(t.available);
    }
  } } };
  t.send = function (data, origin, source) {
    window.dispatchEvent(new MessageEvent("message", { data: data, origin: origin, source: source }));
  };
  t.settle = function () {
    return new Promise(function (r) { setTimeout(r, 0); }).then(function () {
      return new Promise(function (r) { setTimeout(r, 0); });
    });
  };
  t.record = function (win, name) {
    win.postMessage = function (message, targetOrigin) {
      t.posts.push({ to: name, data: JSON.stringify(message), origin: targetOrigin });
    };
  };
  t.commands = function (cmd) {
    return t.calls.filter(function (c) { return c.cmd === cmd; }).map(function (c) { return c.args; });
  };
})();
)js";

std::string init_script(const std::string& panel_url) {
  return "window.__LX_PANEL_URL=" + Json(panel_url).dump() + ";\n" + std::string(lumox::bridge_script);
}

std::string clock_at(long long now_ms) {
  return "Date.now = function () { return " + std::to_string(now_ms) + "; };";
}

constexpr const char* kNoSessionStorage = R"js(
Object.defineProperty(window, "sessionStorage", {
  configurable: true,
  get: function () { throw new DOMException("storage is off", "SecurityError"); }
});
)js";

constexpr const char* kPage = "<!doctype html><html><body><p>page</p></body></html>";

class BridgeTest : public ::testing::Test {
 protected:
  // A fresh document at `address` with the stand-in API, then the shell's init script.
  void open(const std::string& address, const std::vector<std::string>& before = {}) {
    std::vector<std::string> scripts = before;
    scripts.push_back(kStandInApi);
    scripts.push_back(init_script(kPanel));
    web_.set_scripts(scripts);
    ASSERT_TRUE(web_.load_html(kPage, address)) << address;
  }

  Json run(const std::string& body) {
    std::string error;
    auto value = web_.run(body, &error);
    EXPECT_TRUE(value.has_value()) << error << "\n" << body;
    return value.value_or(Json());
  }

  TestWebView web_;
};

Json pong_to(const std::string& to, const std::string& origin) {
  return Json::array({{{"to", to}, {"data", "{\"type\":\"lumox.tts.pong\"}"}, {"origin", origin}}});
}

TEST_F(BridgeTest, MarksThePageAndAnswersPingsFromTrustedOriginsOnly) {
  open(kPanel);
  struct Case {
    const char* origin;
    bool trusted;
  };
  const Case cases[] = {
      {"https://app.lumox.example", true},  // the document's own origin
      {"https://lumox.example", true},
      {"http://lumox.example:8080", true},
      {"https://deep.sub.host.lumox.example", true},
      {"https://evillumox.example", false},
      {"https://lumox.example.evil.test", false},
      {"http://localhost:3000", true},
      {"https://localhost", true},
      {"http://127.0.0.1:9", true},
      {"https://127.0.0.2", false},
      {"https://example.com", false},
      {"null", false},  // opaque, while the document is not
      {"", false},
      {"not a url", false},
  };
  Json origins = Json::array();
  for (const Case& c : cases) origins.push_back(c.origin);
  Json got = run("const t = __test; t.record(window, 'top'); const out = [];"
                 "for (const origin of " + origins.dump() + ") {"
                 "  t.posts = []; t.send({ type: 'lumox.tts.ping' }, origin, window); await t.settle();"
                 "  out.push(t.posts); }"
                 "return { out, probes: t.commands('tts_available').length, desktop: window.__LUMOX_DESKTOP__,"
                 "         installed: window.__LUMOX_DESKTOP_BRIDGE_INSTALLED__, errors: t.errors };");
  ASSERT_EQ(got["out"].size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    Json want = cases[i].trusted ? pong_to("top", cases[i].origin) : Json::array();
    EXPECT_EQ(got["out"][i], want) << "origin " << cases[i].origin;
  }
  EXPECT_EQ(got["probes"], 1) << "the availability question is asked once per document";
  EXPECT_EQ(got["desktop"], true);
  EXPECT_EQ(got["installed"], true);
  EXPECT_EQ(got["errors"], 0);
}

TEST_F(BridgeTest, PongGoesToTheSenderOrToTheBridgesOwnWindow) {
  open(kPanel);
  Json got = run(
      "const t = __test; const frame = document.createElement('iframe'); document.body.appendChild(frame);"
      "t.record(window, 'top'); t.record(frame.contentWindow, 'frame');"
      "t.send({ type: 'lumox.tts.ping' }, 'https://lumox.example', frame.contentWindow); await t.settle();"
      "const fromFrame = t.posts; t.posts = [];"
      "t.send({ type: 'lumox.tts.ping' }, 'https://lumox.example', null); await t.settle();"
      "return [fromFrame, t.posts];");
  EXPECT_EQ(got[0], pong_to("frame", "https://lumox.example"));
  EXPECT_EQ(got[1], pong_to("top", "https://lumox.example"));
}

TEST_F(BridgeTest, PongReallyArrivesAtTheSameOriginSender) {
  open(kPanel);
  Json got = run(
      "const t = __test; const seen = [];"
      "window.addEventListener('message', e => seen.push({ data: JSON.stringify(e.data), origin: e.origin }));"
      "window.postMessage({ type: 'lumox.tts.ping' }, '*');"
      "for (let i = 0; i < 50 && seen.length < 2; i++) await t.settle();"
      "return seen;");
  ASSERT_EQ(got.size(), 2u) << got.dump();
  EXPECT_EQ(got[1]["data"], "{\"type\":\"lumox.tts.pong\"}");
  EXPECT_EQ(got[1]["origin"], "https://app.lumox.example");
}

TEST_F(BridgeTest, OpaqueOriginIsTrustedOnlyInAnOpaqueDocument) {
  open("");  // no base address: about:blank, whose origin is opaque
  Json got = run(
      "const t = __test; const seen = [];"
      "window.addEventListener('message', e => { if (e.data && e.data.type === 'lumox.tts.pong') seen.push(e.origin); });"
      "t.send({ type: 'lumox.tts.ping' }, 'null', window);"
      "for (let i = 0; i < 50 && seen.length < 1; i++) await t.settle();"
      "t.record(window, 'top'); t.send({ type: 'lumox.tts.ping' }, 'null', window); await t.settle();"
      "return { origin: location.origin, delivered: seen.length, posts: t.posts };");
  EXPECT_EQ(got["origin"], "null");
  EXPECT_EQ(got["delivered"], 1) << "the pong is really posted";
  EXPECT_EQ(got["posts"], pong_to("top", "*"));
}

TEST_F(BridgeTest, SpeakMessagesBecomeSpeakCalls) {
  open(kPanel);
  struct Case {
    std::string message;  // a script expression
    std::string want;     // the arguments of tts_speak; empty: no call
  };
  const std::string cut_then_trimmed = R"({"text":")" + std::string(399, 'a') + R"(","lang":"fa-IR","rate":1})";
  const Case cases[] = {
      {"{ type: 'lumox.tts.speak', text: 'hello' }", R"({"text":"hello","lang":"fa-IR","rate":1})"},
      {"{ type: 'lumox.tts.speak', text: '  hi there \\n\\u2028' }", R"({"text":"hi there","lang":"fa-IR","rate":1})"},
      {"{ type: 'lumox.tts.speak', text: 'x', lang: '' }", R"({"text":"x","lang":"","rate":1})"},
      {"{ type: 'lumox.tts.speak', text: 'x', lang: 'en-US' }", R"({"text":"x","lang":"en-US","rate":1})"},
      {"{ type: 'lumox.tts.speak', text: 'x', lang: 5 }", R"({"text":"x","lang":"fa-IR","rate":1})"},
      {"{ type: 'lumox.tts.speak', text: 'x', rate: 2 }", R"({"text":"x","lang":"fa-IR","rate":2})"},
      {"{ type: 'lumox.tts.speak', text: 'x', rate: 0.5 }", R"({"text":"x","lang":"fa-IR","rate":0.5})"},
      {"{ type: 'lumox.tts.speak', text: 'x', rate: 0 }", R"({"text":"x","lang":"fa-IR","rate":1})"},
      {"{ type: 'lumox.tts.speak', text: 'x', rate: 2.5 }", R"({"text":"x","lang":"fa-IR","rate":1})"},
      {"{ type: 'lumox.tts.speak', text: 'x', rate: -1 }", R"({"text":"x","lang":"fa-IR","rate":1})"},
      {"{ type: 'lumox.tts.speak', text: 'x', rate: '1.5' }", R"({"text":"x","lang":"fa-IR","rate":1})"},
      {"{ type: 'lumox.tts.speak', text: 'x', rate: NaN }", R"({"text":"x","lang":"fa-IR","rate":1})"},
      {"{ type: 'lumox.tts.speak', text: ' ' + 'a'.repeat(400) }", cut_then_trimmed},
      {"{ type: 'lumox.tts.speak', text: ' \\n\\t\\u00a0 ' }", ""},
      {"{ type: 'lumox.tts.speak', text: 5 }", ""},
      {"{ type: 'lumox.tts.speak' }", ""},
      {"{ type: 'lumox.tts.other', text: 'x' }", ""},
      {"{ type: 'LUMOX.tts.speak', text: 'x' }", ""},
      {"'lumox.tts.speak'", ""},
      {"null", ""},
  };
  std::string list = "[";
  for (const Case& c : cases) list += c.message + ",";
  list += "]";
  Json got = run("const t = __test; t.send({ type: 'lumox.tts.ping' }, location.origin, window); await t.settle();"
                 "const out = [];"
                 "for (const message of " + list + ") {"
                 "  t.calls = []; t.send(message, 'https://lumox.example', window); await t.settle();"
                 "  out.push(t.commands('tts_speak')); }"
                 "return { out, unhandled: t.unhandled };");
  ASSERT_EQ(got["out"].size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    Json want = Json::array();
    if (!cases[i].want.empty()) want.push_back(cases[i].want);
    EXPECT_EQ(got["out"][i], want) << cases[i].message;
  }
  EXPECT_EQ(got["unhandled"], 0) << "a refused tts_speak must not surface in the page";
}

TEST_F(BridgeTest, LongTextIsCutBeforeItIsTrimmed) {
  open(kPanel);
  Json got = run("const t = __test; t.send({ type: 'lumox.tts.ping' }, location.origin, window); await t.settle();"
                 "t.calls = [];"
                 "t.send({ type: 'lumox.tts.speak', text: 'a'.repeat(399) + ' tail' }, location.origin, window);"
                 "t.send({ type: 'lumox.tts.speak', text: '\\u{1F600}'.repeat(300) }, location.origin, window);"
                 "await t.settle();"
                 "return t.commands('tts_speak').map(a => JSON.parse(a).text.length);");
  EXPECT_EQ(got, Json::array({399, 400}));
}

TEST_F(BridgeTest, StopIsSentOnlyOnceSpeechIsKnownToWork) {
  open(kPanel);
  Json got = run("const t = __test;"
                 "t.send({ type: 'lumox.tts.stop' }, location.origin, window); await t.settle();"
                 "const before = t.calls.length;"
                 "t.send({ type: 'lumox.tts.ping' }, location.origin, window); await t.settle();"
                 "t.send({ type: 'lumox.tts.stop' }, location.origin, window); await t.settle();"
                 "return { before, stops: t.commands('tts_stop'), unhandled: t.unhandled };");
  EXPECT_EQ(got["before"], 0) << "a stop never starts a probe";
  EXPECT_EQ(got["stops"], Json::array({"{}"}));
  EXPECT_EQ(got["unhandled"], 0);
}

TEST_F(BridgeTest, MessagesWhileTheFirstAnswerIsPendingAreDropped) {
  open(kPanel);
  Json got = run(
      "const t = __test; t.available = 'pending'; t.record(window, 'top');"
      "t.send({ type: 'lumox.tts.ping' }, location.origin, window);"
      "t.send({ type: 'lumox.tts.speak', text: 'too early' }, location.origin, window);"
      "t.send({ type: 'lumox.tts.ping' }, location.origin, window);"
      "t.send({ type: 'lumox.tts.stop' }, location.origin, window);"
      "await t.settle();"
      "const pendingCalls = t.calls.map(c => c.cmd); const pendingPosts = t.posts.length;"
      "t.pending.forEach(resolve => resolve(true)); await t.settle();"
      "const answeredPosts = t.posts.length;"
      "t.send({ type: 'lumox.tts.speak', text: 'in time' }, location.origin, window); await t.settle();"
      "return { pendingCalls, pendingPosts, answeredPosts, speaks: t.commands('tts_speak'),"
      "         probes: t.commands('tts_available').length };");
  EXPECT_EQ(got["pendingCalls"], Json::array({"tts_available"}));
  EXPECT_EQ(got["pendingPosts"], 0);
  EXPECT_EQ(got["answeredPosts"], 1) << "only the first ping is answered";
  EXPECT_EQ(got["speaks"], Json::array({R"({"text":"in time","lang":"fa-IR","rate":1})"}));
  EXPECT_EQ(got["probes"], 1);
}

TEST_F(BridgeTest, UnavailableSpeechStaysUnavailableForTheDocument) {
  struct Case {
    const char* setup;
    int probes;
  };
  const Case cases[] = {
      {"t.available = false;", 1},
      {"t.available = 'reject';", 1},
      {"t.available = 'throw';", 1},
      {"t.available = 'no promise';", 1},
      {"delete window.__LX_SHELL__;", 0},
      {"window.__LX_SHELL__ = { core: {} };", 0},
  };
  for (const Case& c : cases) {
    open(kPanel);
    Json got = run(std::string("const t = __test; ") + c.setup +
                   "t.record(window, 'top');"
                   "for (const type of ['ping', 'speak', 'stop', 'ping']) {"
                   "  t.send({ type: 'lumox.tts.' + type, text: 'x' }, location.origin, window); await t.settle(); }"
                   "return { posts: t.posts, calls: t.calls.map(c => c.cmd), unhandled: t.unhandled, errors: t.errors };");
    EXPECT_EQ(got["posts"], Json::array()) << c.setup;
    EXPECT_EQ(got["calls"], Json(std::vector<std::string>(c.probes, "tts_available"))) << c.setup;
    EXPECT_EQ(got["unhandled"], 0) << c.setup;
    EXPECT_EQ(got["errors"], 0) << c.setup;
  }
}

TEST_F(BridgeTest, InjectedTwiceListensOnceAndGuardsOnce) {
  web_.set_scripts({kStandInApi, init_script(kPanel), init_script(kPanel)});
  ASSERT_TRUE(web_.load_html(kPage, kPanel));
  Json got = run("const t = __test; t.record(window, 'top');"
                 "t.send({ type: 'lumox.tts.ping' }, location.origin, window); await t.settle();"
                 "t.send({ type: 'lumox.tts.ping' }, location.origin, window); await t.settle();"
                 "return { posts: t.posts.length, probes: t.commands('tts_available').length };");
  EXPECT_EQ(got["posts"], 2);
  EXPECT_EQ(got["probes"], 1);

  ASSERT_TRUE(web_.load_html(kPage, kLauncher));
  EXPECT_EQ(web_.navigations, (std::vector<std::string>{kPanel}));
  EXPECT_EQ(run("return JSON.parse(sessionStorage.getItem('lumox.scope.bounce')).n;"), 1);
}

TEST_F(BridgeTest, ScopeTargetDecidesWhereAWindowGoesBack) {
  open(kPanel);
  const std::string panel = kPanel;
  const std::string o = "https://app.lumox.example";
  struct Case {
    std::string start, here, referrer;
    bool bounces;
  };
  const std::vector<Case> cases = {
      // Launcher entry pages of the panel's origin.
      {panel, o + "/", "", true},
      {panel, o, "", true},
      {panel, o + "/index.html", "", true},
      {panel, o + "/index.htm", "", true},
      {panel, o + "/home", "", true},
      {panel, o + "/?x=1#ticket", "", true},  // fragments play no part
      {panel, o + "/Home", "", false},
      {panel, o + "/home/", "", false},
      {panel, o + "/index.php", "", false},
      // A member named in KEEP_PARAMS keeps the page, whatever its value.
      {panel, o + "/?auth=1", "", false},
      {panel, o + "/?next=%2Fapp%2Fx", "", false},
      {panel, o + "/?redirect=", "", false},
      {panel, o + "/?a=1&share", "", false},
      {panel, o + "/?lumox_sso=1", "", false},
      {panel, o + "/?signin=1", "", false},
      {panel, o + "/?login=1", "", false},
      {panel, o + "/index.html?ticket=abc", "", false},
      {panel, o + "/?Ticket=abc", "", true},  // names are compared exactly
      // The own panel and a look-alike of it.
      {panel, o + "/app/task-league", o + "/", false},
      {panel, o + "/app/task-league/board?x=1", o + "/", false},
      {panel, o + "/app/task-leaguex", o + "/", true},
      {panel, o + "/app/task-leaguex", "", false},
      // Another panel: only straight from a launcher page of the same origin.
      {panel, o + "/app/other", o + "/", true},
      {panel, o + "/app/other", o + "/home?ticket=1", true},  // the referrer's query is not consulted
      {panel, o + "/app/other", "", false},
      {panel, o + "/app/other", o + "/app/third", false},
      {panel, o + "/app/other", "https://accounts.lumox.example/", false},
      {panel, o + "/app/other", "not a url", false},
      {panel, o + "/app/other?next=1", o + "/", false},
      // Another origin never bounces.
      {panel, "https://accounts.lumox.example/", "", false},
      {panel, "https://app.lumox.example:8443/", "", false},
      {panel, "http://app.lumox.example/", "", false},
      // Start addresses that disable the guard.
      {o + "/app/browser", o + "/", "", false},
      {o + "/app/browser/tab?x=1", o + "/", "", false},
      {o + "/start/task-league", o + "/", "", false},
      {o + "/app/", o + "/", "", false},
      {o + "/app//x", o + "/", "", false},
      {o + "/", o + "/", "", false},
      {"not a url", o + "/", "", false},
      {panel, "not a url", "", false},
  };
  Json table = Json::array();
  for (const Case& c : cases) table.push_back({c.start, c.here, c.referrer});
  Json got = run("return " + table.dump() + ".map(c => window.__lxScopeTarget(c[0], c[1], c[2]));");
  ASSERT_EQ(got.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    std::string want;
    if (c.bounces) want = c.start;
    EXPECT_EQ(got[i], want) << "start " << c.start << " here " << c.here << " referrer " << c.referrer;
  }
  // The target is the serialised start address.
  EXPECT_EQ(run("return __lxScopeTarget('https://APP.lumox.example:443/app/p', 'https://app.lumox.example/', '');"),
            "https://app.lumox.example/app/p");
  EXPECT_EQ(run("return __lxScopeTarget({ toString() { throw new Error('x'); } }, '', '');"), "");
}

TEST_F(BridgeTest, OwnPanelAndMissingPanelAddressNeverBounce) {
  open(kPanel);
  EXPECT_TRUE(web_.navigations.empty());
  for (const char* line : {"", "window.__LX_PANEL_URL = '';", "window.__LX_PANEL_URL = 5;"}) {
    web_.set_scripts({kStandInApi, line + std::string(lumox::bridge_script)});
    ASSERT_TRUE(web_.load_html(kPage, kLauncher));
    EXPECT_TRUE(web_.navigations.empty()) << line;
    EXPECT_EQ(run("return typeof window.__lxScopeTarget;"), "function");
  }
}

TEST_F(BridgeTest, BounceLimitIsThreeWithinFifteenSeconds) {
  const long long t0 = 1'700'000'000'000;
  struct Step {
    long long at;
    bool bounces;
    const char* record;  // what sessionStorage holds afterwards
  };
  const Step steps[] = {
      {t0, true, R"({"n":1,"t":1700000000000})"},
      {t0 + 5'000, true, R"({"n":2,"t":1700000005000})"},
      {t0 + 10'000, true, R"({"n":3,"t":1700000010000})"},
      {t0 + 24'999, false, R"({"n":3,"t":1700000010000})"},  // a refused bounce writes nothing
      {t0 + 25'000, true, R"({"n":1,"t":1700000025000})"},   // after a quiet 15 s
      {t0 + 26'000, true, R"({"n":2,"t":1700000026000})"},
  };
  for (const Step& s : steps) {
    web_.navigations.clear();
    open(kLauncher, {clock_at(s.at)});
    std::vector<std::string> want;
    if (s.bounces) want.push_back(kPanel);
    EXPECT_EQ(web_.navigations, want) << "at +" << (s.at - t0);
    EXPECT_EQ(run("return sessionStorage.getItem('lumox.scope.bounce');"), s.record) << "at +" << (s.at - t0);
  }
}

TEST_F(BridgeTest, UnreadableBounceRecordFallsBackToTheAddressCounter) {
  const long long t0 = 1'700'000'000'000;
  struct Case {
    const char* stored;
    const char* want;  // the navigation, or nullptr
  };
  const Case cases[] = {
      {"not json", "https://app.lumox.example/app/task-league?standalone=1&sv=1.0.0.2&lxb=1"},
      {R"({"n":"3","t":1700000000000})", kPanel},  // not numbers: counts as zero
      {R"({"n":2.9,"t":1699999990000})", kPanel},
      {R"({"n":3.5,"t":1699999990000})", nullptr},
      {R"({"n":1e12,"t":1699999990000})", nullptr},
      {R"({"n":9,"t":1699999985000})", kPanel},  // 15 s old
  };
  for (const Case& c : cases) {
    open(kPanel, {clock_at(t0)});
    run("sessionStorage.setItem('lumox.scope.bounce', " + Json(c.stored).dump() + ");");
    web_.navigations.clear();
    open(kLauncher, {clock_at(t0)});
    std::vector<std::string> want;
    if (c.want) want.push_back(c.want);
    EXPECT_EQ(web_.navigations, want) << c.stored;
  }
}

TEST_F(BridgeTest, WithoutSessionStorageTheAddressCountsBounces) {
  struct Case {
    std::string here;
    const char* want;
  };
  const std::string o = "https://app.lumox.example";
  const Case cases[] = {
      {o + "/", "https://app.lumox.example/app/task-league?standalone=1&sv=1.0.0.2&lxb=1"},
      {o + "/?lxb=1", "https://app.lumox.example/app/task-league?standalone=1&sv=1.0.0.2&lxb=2"},
      {o + "/home?x=1&lxb=1", "https://app.lumox.example/app/task-league?standalone=1&sv=1.0.0.2&lxb=2"},
      {o + "/?lxb=", "https://app.lumox.example/app/task-league?standalone=1&sv=1.0.0.2&lxb=1"},
      {o + "/?lxb=2", nullptr},
      {o + "/?lxb=17", nullptr},
      {o + "/?lxb=99999999999", nullptr},
  };
  for (const Case& c : cases) {
    web_.navigations.clear();
    open(c.here, {kNoSessionStorage});
    std::vector<std::string> want;
    if (c.want) want.push_back(c.want);
    EXPECT_EQ(web_.navigations, want) << c.here;
    EXPECT_EQ(run("return __test.errors;"), 0) << c.here;
  }
  // A panel address that already carries lxb gets it replaced, not repeated.
  web_.navigations.clear();
  web_.set_scripts({kNoSessionStorage, kStandInApi, init_script(std::string(kPanel) + "&lxb=9")});
  ASSERT_TRUE(web_.load_html(kPage, o + "/?lxb=1"));
  EXPECT_EQ(web_.navigations,
            (std::vector<std::string>{"https://app.lumox.example/app/task-league?standalone=1&sv=1.0.0.2&lxb=2"}));
}

}  // namespace
