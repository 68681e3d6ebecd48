// What the layer reads from a page's URI: is it an embedded asset, is it the same origin.
#include "webapp/app_state.h"

namespace lx::webapp::detail {

namespace {
struct Origin {
  std::string scheme, host;
  int port = -1;
};

std::optional<Origin> origin_of(std::string_view uri) {
  std::string text(uri);
  // Normalizing fills in the default port of a known scheme, so https with no port and https with
  // :443 compare equal.
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_SCHEME_NORMALIZE, nullptr);
  if (!parsed) return std::nullopt;
  std::optional<Origin> out;
  const char* host = g_uri_get_host(parsed);
  if (host && *host) {
    gobj::GCharPtr lower_scheme(g_ascii_strdown(g_uri_get_scheme(parsed), -1));
    gobj::GCharPtr lower_host(g_ascii_strdown(host, -1));
    out = Origin{lower_scheme.get(), lower_host.get(), g_uri_get_port(parsed)};
  }
  g_uri_unref(parsed);
  return out;
}
}  // namespace

bool same_origin(std::string_view a, std::string_view b) {
  auto oa = origin_of(a), ob = origin_of(b);
  // URIs without a host, such as about:blank, match nothing, not even themselves.
  if (!oa || !ob) return false;
  return oa->scheme == ob->scheme && oa->host == ob->host && oa->port == ob->port;
}

bool is_asset_uri(std::string_view uri, std::string_view asset_scheme) {
  // The strict size test keeps the index below in range; the colon ends the scheme, so with `app`,
  // `app:x` matches and `apple:x` does not.
  return uri.size() > asset_scheme.size() && uri.substr(0, asset_scheme.size()) == asset_scheme &&
         uri[asset_scheme.size()] == ':';
}

}  // namespace lx::webapp::detail
