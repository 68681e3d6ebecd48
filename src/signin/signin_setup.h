// Where the shared sign-in plugs into start-up.
#pragma once
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "secret/session_bus.h"
#include "shared-signin/net/signin_context.h"
#include "signin/start_exchange.h"

#include "webapp/app.h"

namespace lumox {

// The start exchange with everything it needs of the environment already read (the switch, the
// shared directory, the HTTP client's proxies and trusted roots, the Secret Service's bus), so
// that it can run on a thread of its own while GTK starts up and changes the environment.
struct PreparedStartExchange {
  std::string start_address;
  std::optional<signin::SigninContext> context;  // nothing: shared sign-in is off
  std::shared_ptr<lx::secret::SessionBusHold> bus;
};
PreparedStartExchange prepare_start_exchange(const std::string& start_address);

// Trades a stored shared record for a browser hand-off address; otherwise gives the start
// address back. Never fails; writes one log line. Reads nothing of the environment. A stop
// request ends it early unless its refresh has been sent. `calls_platform` learns early whether
// the outcome can be other than the start address.
std::string run_prepared_start_exchange(PreparedStartExchange job, std::stop_token stop = {},
                                        const CallsPlatform& calls_platform = {});

// Both at once, on the calling thread.
std::string start_signin_exchange(const std::string& start_address);

// With shared sign-in on: the main window's focus listener and the watch thread.
void start_signout_watch(const lx::webapp::WindowHandle& main_window, const std::string& start_address);

}  // namespace lumox
