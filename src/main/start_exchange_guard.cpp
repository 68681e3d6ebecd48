#include "main/start_exchange_guard.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace lumox {

namespace {

// Set on the main thread before any exit path can run, read by those paths only.
std::shared_future<std::string> exchange_in_flight;

void wait_for_exchange() {
  if (exchange_in_flight.valid()) exchange_in_flight.wait();
}

// Xlib's handler type, without Xlib's headers: Xlib is GDK's, loaded only on X11.
using IoErrorHandler = int (*)(void* display);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);

[[noreturn]] int on_display_lost(void*) {
  // GDK's own handler would have said so before ending the process.
  static constexpr char kLine[] = "lost the connection to the X display\n";
  (void)!::write(STDERR_FILENO, kLine, sizeof kLine - 1);
  wait_for_exchange();
  _exit(1);  // as GDK ends it: nothing more can be said to the X server
}

}  // namespace

void wait_for_start_exchange_at_exit(std::shared_future<std::string> exchange) {
  exchange_in_flight = std::move(exchange);
  std::atexit(wait_for_exchange);
}

void wait_for_start_exchange_on_display_loss() {
  if (!exchange_in_flight.valid()) return;
  // GDK installs its handler when it opens the display; this one replaces it.
  if (auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(RTLD_DEFAULT, "XSetIOErrorHandler")))
    set(reinterpret_cast<IoErrorHandler>(&on_display_lost));
}

}  // namespace lumox
