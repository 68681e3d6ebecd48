// The page's sign-in commands as the dispatcher runs them: the shell's own-page verdict on the
// calling window, taken on the thread the command runs on, then the sign-in command itself.
#include "main/commands.h"
#include "main/trust_rules.h"
#include "signin/signin_commands.h"

namespace lumox {

Reply lumox_signin_state(Invoke& call) { return signin_state_command(call, is_own_page(call.window)); }

void lumox_signin_mint(Invoke call) {
  bool own_page = is_own_page(call.window);
  signin_mint_command(std::move(call), own_page);
}

void lumox_signin_share(Invoke call) {
  bool own_page = is_own_page(call.window);
  signin_share_command(std::move(call), own_page);
}

void lumox_signin_forget(Invoke call) { signin_forget_command(std::move(call)); }

void lumox_signin_forget_here(Invoke call) {
  bool own_page = is_own_page(call.window);
  signin_forget_here_command(std::move(call), own_page);
}

}  // namespace lumox
