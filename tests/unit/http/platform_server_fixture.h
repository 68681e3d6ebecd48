// The stand-in platform server for a test: a test CA made once per process, and a server
// instance on 127.0.0.1 with a free port, ended when the object goes.
//
// Clients reach it under the real platform addresses through connect_to(), e.g.
// "app.lumox.example:443:127.0.0.1:PORT", trusting ca_file().
#pragma once
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "http/client.h"

namespace lx_test {

// The test CA of this process (made on first use): ca.pem, server.pem, server.key, certs/.
// Empty when it could not be made.
const std::string& test_ca_dir();

class PlatformServer {
 public:
  // Nothing (and `error` set) when the server did not come up within 10 s.
  // `hosts` are the listening addresses (default 127.0.0.1); connect_to() uses the first.
  static std::unique_ptr<PlatformServer> start(std::string* error, const std::string& pages_dir = "",
                                               const std::vector<std::string>& hosts = {"127.0.0.1"});
  PlatformServer() = default;  // use start()
  ~PlatformServer();
  PlatformServer(const PlatformServer&) = delete;
  PlatformServer& operator=(const PlatformServer&) = delete;

  int port() const { return port_; }
  std::string ca_file() const { return test_ca_dir() + "/ca.pem"; }
  std::string ca_dir() const { return test_ca_dir() + "/certs"; }
  // app., accounts. and the bare platform domain, all on port 443, to this server.
  std::vector<std::string> connect_to() const;

  // POST /__control/script with one entry (or a list of them).
  bool script(const nlohmann::json& entries);
  // Every request the server recorded, oldest first (null on failure).
  nlohmann::json requests();
  nlohmann::json reports();
  bool reset();

 private:
  std::optional<nlohmann::json> control(const std::string& path, const std::string& body);

  pid_t pid_ = -1;
  int port_ = 0;
  std::string connect_host_ = "127.0.0.1";
  std::string work_dir_;
  std::unique_ptr<lx::http::Client> control_client_;
};

// Test helpers over one recorded request.
std::optional<std::string> header_of(const nlohmann::json& request, const std::string& name);

}  // namespace lx_test
