/*
 * Hosts a WebKit view in a GTK window and turns its asynchronous calls into blocking ones by
 * running the main loop in spin_until until a callback sets a flag. The callbacks run on that same
 * thread, so the flags and the result slot need no lock. A load passes through load_html,
 * on_decide_policy and on_load_changed, which share own_load_pending_ to tell the test's own load
 * from navigations the page asks for.
 */
#include "harness/web_view.h"

#include <filesystem>
#include <system_error>

namespace webview_test {

namespace {
// One context for the whole test process, its website data in a directory of its own that goes
// when the process ends. Not ephemeral: an ephemeral session refuses notifications without
// raising a permission request.
class TestContext {
 public:
  TestContext() {
    char* dir = g_dir_make_tmp("lx-web-view-test-XXXXXX", nullptr);
    if (dir) {
      dir_ = dir;
      g_free(dir);
    }
    std::string data = dir_ + "/data", cache = dir_ + "/cache";
    GObjectPtr<WebKitWebsiteDataManager> manager(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(), "base-cache-directory",
                     cache.c_str(), nullptr)));
    context_.reset(webkit_web_context_new_with_website_data_manager(manager.get()));
  }
  ~TestContext() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  WebKitWebContext* get() const { return context_.get(); }

 private:
  std::string dir_;
  GObjectPtr<WebKitWebContext> context_;
};

WebKitWebContext* shared_context() {
  // A function-local static is built when the first view asks for it, after main has started GTK,
  // and not at program load.
  static TestContext context;
  return context.get();
}
}  // namespace

TestWebView::TestWebView() : scripts_(webkit_user_content_manager_new()) {
  window_.reset(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(GTK_WINDOW(window_.get()), 400, 300);
  // Both properties can be set just at construction, hence g_object_new. The container takes over
  // the view's floating reference, so view_ stays a plain pointer, valid while the window lives.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shared_context(),
                                       "user-content-manager", scripts_.get(), nullptr));
  gtk_container_add(GTK_CONTAINER(window_.get()), GTK_WIDGET(view_));
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  gtk_widget_show_all(window_.get());
}

TestWebView::~TestWebView() {
  // Disconnected first, because tearing down the window can still emit signals, and the handlers
  // would then work on an object being destroyed.
  g_signal_handlers_disconnect_by_data(view_, this);
  window_.reset();
  // Let the web process see the view go before the next test starts.
  spin_until([] { return false; }, std::chrono::milliseconds(20));
}

void TestWebView::set_scripts(const std::vector<std::string>& scripts) {
  webkit_user_content_manager_remove_all_scripts(scripts_.get());
  for (const std::string& source : scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts_.get(), script);
    webkit_user_script_unref(script);
  }
}

bool TestWebView::load_html(const std::string& html, const std::string& base_uri) {
  // Must be set before the load starts, since the policy handler uses it to let this load through.
  own_load_pending_ = true;
  load_finished_ = false;
  webkit_web_view_load_html(view_, html.c_str(), base_uri.empty() ? nullptr : base_uri.c_str());
  bool done = spin_until([this] { return load_finished_; });
  // Cleared even after a time-out, or the page's next navigation would be taken for our own load
  // and let through.
  own_load_pending_ = false;
  // Let document-start work (a refused navigation) reach us.
  spin_until([] { return false; }, std::chrono::milliseconds(30));
  return done;
}

gboolean TestWebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<TestWebView*>(data);
  // FALSE leaves other decisions, such as those on responses, to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  // The load we started ourselves goes ahead; anything the document asks for later is recorded.
  if (self->own_load_pending_) {
    self->own_load_pending_ = false;
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  const gchar* uri = webkit_uri_request_get_uri(request);
  self->navigations.push_back(uri ? uri : "");
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void TestWebView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<TestWebView*>(data);
  // Covers a load that commits with the flag still set: from here on, navigations come from the
  // document itself and are refused.
  if (event == WEBKIT_LOAD_COMMITTED) self->own_load_pending_ = false;
  if (event == WEBKIT_LOAD_FINISHED) self->load_finished_ = true;
}

namespace {
struct RunSlot {
  bool done = false;
  std::optional<Json> value;
  std::string error;
};

void on_run_finished(GObject* source, GAsyncResult* result, gpointer data) {
  auto* slot = static_cast<RunSlot*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    slot->error = error ? error->message : "unknown error";
    if (error) g_error_free(error);
  } else {
    // Null and undefined become a JSON null held in the optional, so a caller can tell a script
    // that returned nothing from one that failed, where the optional stays empty.
    if (jsc_value_is_undefined(value) || jsc_value_is_null(value)) {
      slot->value = Json(nullptr);
    } else {
      char* text = jsc_value_to_json(value, 0);
      if (text) {
        slot->value = Json::parse(text, nullptr, false);
        g_free(text);
      } else {
        slot->error = "result is not JSON";
      }
    }
    g_object_unref(value);
  }
  // Set last, on success and failure alike, because it is what run waits for.
  slot->done = true;
}
}  // namespace

std::optional<Json> TestWebView::run(const std::string& async_body, std::string* error) {
  // The slot outlives the call even when the limit is reached first.
  auto slot = std::make_shared<RunSlot>();
  auto* keep = std::make_unique<std::shared_ptr<RunSlot>>(slot).release();
  webkit_web_view_call_async_javascript_function(
      view_, async_body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes back the reference that run released, so the slot is freed here if run has already
        // given up waiting.
        std::unique_ptr<std::shared_ptr<RunSlot>> owned(static_cast<std::shared_ptr<RunSlot>*>(data));
        on_run_finished(source, result, owned->get());
      },
      keep);
  if (!spin_until([&] { return slot->done; })) {
    if (error) *error = "script did not finish in time";
    return std::nullopt;
  }
  // The caller's error text is written only on failure; after a success it keeps what it held
  // before.
  if (!slot->value && error) *error = slot->error;
  return slot->value;
}

}  // namespace webview_test
