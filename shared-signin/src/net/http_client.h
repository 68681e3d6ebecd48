// The blocking HTTP client of the sign-in calls.
#pragma once
#include <string>
#include <vector>

#include "http/client.h"

namespace lumox::signin {

inline constexpr const char* kSigninUserAgent = "LumoxDesktop-Signin/0.1.0";

// Connection 4 s, 8 s until the reply head and 8 s more for the body, the sign-in User-Agent,
// proxies from the environment as it is now (read here, never again by the client), certificates checked against the system's roots (or
// SSL_CERT_FILE / SSL_CERT_DIR).
lx::http::ClientOptions signin_client_options();

// The default settings used when the sign-in client cannot be made: a 30 s limit, no
// User-Agent, the same trusted roots.
lx::http::ClientOptions fallback_client_options();

// A client with `primary`, else one with the fallback settings (keeping primary's trusted
// roots and connect-to entries), else one that fails every request.
lx::http::Client client_with_fallback(const lx::http::ClientOptions& primary);

lx::http::Client signin_http_client();
// Tests only: the same client, connecting to a local stand-in for the platform host
// ("app.lumox.example:443:127.0.0.1:PORT"), so the real addresses are used.
lx::http::Client signin_http_client(std::vector<std::string> connect_to);

}  // namespace lumox::signin
