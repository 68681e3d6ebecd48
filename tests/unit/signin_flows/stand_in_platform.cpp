/*
 * Runs a local HTTPS server as a child process for as long as the object lives, and lets tests
 * script its replies. The constructor makes a temporary directory, then certificates, then the
 * server, then reads its port; a failing step returns early and leaves port_ at 0, which is what
 * ok() reads. Flows and control calls alike keep the real platform address in their URLs, and
 * connect_to() sends them to the loopback port instead.
 */
#include "stand_in_platform.h"

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "shared-signin/net/http_client.h"
#include "shared-signin/net/vault.h"
#include "sys/spawn.h"

namespace lx_test {

StandInPlatform::StandInPlatform() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/lx-platform-XXXXXX";
  // mkdtemp overwrites the X characters in place, so it needs a writable, NUL-terminated buffer.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return;
  dir_ = buf.data();

  auto ca = lx::sys::spawn({"sh", LX_FIXTURES_DIR "/make_test_ca.sh", dir_ + "/ca"});
  if (!ca.ok()) return;
  auto made = lx::sys::wait_child(*ca);
  if (!made.ok() || *made != 0) return;
  const std::string port_file = dir_ + "/port";
  auto server = lx::sys::spawn({"python3", LX_FIXTURES_DIR "/platform_server.py", "--cert", dir_ + "/ca/server.pem",
                                "--key", dir_ + "/ca/server.key", "--port-file", port_file},
                               {lx::sys::Stdio::Null, lx::sys::Stdio::Null, lx::sys::Stdio::Inherit});
  if (!server.ok()) return;
  // Stored before the wait, so the destructor stops the server even when no port ever arrives.
  pid_ = *server;
  // Waits at most 400 × 25 ms = 10 s; without a file by then the read below fails and port_ stays
  // 0.
  for (int i = 0; i < 400 && !std::filesystem::exists(port_file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  std::ifstream in(port_file);
  int port = 0;
  if (!(in >> port)) return;
  setenv("SSL_CERT_FILE", (dir_ + "/ca/ca.pem").c_str(), 1);
  port_ = port;
}

StandInPlatform::~StandInPlatform() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    if (!lx::sys::wait_child_for(pid_, std::chrono::seconds(5))) {
      kill(pid_, SIGKILL);
      (void)lx::sys::wait_child(pid_);
    }
  }
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

std::vector<std::string> StandInPlatform::connect_to() const {
  return {"app.lumox.example:443:127.0.0.1:" + std::to_string(port_)};
}

lumox::signin::SigninContext StandInPlatform::context(const std::string& dir) const {
  return lumox::signin::SigninContext{dir, lumox::shell_vault_names(),
                                      lumox::signin::signin_http_client(connect_to()), lumox::signin::kLockWait,
                                      lumox::platform_values().base_url, lumox::signin::VaultBudget{}};
}

// Gives null when the call fails or the status is not 200, and a discarded value for a body that
// is not JSON, since parse is told not to throw.
nlohmann::json StandInPlatform::control(const std::string& path, const nlohmann::json& body) const {
  auto client = lumox::signin::signin_http_client(connect_to());
  auto reply = client.post("https://app.lumox.example" + path, body.dump(), "application/json");
  if (!reply.ok() || reply->status != 200) return nullptr;
  return nlohmann::json::parse(reply->body, nullptr, false);
}

void StandInPlatform::script(const nlohmann::json& entry) const { (void)control("/__control/script", entry); }
nlohmann::json StandInPlatform::requests() const { return control("/__control/requests", nlohmann::json::object()); }
void StandInPlatform::reset() const { (void)control("/__control/reset", nlohmann::json::object()); }

std::vector<std::string> StandInPlatform::request_paths() const {
  std::vector<std::string> paths;
  auto all = requests();
  if (all.is_array())
    for (const auto& r : all) paths.push_back(r.value("path", ""));
  return paths;
}

}  // namespace lx_test
