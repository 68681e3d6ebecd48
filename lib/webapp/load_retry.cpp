// Retrying top-level loads that failed for want of a network (see load_retry.h).
//
// WebKit shows its error page for a failed load as a load of its own, with the failing URI as its
// address but without a navigation decision. So a navigation decision tells another navigation
// from the error page, and a commit after our own retry's decision is the retry's success.
//
// Only a load that is safe to send again is retried: the decision of its navigation says how it
// was asked for (method, form submission), and the failure is matched to it by address.
#include "webapp/load_retry.h"

#include <gio/gio.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "gobj/handles.h"

namespace lx::webapp::detail {

std::chrono::milliseconds RetrySchedule::delay(unsigned attempt) const {
  auto wait = first;
  for (unsigned i = 0; i < attempt && wait < longest; ++i) wait *= 2;
  return std::min(wait, longest);
}

namespace {

struct NetworkCode {
  GQuark domain;
  int code;
};

// The failures that a later attempt can get past: no route, no answer, a refused or dropped
// connection, a name that could not be looked up.
bool in_network_table(const GError* e) {
  const NetworkCode kCodes[] = {
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED},
      {G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND},
      {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED},
      {G_IO_ERROR, G_IO_ERROR_NOT_CONNECTED},
      {G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT},
      {G_IO_ERROR, G_IO_ERROR_PROXY_FAILED},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE},
      {G_TLS_ERROR, G_TLS_ERROR_EOF},
      // The connection reset or closed before the handshake was done; a certificate the
      // handshake judged has codes of its own.
      {G_TLS_ERROR, G_TLS_ERROR_NOT_TLS},
  };
  return std::any_of(std::begin(kCodes), std::end(kCodes),
                     [e](const NetworkCode& c) { return e->domain == c.domain && e->code == c.code; });
}

// A GET that is no form submission asks the server for nothing but the page: sending it again
// is safe. A POST, or a form sent once more (a reload or history step onto a form's result), is
// not. A request without a method is not HTTP and repeats nothing.
bool safe_to_repeat(WebKitNavigationAction* action) {
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return false;
    default:
      break;
  }
  const char* method = webkit_uri_request_get_http_method(webkit_navigation_action_get_request(action));
  return !method || g_ascii_strcasecmp(method, "GET") == 0;
}

class LoadRetry {
 public:
  LoadRetry(WebKitWebView* view, RetrySchedule schedule) : view_(view), schedule_(schedule) {
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "destroy", G_CALLBACK(on_view_destroyed), this);
  }
  ~LoadRetry() { stop_for_good(); }
  LoadRetry(const LoadRetry&) = delete;
  LoadRetry& operator=(const LoadRetry&) = delete;

  void load_once(const std::string& uri, const std::string& instead) {
    if (phase_ == Phase::Gone) return;
    become_idle();
    once_ = Once{uri, instead, false};
    webkit_web_view_load_uri(view_, uri.c_str());
  }

 private:
  enum class Phase { Idle, Waiting, Retrying, Gone };

  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error, gpointer data) {
    auto& self = *static_cast<LoadRetry*>(data);
    // The other address replaces the error page of a load that must not be repeated.
    if (self.load_instead(uri ? uri : "", error)) return TRUE;
    self.load_failed(uri ? uri : "", error);
    return FALSE;  // WebKit's own handler shows the error page
  }
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& self = *static_cast<LoadRetry*>(data);
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // The load that goes once got an answer: it has nothing left to stand in for.
    if (self.once_ && self.once_->decided) self.once_.reset();
    // Our retry got an answer: whatever it shows now is the server's.
    if (self.phase_ == Phase::Retrying && self.own_navigation_seen_) self.become_idle();
  }
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      static_cast<LoadRetry*>(data)->navigation_decided(action);
    }
    return FALSE;  // deciding is for others
  }
  static void on_view_destroyed(GtkWidget*, gpointer data) { static_cast<LoadRetry*>(data)->stop_for_good(); }
  static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
    static_cast<LoadRetry*>(data)->network_changed(available);
  }
  static gboolean on_timer(gpointer data) {
    auto& self = *static_cast<LoadRetry*>(data);
    self.timer_ = 0;
    self.retry_now();
    return G_SOURCE_REMOVE;
  }

  void load_failed(const std::string& uri, const GError* error) {
    if (phase_ == Phase::Gone) return;
    // A cancelled load was stopped by the page or replaced by a later navigation, which has been
    // decided (and has ended any retry) already; the cancelled error page of a failure is one too.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
      return;
    if (uri.empty() || !is_network_error(error) || !decided_safe_to_repeat(uri)) {
      become_idle();
      return;
    }
    unsigned attempt = phase_ == Phase::Retrying && uri == uri_ ? attempt_ + 1 : 0;
    become_idle();
    uri_ = uri;
    attempt_ = attempt;
    phase_ = Phase::Waiting;
    watch_network();
    timer_ = g_timeout_add(guint(schedule_.delay(attempt).count()), on_timer, this);
  }

  // A failed load that goes once is not shown as failed: the other address is loaded in its place,
  // from where the page can go on, and that load is retried as any other. A cancelled one was
  // replaced by a later navigation, which has been decided already.
  bool load_instead(const std::string& uri, const GError* error) {
    if (phase_ == Phase::Gone || !once_ || uri != once_->uri) return false;
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      once_.reset();
      return false;
    }
    std::string instead = std::move(once_->instead);
    once_.reset();
    become_idle();
    webkit_web_view_load_uri(view_, instead.c_str());
    return true;
  }

  // By the latest decision for this address: a load WebKit has not decided is not repeated.
  bool decided_safe_to_repeat(const std::string& uri) const {
    auto it = std::find_if(decided_.rbegin(), decided_.rend(), [&](const Decided& d) { return d.uri == uri; });
    return it != decided_.rend() && it->safe_to_repeat;
  }

  void navigation_decided(WebKitNavigationAction* action) {
    const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Frames decide their navigations here too, so a few are kept to find the top level's by
    // its address.
    decided_.push_back({target ? target : "", safe_to_repeat(action)});
    if (decided_.size() > kDecisionsKept) decided_.pop_front();
    // A navigation that replaces the load that goes once cancels it, which ends it there.
    if (once_ && target && once_->uri == target) once_->decided = true;
    if (phase_ == Phase::Idle || phase_ == Phase::Gone || webkit_navigation_action_is_redirect(action)) return;
    if (phase_ == Phase::Retrying && !own_navigation_seen_ && target && uri_ == target) {
      own_navigation_seen_ = true;
      return;
    }
    become_idle();  // another navigation: it is the page's now
  }

  void network_changed(bool available) {
    bool came_back = available && !network_available_;
    network_available_ = available;
    if (came_back && phase_ == Phase::Waiting) retry_now();
  }

  void retry_now() {
    if (phase_ != Phase::Waiting) return;
    if (timer_) g_source_remove(timer_);
    timer_ = 0;
    phase_ = Phase::Retrying;
    own_navigation_seen_ = false;
    webkit_web_view_load_uri(view_, uri_.c_str());
  }

  // The monitor is asked for only once a load has failed, so that a start with the network up
  // pays nothing for it.
  void watch_network() {
    if (monitor_) return;
    monitor_ = gobj::ref_object(g_network_monitor_get_default());
    network_available_ = g_network_monitor_get_network_available(monitor_.get());
    monitor_handler_ = g_signal_connect(monitor_.get(), "network-changed", G_CALLBACK(on_network_changed), this);
  }

  void become_idle() {
    if (phase_ == Phase::Gone) return;
    if (timer_) g_source_remove(timer_);
    timer_ = 0;
    phase_ = Phase::Idle;
    own_navigation_seen_ = false;
  }

  void stop_for_good() {
    become_idle();
    phase_ = Phase::Gone;
    once_.reset();
    if (monitor_ && monitor_handler_) g_signal_handler_disconnect(monitor_.get(), monitor_handler_);
    monitor_handler_ = 0;
    monitor_.reset();
  }

  struct Decided {
    std::string uri;
    bool safe_to_repeat;
  };
  static constexpr size_t kDecisionsKept = 8;
  struct Once {
    std::string uri;
    std::string instead;
    bool decided;  // its navigation has been decided: a commit from now on is its answer
  };

  WebKitWebView* view_;  // owns this object (as its data)
  RetrySchedule schedule_;
  std::deque<Decided> decided_;  // the latest navigation decisions, newest last
  std::optional<Once> once_;     // a load that must reach the server at most once, until it ends
  Phase phase_ = Phase::Idle;
  std::string uri_;  // the address that failed
  unsigned attempt_ = 0;
  bool own_navigation_seen_ = false;
  guint timer_ = 0;
  gobj::GObjectPtr<GNetworkMonitor> monitor_;
  gulong monitor_handler_ = 0;
  bool network_available_ = true;
};

}  // namespace

bool is_network_error(const GError* error) { return error && in_network_table(error); }

constexpr const char* kRetryKey = "lx-load-retry";

void attach_load_retry(WebKitWebView* view, RetrySchedule schedule) {
  // The view's signal handlers are gone before its data is freed, so none sees a freed retry.
  g_object_set_data_full(G_OBJECT(view), kRetryKey, gobj::new_user_data<LoadRetry>(view, schedule),
                         gobj::free_user_data<LoadRetry>);
}

void load_once(WebKitWebView* view, const std::string& uri, const std::string& instead) {
  auto* retry = static_cast<LoadRetry*>(g_object_get_data(G_OBJECT(view), kRetryKey));
  if (retry && !instead.empty())
    retry->load_once(uri, instead);
  else
    webkit_web_view_load_uri(view, uri.c_str());
}

}  // namespace lx::webapp::detail
