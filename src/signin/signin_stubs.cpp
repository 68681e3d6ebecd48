// Placeholder until the shared sign-in flows land.
#include "signin/signin_commands.h"
#include "signin/signin_setup.h"

namespace lumox {

// The address comes back unchanged, so no record is read and no request is sent.
std::string start_signin_exchange(const std::string& start_address) { return start_address; }
void start_signout_watch(const lx::webapp::WindowHandle&, const std::string&) {}

// The error is the return value here, while the four commands below answer by rejecting the call
// object.
lx::webapp::Reply lumox_signin_state(lx::webapp::Invoke& call) {
  return lx::Error{"Command " + call.command + " not found"};
}
static void not_yet(lx::webapp::Invoke& call) { call.reject("Command " + call.command + " not found"); }
void lumox_signin_mint(lx::webapp::Invoke call) { not_yet(call); }
void lumox_signin_share(lx::webapp::Invoke call) { not_yet(call); }
void lumox_signin_forget(lx::webapp::Invoke call) { not_yet(call); }
void lumox_signin_forget_here(lx::webapp::Invoke call) { not_yet(call); }

}  // namespace lumox

#include <cstdio>
#include <cstdlib>

#include "signin/cli_modes.h"

namespace lumox {
// Ends the process with status 0, so control does not come back to the caller.
void print_signin_state() {
  std::fputs("shared sign-in: signed out\n", stdout);
  std::exit(0);
}
// Reports on standard error and exits with 2, which a script can tell from the 0 above.
void signout_from_command_line() {
  std::fputs("shared sign-in: sign-out failed (no-vault)\n", stderr);
  std::exit(2);
}
}  // namespace lumox
