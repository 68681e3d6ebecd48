// The main web view's media switches and its permission-request handler.
#pragma once
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "main/permission_policy.h"

namespace lumox {

// Switches on WebRTC and media streams; nothing else is changed.
void enable_media_features(WebKitWebView* web_view);

// Decides every "permission-request" of the web view; the handler keeps its own copy of the
// trusted host until the connection goes with the web view.
void connect_permission_handler(WebKitWebView* web_view, std::optional<std::string> trusted_host);

}  // namespace lumox
