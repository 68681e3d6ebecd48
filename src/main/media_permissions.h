// The main web view's media switches and its permission-request handler.
#pragma once
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "main/permission_policy.h"

namespace lumox {

// Switches on WebRTC and media streams; nothing else is changed.
void enable_media_features(WebKitWebView* web_view);

// The committed address of the page the web view shows, the one page calls are judged by
// (WebKit's own URI already names the target of a load that has not committed); nothing
// before the first commit or once the view is gone.
using CommittedPage = std::function<std::optional<std::string>()>;

// Decides every "permission-request" of the web view; the handler keeps its own copy of the
// trusted host and the page reader until the connection goes with the web view.
void connect_permission_handler(WebKitWebView* web_view, std::optional<lx::url::Url> trusted_host,
                                CommittedPage committed_page);

}  // namespace lumox
