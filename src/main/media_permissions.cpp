#include "main/media_permissions.h"

#include <memory>

namespace lumox {

namespace {

struct HandlerData {
  std::optional<lx::url::Url> trusted_host;
  CommittedPage committed_page;
};

PermissionKind kind_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return PermissionKind::Geolocation;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return PermissionKind::UserMedia;
  return PermissionKind::Other;
}

gboolean handle_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  const auto* handler = static_cast<const HandlerData*>(data);
  std::optional<std::string> page = handler->committed_page ? handler->committed_page() : std::nullopt;
  std::optional<std::string_view> page_uri;
  if (page) page_uri = *page;
  if (decide_permission(page_uri, handler->trusted_host, kind_of(request)) == PermissionDecision::Allow) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  // Handled here: no later handler and no WebKit default.
  return TRUE;
}

void free_handler_data(gpointer data, GClosure*) { std::unique_ptr<HandlerData> owned(static_cast<HandlerData*>(data)); }

}  // namespace

void enable_media_features(WebKitWebView* web_view) {
  WebKitSettings* settings = webkit_web_view_get_settings(web_view);
  if (!settings) return;
  webkit_settings_set_enable_webrtc(settings, TRUE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
}

void connect_permission_handler(WebKitWebView* web_view, std::optional<lx::url::Url> trusted_host,
                                CommittedPage committed_page) {
  auto owned = std::make_unique<HandlerData>(HandlerData{std::move(trusted_host), std::move(committed_page)});
  g_signal_connect_data(web_view, "permission-request", G_CALLBACK(handle_permission_request), owned.release(),
                        free_handler_data, static_cast<GConnectFlags>(0));
}

}  // namespace lumox
