// Top-level loads that the network failed are loaded again, in real web views against a local
// server that drops connections: through a window of the layer, on its schedule, when the network
// monitor reports the network back, and never after another navigation; never a form that was
// sent, and an address that goes once is replaced by another instead.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "harness/app_run.h"
#include "harness/http_server.h"
#include "webapp/load_retry.h"

namespace webview_test {
namespace {

using Clock = std::chrono::steady_clock;
using lx::webapp::detail::RetrySchedule;
using std::chrono::milliseconds;

// How long a wait for loads may take before it counts as failed: the first one starts the web
// and network processes, which a loaded machine makes slow. The waits end as soon as they hold.
constexpr int kLoadLimitMs = 30000;

// A server whose path `failing` drops its first `drops` requests, and which records when each
// request of each path came.
struct DroppingServer {
  DroppingServer(std::string failing, int drops, std::string body = "<p>here</p>")
      : failing_(std::move(failing)), drops_(drops), body_(std::move(body)),
        server([this](const std::string& path) { return respond(path); }) {}

  std::vector<Clock::time_point> times(const std::string& path) {
    std::lock_guard lock(m_);
    std::vector<Clock::time_point> out;
    for (auto& [p, t] : seen_)
      if (p == path) out.push_back(t);
    return out;
  }
  size_t count(const std::string& path) { return times(path).size(); }

 private:
  TinyHttpServer::Response respond(const std::string& path) {
    std::lock_guard lock(m_);
    seen_.emplace_back(path, Clock::now());
    if (path == failing_ && drops_ != 0) {
      if (drops_ > 0) --drops_;
      return {"", "", true};
    }
    return {"", body_};
  }
  std::mutex m_;
  std::vector<std::pair<std::string, Clock::time_point>> seen_;
  std::string failing_;
  int drops_;  // -1: every request
  std::string body_;

 public:
  TinyHttpServer server;
};

// A network monitor whose state the test sets; registered above GLib's own, so that
// g_network_monitor_get_default() gives it.
struct TestMonitor {
  GObject parent;
  gboolean available;
};
struct TestMonitorClass {
  GObjectClass parent_class;
};
enum { kPropAvailable = 1, kPropMetered, kPropConnectivity };

void test_monitor_iface_init(GNetworkMonitorInterface*) {}
gboolean test_monitor_initable_init(GInitable*, GCancellable*, GError**) { return TRUE; }
void test_monitor_initable_iface_init(GInitableIface* iface) { iface->init = test_monitor_initable_init; }
G_DEFINE_TYPE_WITH_CODE(TestMonitor, test_monitor, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_INITABLE, test_monitor_initable_iface_init)
                        G_IMPLEMENT_INTERFACE(G_TYPE_NETWORK_MONITOR, test_monitor_iface_init))
#define TEST_MONITOR(o) (G_TYPE_CHECK_INSTANCE_CAST((o), test_monitor_get_type(), TestMonitor))

void test_monitor_get_property(GObject* o, guint id, GValue* value, GParamSpec*) {
  auto* m = TEST_MONITOR(o);
  if (id == kPropAvailable) g_value_set_boolean(value, m->available);
  else if (id == kPropMetered) g_value_set_boolean(value, FALSE);
  else g_value_set_enum(value, m->available ? G_NETWORK_CONNECTIVITY_FULL : G_NETWORK_CONNECTIVITY_LOCAL);
}
void test_monitor_init(TestMonitor* m) { m->available = TRUE; }
void test_monitor_class_init(TestMonitorClass* c) {
  G_OBJECT_CLASS(c)->get_property = test_monitor_get_property;
  g_object_class_override_property(G_OBJECT_CLASS(c), kPropAvailable, "network-available");
  g_object_class_override_property(G_OBJECT_CLASS(c), kPropMetered, "network-metered");
  g_object_class_override_property(G_OBJECT_CLASS(c), kPropConnectivity, "connectivity");
}

void set_network_available(TestMonitor* m, bool available) {
  m->available = available;
  g_object_notify(G_OBJECT(m), "network-available");
  g_signal_emit_by_name(m, "network-changed", gboolean(available));
}

// Before anything asks for the default monitor.
void register_test_monitor() {
  g_io_extension_point_register(G_NETWORK_MONITOR_EXTENSION_POINT_NAME);
  g_io_extension_point_implement(G_NETWORK_MONITOR_EXTENSION_POINT_NAME, test_monitor_get_type(), "lx-test", 1000);
}

// A bare web view with the retry attached, outside any application of the layer.
struct RetryView {
  explicit RetryView(RetrySchedule schedule) {
    gtk_init(nullptr, nullptr);
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    lx::webapp::detail::attach_load_retry(view, schedule);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
  }
  ~RetryView() { gtk_widget_destroy(window); }
  GtkWidget* window;
  WebKitWebView* view;
};

// Runs the main loop until pred holds or limit_ms passes; gives whether it held.
bool spin_until(const std::function<bool()>& pred, int limit_ms) {
  auto deadline = Clock::now() + milliseconds(limit_ms);
  while (!pred() && Clock::now() < deadline) g_main_context_iteration(nullptr, FALSE), g_usleep(2000);
  return pred();
}
void spin_for(int ms) { spin_until([] { return false; }, ms); }

// The view's top-level navigations in the order it decided them (a retry is one, WebKit's error
// page is none), by address.
struct Navigations {
  explicit Navigations(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  }
  size_t count(const std::string& uri, size_t from = 0) const {
    return size_t(std::count(uris.begin() + long(std::min(from, uris.size())), uris.end(), uri));
  }
  std::vector<std::string> uris;

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      static_cast<Navigations*>(data)->uris.emplace_back(
          webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    }
    return FALSE;
  }
};

bool view_finished_loading(WebKitWebView* view) { return !webkit_web_view_is_loading(view); }

TEST(LoadRetry, ScheduleDoublesFromTheFirstWaitUpToTheLongest) {
  struct Case {
    RetrySchedule schedule;
    unsigned attempt;
    long want_ms;
  };
  const Case kCases[] = {
      {{}, 0, 2000},  {{}, 1, 4000},   {{}, 3, 16000}, {{}, 4, 30000}, {{}, 5, 30000},
      {{}, 60, 30000}, {{milliseconds(100), milliseconds(250)}, 2, 250},
  };
  for (auto& c : kCases)
    EXPECT_EQ(c.schedule.delay(c.attempt).count(), c.want_ms) << "attempt " << c.attempt;
}

TEST(LoadRetry, NetworkErrorsAreTheUnreachableAndTheDropped) {
  struct Case {
    GQuark domain;
    int code;
    bool network;
  };
  const Case kCases[] = {
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, true},
      {G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT, true},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, true},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, true},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, true},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, false},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, false},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, false},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, false},
      {G_TLS_ERROR, G_TLS_ERROR_NOT_TLS, true},  // reset in the middle of the handshake
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, false},
      {G_TLS_ERROR, G_TLS_ERROR_CERTIFICATE_REQUIRED, false},
      {G_IO_ERROR, G_IO_ERROR_NOT_FOUND, false},
  };
  for (auto& c : kCases) {
    GError* e = g_error_new_literal(c.domain, c.code, "x");
    EXPECT_EQ(lx::webapp::detail::is_network_error(e), c.network) << g_quark_to_string(c.domain) << " " << c.code;
    g_error_free(e);
  }
}

// The layer's own windows carry the retry with its real schedule: a page whose first request is
// dropped is reached without anything else happening.
TEST(LoadRetry, AWindowReachesItsPageAfterTheFirstLoadFailed) {
  DroppingServer remote("/panel", 1, "<title>reached</title><p>here</p>");
  Harness h;
  h.watchdog_seconds = 45;  // beyond the wait below
  bool reached = false;
  h.setup = [&](AppHandle& app) -> lx::Status {
    lx::webapp::WindowConfig c;
    c.label = "main";
    c.url = {lx::webapp::WindowUrl::Kind::External, remote.server.url("/panel")};
    auto w = app.build_window(c);
    if (!w) return w.take_error();
    w->with_native([&, app](void*, void* native_view) {
      auto* view = WEBKIT_WEB_VIEW(native_view);
      poll_until([view] { return g_strcmp0(webkit_web_view_get_title(view), "reached") == 0; },
                 [&, app](bool ok) {
                   reached = ok;
                   (void)app.exit(0);
                 }, kLoadLimitMs);
    });
    return lx::ok_status();
  };
  ASSERT_EQ(h.run(make_context({}, local_grants({}))), 0);
  EXPECT_TRUE(reached) << "the page was never reached";
  EXPECT_EQ(remote.count("/panel"), 2u);
}

// An address that goes once (it carries a one-time key) reaches its server once: when its load
// fails, the window loads the other address instead, be it the window's first address or one
// loaded later into a window that opened on an empty page. One application run per test.
void expect_replaced_once_failed(bool first_address) {
  DroppingServer remote("/once", -1, "<title>instead</title><p>here</p>");
  const std::string once = remote.server.url("/once"), instead = remote.server.url("/instead");
  Harness h;
  h.watchdog_seconds = 45;
  bool reached = false;
  h.setup = [&](AppHandle& app) -> lx::Status {
    lx::webapp::WindowConfig c;
    c.label = "main";
    if (first_address) {
      c.url = {lx::webapp::WindowUrl::Kind::External, once};
      c.instead_if_first_fails = instead;
    } else {
      c.url = {lx::webapp::WindowUrl::Kind::Pending, remote.server.url("")};
    }
    auto w = app.build_window(c);
    if (!w) return w.take_error();
    if (!first_address) {
      if (auto loaded = w->navigate_once(once, instead); !loaded) return loaded;
    }
    w->with_native([&, app](void*, void* native_view) {
      auto* view = WEBKIT_WEB_VIEW(native_view);
      // Then 2.5 s more, beyond the first retry's wait: a retry of the address that goes once
      // would have come by then.
      poll_until([&, view] { return g_strcmp0(webkit_web_view_get_title(view), "instead") == 0; },
                 [&, app](bool ok) {
                   reached = ok;
                   poll_until([] { return false; }, [app](bool) { (void)app.exit(0); }, 2500);
                 }, kLoadLimitMs);
    });
    return lx::ok_status();
  };
  ASSERT_EQ(h.run(make_context({}, local_grants({}))), 0);
  const char* which = first_address ? "first address" : "loaded later";
  EXPECT_TRUE(reached) << which << ": the address instead was never reached";
  EXPECT_EQ(remote.count("/once"), 1u) << which;
  EXPECT_EQ(remote.count("/instead"), 1u) << which;
}

TEST(LoadRetry, AFirstAddressThatGoesOnceIsReplacedWhenItFails) { expect_replaced_once_failed(true); }
TEST(LoadRetry, AnAddressLoadedOnceIsReplacedWhenItFails) { expect_replaced_once_failed(false); }

TEST(LoadRetry, WaitsDoubleBetweenFailuresAndStopAtSuccess) {
  DroppingServer remote("/p", 3);
  RetryView v({milliseconds(150), milliseconds(400)});
  webkit_web_view_load_uri(v.view, remote.server.url("/p").c_str());
  ASSERT_TRUE(spin_until([&] { return remote.count("/p") == 4 && view_finished_loading(v.view); }, kLoadLimitMs))
      << remote.count("/p") << " requests";
  spin_for(1200);  // several of the longest waits: no retry after the success
  auto t = remote.times("/p");
  ASSERT_EQ(t.size(), 4u);
  // Lower bounds only, less a little for the clock; the upper side is the machine's.
  const long kWant[] = {150, 300, 400};
  for (int i = 0; i < 3; ++i)
    EXPECT_GE(std::chrono::duration_cast<milliseconds>(t[i + 1] - t[i]).count(), kWant[i] - 20) << "gap " << i;
  EXPECT_STREQ(webkit_web_view_get_uri(v.view), remote.server.url("/p").c_str());
}

TEST(LoadRetry, AnotherNavigationEndsTheRetries) {
  DroppingServer remote("/gone", -1);
  RetryView v({milliseconds(300), milliseconds(300)});
  Navigations navigations(v.view);
  const std::string gone = remote.server.url("/gone"), other = remote.server.url("/other");
  webkit_web_view_load_uri(v.view, gone.c_str());
  // A navigation between a failure and its error page loses to the error page: wait for it.
  ASSERT_TRUE(
      spin_until([&] { return remote.count("/gone") >= 2 && view_finished_loading(v.view); }, kLoadLimitMs));
  spin_for(50);
  // A retry may have started meanwhile on a slow machine; the navigation ends that one too.
  const size_t decided_before = navigations.uris.size();
  webkit_web_view_load_uri(v.view, other.c_str());
  ASSERT_TRUE(
      spin_until([&] { return remote.count("/other") == 1 && view_finished_loading(v.view); }, kLoadLimitMs));
  spin_for(1000);  // several of the retry waits
  // Counted at the view: a request the navigation cancelled may reach the server late.
  EXPECT_EQ(navigations.count(gone, decided_before), 0u) << "retried after another navigation";
  EXPECT_LE(remote.count("/gone"), navigations.count(gone)) << "requests beyond the view's navigations";
}

// A form sent by POST whose connection dropped is sent neither again nor as a GET of its address:
// the server gets it once, and what it did with it is not known.
TEST(LoadRetry, AFailedFormPostIsNotSentAgain) {
  std::mutex m;
  std::vector<std::string> submits;  // method and path of each request to /submit
  TinyHttpServer server([&](const std::string& method, const std::string& path) -> TinyHttpServer::Response {
    if (path == "/form")
      return {"", "<form method=post action=/submit><input name=order value=7></form>"
                  "<script>document.forms[0].submit()</script>"};
    std::lock_guard lock(m);
    submits.push_back(method + " " + path);
    return {"", "<p>sent</p>", submits.size() == 1};
  });
  auto sent = [&] {
    std::lock_guard lock(m);
    return submits;
  };
  RetryView v({milliseconds(150), milliseconds(150)});
  webkit_web_view_load_uri(v.view, server.url("/form").c_str());
  ASSERT_TRUE(spin_until([&] { return !sent().empty() && view_finished_loading(v.view); }, kLoadLimitMs));
  spin_for(1200);  // several of the retry waits
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /submit"});
}

// With waits far longer than the test, only the network monitor can bring the retry.
TEST(LoadRetry, TheNetworkComingBackRetriesAtOnce) {
  register_test_monitor();
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  ASSERT_TRUE(G_TYPE_CHECK_INSTANCE_TYPE(monitor, test_monitor_get_type())) << G_OBJECT_TYPE_NAME(monitor);
  set_network_available(TEST_MONITOR(monitor), false);

  DroppingServer remote("/p", 1);
  RetryView v({std::chrono::hours(1), std::chrono::hours(1)});
  webkit_web_view_load_uri(v.view, remote.server.url("/p").c_str());
  ASSERT_TRUE(spin_until([&] { return remote.count("/p") == 1 && view_finished_loading(v.view); }, kLoadLimitMs));
  spin_for(300);
  EXPECT_EQ(remote.count("/p"), 1u);

  set_network_available(TEST_MONITOR(monitor), true);
  EXPECT_TRUE(spin_until([&] { return remote.count("/p") == 2 && view_finished_loading(v.view); }, kLoadLimitMs))
      << "no retry when the network came back";
}

}  // namespace
}  // namespace webview_test
