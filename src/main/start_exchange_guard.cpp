#include "main/start_exchange_guard.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace lumox {

namespace {

// Set on the main thread before any exit path can run, read by those paths only.
std::shared_future<std::string> exchange_in_flight;
std::stop_source exchange_stop;
thread_local bool on_exchange_thread = false;

// Xlib's handler type, without Xlib's headers: Xlib is GDK's, loaded only on X11.
using IoErrorHandler = int (*)(void* display);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);

[[noreturn]] int on_display_lost(void*) {
  // GDK's own handler would have said so before ending the process.
  static constexpr char kLine[] = "lost the connection to the X display\n";
  (void)!::write(STDERR_FILENO, kLine, sizeof kLine - 1);
  finish_start_exchange();
  _exit(1);  // as GDK ends it: nothing more can be said to the X server
}

}  // namespace

std::shared_future<std::string> start_guarded_exchange(std::function<std::string(std::stop_token)> exchange) {
  auto run = [exchange = std::move(exchange), stop = exchange_stop.get_token()] {
    on_exchange_thread = true;
    return exchange(stop);
  };
  exchange_in_flight = std::async(std::launch::async, std::move(run)).share();
  return exchange_in_flight;
}

void finish_start_exchange() {
  if (!exchange_in_flight.valid() || on_exchange_thread) return;
  exchange_stop.request_stop();
  exchange_in_flight.wait();
}

void end_by_signal(int signal) {
  finish_start_exchange();
  std::fflush(nullptr);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  _exit(128 + signal);  // only if the signal was blocked
}

void wait_for_start_exchange_on_display_loss() {
  if (!exchange_in_flight.valid()) return;
  // GDK installs its handler when it opens the display; this one replaces it.
  if (auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(RTLD_DEFAULT, "XSetIOErrorHandler")))
    set(reinterpret_cast<IoErrorHandler>(&on_display_lost));
}

}  // namespace lumox

// The exit handlers run in the reverse order of their registration, and every library registers
// its own whenever it is first set up, on whatever thread: OpenSSL, set up by libcurl on the
// exchange thread, would tear itself down under a request still in flight. No handler of ours
// can be sure to come first, so exit() itself waits for the exchange before it runs any. The
// executable's definition comes first in the dynamic linker's search, for the libraries too.
extern "C" void exit(int status) noexcept {
  lumox::finish_start_exchange();
  using Exit = void (*)(int);
  static const auto next = reinterpret_cast<Exit>(dlsym(RTLD_NEXT, "exit"));
  if (next) next(status);
  _exit(status);
}
