// Where the shared sign-in plugs into start-up.
#pragma once
#include <string>

#include "webapp/app.h"

namespace lumox {

// Trades a stored shared record for a browser hand-off address; otherwise gives the start
// address back. Never fails; writes one log line.
std::string start_signin_exchange(const std::string& start_address);

// With shared sign-in on: the main window's focus listener and the watch thread.
void start_signout_watch(const lx::webapp::WindowHandle& main_window, const std::string& start_address);

}  // namespace lumox
