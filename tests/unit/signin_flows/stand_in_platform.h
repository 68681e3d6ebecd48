// The stand-in platform server on a local port, with a throw-away test CA, for tests of the
// sign-in flows. Its control calls go through the same HTTPS client the flows use.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared-signin/net/signin_context.h"
#include "signin/signin_platform.h"

namespace lx_test {

class StandInPlatform {
 public:
  // Makes the CA, starts the server and points SSL_CERT_FILE at the CA (for clients made later).
  StandInPlatform();
  ~StandInPlatform();
  StandInPlatform(const StandInPlatform&) = delete;
  StandInPlatform& operator=(const StandInPlatform&) = delete;

  bool ok() const { return port_ != 0; }
  // "app.lumox.example:443:127.0.0.1:PORT"
  std::vector<std::string> connect_to() const;
  // A context whose client reaches this server at the real platform address.
  lumox::signin::SigninContext context(const std::string& dir) const;

  // A scripted reply (see platform_server.py) for later requests to a path.
  void script(const nlohmann::json& entry) const;
  // Every recorded request, oldest first; forgets scripts and requests on reset().
  nlohmann::json requests() const;
  std::vector<std::string> request_paths() const;
  void reset() const;

 private:
  nlohmann::json control(const std::string& path, const nlohmann::json& body) const;
  std::string dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace lx_test
