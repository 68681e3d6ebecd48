/*
 * Builds the HTTP client for the sign-in calls in two steps: one function fills an options value,
 * then client_with_fallback tries to make a client from it. Both signin_http_client overloads end
 * there, so a caller gets a client object even when setup fails and learns of that from its
 * requests.
 */
#include "shared-signin/net/http_client.h"

namespace lumox::signin {

using namespace std::chrono_literals;

lx::http::ClientOptions signin_client_options() {
  lx::http::ClientOptions o;
  o.connect_limit = 4s;
  o.head_limit = 8s;
  o.body_limit = 8s;
  o.user_agent = kSigninUserAgent;
  o.ca = lx::http::ca_settings_from_environment();
  o.proxy = lx::http::proxy_settings_from_environment();
  return o;
}

lx::http::ClientOptions fallback_client_options() {
  lx::http::ClientOptions o;
  o.total_limit = 30s;
  o.ca = lx::http::ca_settings_from_environment();
  return o;
}

lx::http::Client client_with_fallback(const lx::http::ClientOptions& primary) {
  if (auto client = lx::http::Client::make(primary)) return std::move(client).value();
  auto fallback = fallback_client_options();
  // Overwrites the CA settings just read from the environment, so the second attempt trusts and
  // connects exactly as `primary` asked.
  fallback.ca = primary.ca;
  fallback.proxy = primary.proxy;
  fallback.connect_to = primary.connect_to;
  if (auto client = lx::http::Client::make(fallback)) return std::move(client).value();
  return lx::http::Client::unusable("the HTTP client could not be created");
}

lx::http::Client signin_http_client() { return client_with_fallback(signin_client_options()); }

lx::http::Client signin_http_client(std::vector<std::string> connect_to) {
  auto o = signin_client_options();
  o.connect_to = std::move(connect_to);
  return client_with_fallback(o);
}

}  // namespace lumox::signin
