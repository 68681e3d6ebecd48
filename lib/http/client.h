// A small blocking HTTPS client over libcurl: POST a body, read the reply, within time limits.
//
// One Client keeps one connection cache, so its requests to one host share a connection while
// the server keeps it open; it is used by one thread at a time (each sign-in job makes its own).
// A request is never sent twice: when a kept connection closes before the reply, the request
// fails instead of going out again on a new one. Errors are values: a request that never got a reply head gives an error
// text; a reply whose body could not be read whole gives the reply with `body_error` set.
#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"

namespace lx::http {

// Trusted roots beyond libcurl's built-in bundle; libcurl does not read SSL_CERT_FILE or
// SSL_CERT_DIR itself.
struct CaSettings {
  std::optional<std::string> ca_file;
  std::optional<std::string> ca_dir;
};
// SSL_CERT_FILE and SSL_CERT_DIR when set and not empty.
CaSettings ca_settings_from_environment();

// The proxy for https requests, fixed when a client is made. libcurl would otherwise read the
// proxy variables itself at every request, on whatever thread makes it.
struct ProxySettings {
  std::string proxy;     // "" = no proxy
  std::string no_proxy;  // hosts that bypass the proxy, as in NO_PROXY; "" = none
};
// https_proxy, HTTPS_PROXY, all_proxy, ALL_PROXY (the first that is set and not empty) and
// no_proxy, NO_PROXY, as libcurl would choose them for an https request.
ProxySettings proxy_settings_from_environment();

struct ClientOptions {
  std::optional<std::chrono::milliseconds> connect_limit;  // TCP connection and TLS handshake
  std::optional<std::chrono::milliseconds> head_limit;     // from sending until status and headers
  std::optional<std::chrono::milliseconds> body_limit;     // from the reply head until the body's end
  std::optional<std::chrono::milliseconds> total_limit;    // the whole exchange
  std::optional<std::string> user_agent;
  CaSettings ca;
  // Nothing: libcurl's own reading of the proxy variables.
  std::optional<ProxySettings> proxy;
  // "HOST:PORT:CONNECT-HOST:CONNECT-PORT" entries (CURLOPT_CONNECT_TO); set by tests in code only.
  std::vector<std::string> connect_to;
  size_t max_body_bytes = 4 * 1024 * 1024;
};

struct Header {
  std::string name;
  std::string value;
  bool sensitive = false;  // never traced; a rejected value is never quoted in an error
};

struct Reply {
  long status = 0;
  std::string body;                       // read only for 2xx replies
  std::optional<std::string> body_error;  // the body could not be read whole in time
};

class Client {
 public:
  // Fails when the options are not valid. libcurl is loaded and set up on the first request,
  // which fails when it cannot be loaded or the options cannot be applied (e.g. a libcurl
  // without a needed feature).
  static Result<Client> make(const ClientOptions& options);
  // A client whose every request fails with `reason`: the last resort when none can be made.
  static Client unusable(std::string reason);

  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  // POST `body` to `url` with Content-Type `content_type` and the extra headers.
  Result<Reply> post(std::string_view url, std::string_view body, std::string_view content_type,
                     const std::vector<Header>& headers = {});

  const ClientOptions& options() const;

 private:
  struct State;
  explicit Client(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// A header value may hold no control character other than tab (so no line break either).
bool is_valid_header_value(std::string_view value);
bool is_valid_header_name(std::string_view name);

}  // namespace lx::http
