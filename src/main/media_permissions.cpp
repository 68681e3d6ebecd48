#include "main/media_permissions.h"

#include <memory>

namespace lumox {

namespace {

using TrustedHost = std::optional<std::string>;

PermissionKind kind_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return PermissionKind::Geolocation;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return PermissionKind::UserMedia;
  return PermissionKind::Other;
}

gboolean handle_permission_request(WebKitWebView* web_view, WebKitPermissionRequest* request, gpointer data) {
  const auto* trusted_host = static_cast<const TrustedHost*>(data);
  const gchar* uri = webkit_web_view_get_uri(web_view);
  std::optional<std::string_view> page_uri;
  if (uri) page_uri = uri;
  if (decide_permission(page_uri, *trusted_host, kind_of(request)) == PermissionDecision::Allow) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  // Handled here: no later handler and no WebKit default.
  return TRUE;
}

void free_trusted_host(gpointer data, GClosure*) {
  std::unique_ptr<TrustedHost> owned(static_cast<TrustedHost*>(data));
}

}  // namespace

void enable_media_features(WebKitWebView* web_view) {
  WebKitSettings* settings = webkit_web_view_get_settings(web_view);
  if (!settings) return;
  webkit_settings_set_enable_webrtc(settings, TRUE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
}

void connect_permission_handler(WebKitWebView* web_view, std::optional<std::string> trusted_host) {
  auto owned = std::make_unique<TrustedHost>(std::move(trusted_host));
  g_signal_connect_data(web_view, "permission-request", G_CALLBACK(handle_permission_request), owned.release(),
                        free_trusted_host, static_cast<GConnectFlags>(0));
}

}  // namespace lumox
