// A bare WebKitGTK web view for tests: top-frame init scripts, pages loaded from strings under a
// chosen base address, script results as JSON, and every navigation the page asks for refused
// and recorded.
#pragma once
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gobj/handles.h"

namespace webview_test {

using Json = nlohmann::json;
using lx::gobj::GObjectPtr;

struct WidgetDestroyer {
  void operator()(GtkWidget* w) const {
    if (w) gtk_widget_destroy(w);
  }
};

// Runs the default main context until `done()` or the limit; true when done.
template <class Done>
bool spin_until(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!done()) g_usleep(1000);
  }
  return true;
}

class TestWebView {
 public:
  TestWebView();
  ~TestWebView();
  TestWebView(const TestWebView&) = delete;
  TestWebView& operator=(const TestWebView&) = delete;

  // Replaces the init scripts; they apply from the next document on, in this order.
  void set_scripts(const std::vector<std::string>& scripts);
  // Loads `html` as if served from `base_uri` (empty: no base); false when it did not finish.
  bool load_html(const std::string& html, const std::string& base_uri);
  // Runs the body of an async function in the page; its value as JSON, or the error text.
  std::optional<Json> run(const std::string& async_body, std::string* error = nullptr);

  // Navigations the page asked for (refused, so the document stays).
  std::vector<std::string> navigations;

  WebKitWebView* view() const { return view_; }

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);

  GObjectPtr<WebKitUserContentManager> scripts_;
  std::unique_ptr<GtkWidget, WidgetDestroyer> window_;
  WebKitWebView* view_ = nullptr;  // owned by the window
  bool own_load_pending_ = false;
  bool load_finished_ = false;
};

}  // namespace webview_test
