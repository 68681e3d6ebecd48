// Every download of the process's web context goes through the application's download policy:
// WebKit would otherwise save any attachment of any frame at once, replacing files as it goes.
#include "webapp/app_state.h"

namespace lx::webapp::detail {

namespace {

using AppRef = std::weak_ptr<AppHandle::State>;

struct PendingDownload {
  AppRef app;
  DownloadRequest request;
};

bool is_local_address(std::string_view address, std::string_view asset_scheme) {
  constexpr std::string_view kBlob = "blob:";
  if (address.substr(0, kBlob.size()) == kBlob) address.remove_prefix(kBlob.size());
  return is_asset_uri(address, asset_scheme);
}

DownloadRequest describe(AppHandle::State& app, WebKitDownload* download) {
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
    break;
  }
  return request;
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer data) {
  auto* pending = static_cast<PendingDownload*>(data);
  auto app = pending->app.lock();
  Result<std::string> path = app && app->download_policy.destination
                                 ? app->download_policy.destination(pending->request, suggested_name ? suggested_name : "")
                                 : Result<std::string>(Error{"no download policy"});
  if (!path) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // The policy made this file for the download alone, so WebKit may write over it; it never
  // names a file that was there before.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, path->c_str());
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto app = static_cast<AppRef*>(data)->lock();
  if (!app) return webkit_download_cancel(download);
  DownloadRequest request = describe(*app, download);
  const DownloadPolicy& policy = app->download_policy;
  if (!policy.admit || !policy.destination || !policy.admit(request)) return webkit_download_cancel(download);
  g_signal_connect_data(download, "decide-destination", G_CALLBACK(on_decide_destination),
                        gobj::new_user_data<PendingDownload>(PendingDownload{app, std::move(request)}),
                        gobj::free_closure_data<PendingDownload>, GConnectFlags(0));
}

}  // namespace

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
