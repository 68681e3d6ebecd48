/*
 * Starts a Python platform server as a child process for a test and drives it over HTTPS. The
 * first start() in a process also makes a test CA, which later servers share. start() spawns the
 * server, waits for the port number to appear in a file, then builds the client that control()
 * uses. script(), requests(), reports() and reset() go through control(), so they need an object
 * that start() returned. The destructor stops the child before it deletes the work directory.
 */
#include "platform_server_fixture.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <strings.h>
#include <thread>

#include "sys/spawn.h"

namespace lx_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string make_temp_dir(const char* prefix) {
  std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) return "";
  return tmpl;
}

struct TestCa {
  std::string dir;
  TestCa() {
    std::string d = make_temp_dir("lx-test-ca-");
    if (d.empty()) return;
    auto pid = lx::sys::spawn({LX_FIXTURES_DIR "/make_test_ca.sh", d});
    if (!pid.ok()) return;
    auto rc = lx::sys::wait_child_for(*pid, 30s);
    if (!rc) {
      kill(*pid, SIGKILL);
      (void)lx::sys::wait_child(*pid);
      return;
    }
    if (*rc == 0 && fs::exists(d + "/server.pem")) dir = d;
  }
  ~TestCa() {
    if (!dir.empty()) fs::remove_all(dir);
  }
};

}  // namespace

const std::string& test_ca_dir() {
  // The static is built once per process, at the first call, and destroyed at exit. A failed
  // attempt is kept too: dir stays empty and later calls do not try again.
  static TestCa ca;
  return ca.dir;
}

std::unique_ptr<PlatformServer> PlatformServer::start(std::string* error, const std::string& pages_dir,
                                                     const std::vector<std::string>& hosts) {
  if (test_ca_dir().empty()) {
    *error = "the test CA could not be made";
    return nullptr;
  }
  auto server = std::make_unique<PlatformServer>();
  server->work_dir_ = make_temp_dir("lx-platform-");
  const std::string port_file = server->work_dir_ + "/port";
  std::vector<std::string> argv = {LX_PYTHON3, LX_FIXTURES_DIR "/platform_server.py",
                                   "--cert", test_ca_dir() + "/server.pem",
                                   "--key", test_ca_dir() + "/server.key",
                                   "--port", "0", "--port-file", port_file};
  for (const auto& host : hosts) {
    argv.push_back("--host");
    argv.push_back(host);
  }
  if (!hosts.empty()) server->connect_host_ = hosts.front().find(':') != std::string::npos ? "[" + hosts.front() + "]" : hosts.front();
  if (!pages_dir.empty()) {
    argv.push_back("--pages");
    argv.push_back(pages_dir);
  }
  auto pid = lx::sys::spawn(argv, {lx::sys::Stdio::Null, lx::sys::Stdio::Null, lx::sys::Stdio::Inherit});
  if (!pid.ok()) {
    *error = "the platform server could not be started: " + pid.error();
    return nullptr;
  }
  // Stored at once, so that a return further down which drops the object also ends a running child
  // through the destructor.
  server->pid_ = *pid;
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(port_file);
    // A missing or empty file leaves port_ at 0, and the next pass tries again with a fresh
    // stream.
    if (in >> server->port_ && server->port_ > 0) break;
    if (lx::sys::wait_child_for(server->pid_, 0ms)) {
      // The wait has already reaped the child; with -1 the destructor sends no signal to a pid
      // that may now belong to another process.
      server->pid_ = -1;
      *error = "the platform server ended at start";
      return nullptr;
    }
    std::this_thread::sleep_for(20ms);
  }
  if (server->port_ <= 0) {
    *error = "the platform server did not start within 10 s";
    return nullptr;
  }

  lx::http::ClientOptions o;
  o.connect_limit = 5s;
  o.total_limit = 20s;
  o.ca.ca_file = server->ca_file();
  o.connect_to = server->connect_to();
  auto client = lx::http::Client::make(o);
  if (!client) {
    *error = "no control client: " + client.error();
    return nullptr;
  }
  server->control_client_ = std::make_unique<lx::http::Client>(std::move(client).value());
  return server;
}

PlatformServer::~PlatformServer() {
  // kill() with 0 or -1 would signal a whole set of processes, so an object without a child must
  // skip this.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    if (!lx::sys::wait_child_for(pid_, 5s)) {
      kill(pid_, SIGKILL);
      (void)lx::sys::wait_child(pid_);
    }
  }
  if (!work_dir_.empty()) fs::remove_all(work_dir_);
}

std::vector<std::string> PlatformServer::connect_to() const {
  std::string to = ":443:" + connect_host_ + ":" + std::to_string(port_);
  return {"app.lumox.example" + to, "accounts.lumox.example" + to, "lumox.example" + to};
}

std::optional<nlohmann::json> PlatformServer::control(const std::string& path, const std::string& body) {
  auto reply = control_client_->post("https://app.lumox.example" + path, body, "application/json");
  if (!reply || reply->status != 200 || reply->body_error) return std::nullopt;
  auto value = nlohmann::json::parse(reply->body, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

bool PlatformServer::script(const nlohmann::json& entries) { return control("/__control/script", entries.dump()).has_value(); }

// On failure the result is a null json, whose size() is 0; is_null() tells it from an empty list.
nlohmann::json PlatformServer::requests() { return control("/__control/requests", "").value_or(nullptr); }

nlohmann::json PlatformServer::reports() { return control("/__control/reports", "").value_or(nullptr); }

bool PlatformServer::reset() { return control("/__control/reset", "").has_value(); }

// Names compare without regard to case and the first matching [name, value] pair wins; entries of
// another shape are skipped.
std::optional<std::string> header_of(const nlohmann::json& request, const std::string& name) {
  if (!request.is_object() || !request.contains("headers")) return std::nullopt;
  for (const auto& pair : request["headers"])
    if (pair.is_array() && pair.size() == 2 && strcasecmp(pair[0].get<std::string>().c_str(), name.c_str()) == 0)
      return pair[1].get<std::string>();
  return std::nullopt;
}

}  // namespace lx_test
