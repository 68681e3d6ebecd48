// Every download of the process's web context goes through the application's download policy:
// WebKit would otherwise save any attachment of any frame at once, replacing files as it goes.
// WebKit tells which frame and gesture started a load only in its policy decisions, and the
// download signals tell neither, so each window keeps what its decisions said until the
// download that a load became asks.
#include "webapp/app_state.h"

namespace lx::webapp::detail {

namespace {

using AppRef = std::weak_ptr<AppHandle::State>;

// A page that starts loads without end keeps only its latest ones.
constexpr size_t kLoadStartsKept = 32;

struct PendingDownload {
  AppRef app;
  DownloadRequest request;
  std::string written;  // the path WebKit was given
  bool settled = false;  // the policy has heard how it ended
};

constexpr std::string_view kBlob = "blob:";

bool is_local_address(std::string_view address, std::string_view asset_scheme) {
  if (address.substr(0, kBlob.size()) == kBlob) address.remove_prefix(kBlob.size());
  return is_asset_uri(address, asset_scheme);
}

// A download link is followed only for an address of the clicking document's own origin (a
// blob: carries its maker's), so such a download came from the top document when its origin is
// the page's. A data: address names no maker: it counts as the top document's only while no
// frame of another origin has loaded into the page.
bool link_of_top_document(const WindowHandle::State& w, std::string_view address) {
  if (address.substr(0, 5) == "data:") return !w.other_origin_frame;
  if (address.substr(0, kBlob.size()) == kBlob) address.remove_prefix(kBlob.size());
  return same_origin(address, w.page_uri);
}

void note_load_start(WindowHandle::State& w, WindowHandle::State::LoadStart start) {
  w.load_starts.push_back(std::move(start));
  while (w.load_starts.size() > kLoadStartsKept) w.load_starts.pop_front();
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto& w = *static_cast<WindowHandle::State*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!uri) return FALSE;
    bool top_frame = webkit_response_policy_decision_is_main_frame_main_resource(response);
    if (!top_frame && !same_origin(uri, w.page_uri)) w.other_origin_frame = true;
    for (auto it = w.load_starts.rbegin(); it != w.load_starts.rend(); ++it) {
      if (it->uri != uri || it->top_frame) continue;
      it->top_frame = top_frame;
      return FALSE;
    }
    note_load_start(w, {uri, false, top_frame});
    return FALSE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri) note_load_start(w, {uri, bool(webkit_navigation_action_is_user_gesture(action)), std::nullopt});
  return FALSE;  // deciding is for others
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& w = *static_cast<WindowHandle::State*>(data);
  // A new document: what the last one started is its own.
  w.load_starts.clear();
  w.admitted_without_gesture = 0;
  w.other_origin_frame = false;
}

// Takes what the window's decisions said of the load that became this download.
void describe_start(WindowHandle::State& w, DownloadRequest& request) {
  for (auto it = w.load_starts.rbegin(); it != w.load_starts.rend(); ++it) {
    if (it->uri != request.address) continue;
    request.user_gesture = it->user_gesture;
    request.top_document = it->top_frame ? *it->top_frame : link_of_top_document(w, request.address);
    w.load_starts.erase(std::next(it).base());
    return;
  }
}

DownloadRequest describe(AppHandle::State& app, WebKitDownload* download, WindowHandle::State** window) {
  DownloadRequest request;
  std::string_view asset_scheme = app.context.configuration.names.asset_scheme;
  WebKitURIRequest* uri_request = webkit_download_get_request(download);
  const char* uri = uri_request ? webkit_uri_request_get_uri(uri_request) : nullptr;
  request.address = uri ? uri : "";
  request.address_local = is_local_address(request.address, asset_scheme);
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (!view) return request;
  std::lock_guard lock(app.mutex);
  for (const auto& w : app.windows) {
    if (w->view != view) continue;
    request.window_label = w->label;
    request.page_address = w->page_uri;
    request.page_local = is_asset_uri(w->page_uri, asset_scheme);
    request.admitted_without_gesture = w->admitted_without_gesture;
    describe_start(*w, request);
    *window = w.get();
    break;
  }
  return request;
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer data) {
  auto& pending = *static_cast<std::shared_ptr<PendingDownload>*>(data);
  auto app = pending->app.lock();
  Result<std::string> path = app && app->download_policy.destination
                                 ? app->download_policy.destination(pending->request, suggested_name ? suggested_name : "")
                                 : Result<std::string>(Error{"no download policy"});
  if (!path) {
    // The policy has said why; the failure this cancel brings is no news.
    pending->settled = true;
    webkit_download_cancel(download);
    return TRUE;
  }
  pending->written = *path;
  // The path is new in a directory of the download's own: nothing is there to replace.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, path->c_str());
  return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto& pending = *static_cast<std::shared_ptr<PendingDownload>*>(data);
  if (pending->settled) return;
  pending->settled = true;
  auto app = pending->app.lock();
  if (app && app->download_policy.failed)
    app->download_policy.failed(pending->request, pending->written, error && error->message ? error->message : "");
}

// Also emitted after `failed`.
void on_finished(WebKitDownload*, gpointer data) {
  auto& pending = *static_cast<std::shared_ptr<PendingDownload>*>(data);
  if (pending->settled) return;
  pending->settled = true;
  auto app = pending->app.lock();
  if (app && app->download_policy.finished) app->download_policy.finished(pending->request, pending->written);
}

using PendingRef = std::shared_ptr<PendingDownload>;

void connect_pending(WebKitDownload* download, const char* signal, GCallback handler, const PendingRef& pending) {
  g_signal_connect_data(download, signal, handler, gobj::new_user_data<PendingRef>(pending),
                        gobj::free_closure_data<PendingRef>, GConnectFlags(0));
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto app = static_cast<AppRef*>(data)->lock();
  if (!app) return webkit_download_cancel(download);
  WindowHandle::State* window = nullptr;
  DownloadRequest request = describe(*app, download, &window);
  const DownloadPolicy& policy = app->download_policy;
  if (!policy.admit || !policy.destination || !policy.admit(request)) return webkit_download_cancel(download);
  if (window && !request.user_gesture) ++window->admitted_without_gesture;
  // The three handlers share one record; each closure holds it, so it ends with the download.
  auto pending = std::make_shared<PendingDownload>(PendingDownload{app, std::move(request), {}, false});
  connect_pending(download, "decide-destination", G_CALLBACK(on_decide_destination), pending);
  connect_pending(download, "failed", G_CALLBACK(on_failed), pending);
  connect_pending(download, "finished", G_CALLBACK(on_finished), pending);
}

}  // namespace

void watch_download_starts(WindowHandle::State& window) {
  if (!window.view) return;
  g_signal_connect(window.view, "decide-policy", G_CALLBACK(on_decide_policy), &window);
  g_signal_connect(window.view, "load-changed", G_CALLBACK(on_load_changed), &window);
}

void connect_downloads(const std::shared_ptr<AppHandle::State>& app) {
  if (!app->web_context || app->download_signal) return;
  app->download_signal = g_signal_connect_data(app->web_context, "download-started", G_CALLBACK(on_download_started),
                                               gobj::new_user_data<AppRef>(app), gobj::free_closure_data<AppRef>, GConnectFlags(0));
}

void disconnect_downloads(AppHandle::State& app) {
  if (app.web_context && app.download_signal) g_signal_handler_disconnect(app.web_context, app.download_signal);
  app.download_signal = 0;
}

}  // namespace lx::webapp::detail
