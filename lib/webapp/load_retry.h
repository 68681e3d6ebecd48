// Loading a top-level page again after the network failed it, so that a window that opened while
// the network or the server was away reaches its page once they are back. Main thread only.
#pragma once
#include <glib.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <string>

namespace lx::webapp::detail {

// The wait before each retry: `first`, doubling with each failure in a row, never above `longest`.
struct RetrySchedule {
  std::chrono::milliseconds first{2000};
  std::chrono::milliseconds longest{30000};
  // The wait before retry number `attempt` (0 for the first).
  std::chrono::milliseconds delay(unsigned attempt) const;
};

// True when a load failed because the network or the server could not be reached or dropped the
// connection; false for loads that were cancelled, refused by policy, or cannot work by retrying.
bool is_network_error(const GError* error);

// From now on, when a top-level load of `view` fails with a network error, it is loaded again: at
// once when the network monitor reports connectivity again, else after the schedule's wait, until
// a load succeeds or another navigation starts. WebKit's error page stays shown meanwhile. Only
// plain GET navigations are loaded again (an address, a link, a reload, a step in the history),
// never a POST or a form submission. The retry lives as long as the view and stops when the view
// is destroyed.
void attach_load_retry(WebKitWebView* view, RetrySchedule schedule = {});

// Loads `uri`, which must reach its server at most once (it carries a one-time key): it is never
// loaded again, and when its load fails (not cancelled by a later navigation), `instead` is loaded
// in its place and retried as any load. Without a retry attached, or with no `instead`, `uri` is
// just loaded.
void load_once(WebKitWebView* view, const std::string& uri, const std::string& instead);

}  // namespace lx::webapp::detail
