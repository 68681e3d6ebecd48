// A D-Bus session bus of the test's own, with no service activation, so that nothing answers
// for org.freedesktop.secrets unless the test starts it. Must be set up before the process
// first talks to the session bus.
#pragma once
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sys/spawn.h"

namespace lx_test {

class PrivateBus {
 public:
  PrivateBus() {
    char tmpl[] = "/tmp/lx-bus-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir_ = tmpl;
    std::string socket = dir_ + "/bus";
    std::ofstream(dir_ + "/bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:path=" << socket << "</listen>"
           "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    auto pid = lx::sys::spawn({"dbus-daemon", "--nofork", "--config-file=" + dir_ + "/bus.conf"},
                              {lx::sys::Stdio::Null, lx::sys::Stdio::Null, lx::sys::Stdio::Inherit});
    if (!pid.ok()) return;
    pids_.push_back(*pid);
    for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (!std::filesystem::exists(socket)) return;
    address_ = "unix:path=" + socket;
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  ~PrivateBus() {
    for (auto it = pids_.rbegin(); it != pids_.rend(); ++it) {
      kill(*it, SIGTERM);
      if (!lx::sys::wait_child_for(*it, std::chrono::seconds(5))) {
        kill(*it, SIGKILL);
        (void)lx::sys::wait_child(*it);
      }
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool ok() const { return !address_.empty(); }
  const std::string& dir() const { return dir_; }
  // Children started here end with the bus.
  void adopt(pid_t pid) { pids_.push_back(pid); }
  // Starts a stand-in Secret Service on this bus, ending with it, and waits until it owns the
  // service's name; the error text when either fails.
  std::string start_secret_service(const std::vector<std::string>& argv);

 private:
  std::string dir_;
  std::string address_;
  std::vector<pid_t> pids_;
};

// Waits until something owns the Secret Service name on the (private) session bus.
inline bool wait_for_secret_service() {
  auto pid = lx::sys::spawn({"gdbus", "wait", "--session", "--timeout", "5", "org.freedesktop.secrets"},
                            {lx::sys::Stdio::Null, lx::sys::Stdio::Null, lx::sys::Stdio::Null});
  if (!pid.ok()) return false;
  auto rc = lx::sys::wait_child_for(*pid, std::chrono::seconds(10));
  return rc && *rc == 0;
}

inline std::string PrivateBus::start_secret_service(const std::vector<std::string>& argv) {
  auto pid = lx::sys::spawn(argv, {lx::sys::Stdio::Null, lx::sys::Stdio::Null, lx::sys::Stdio::Inherit});
  if (!pid.ok()) return pid.error();
  adopt(*pid);
  return wait_for_secret_service() ? "" : "nothing took the Secret Service name on the private bus";
}

}  // namespace lx_test
