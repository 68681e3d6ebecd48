// The sign-in commands of the page. The shell judges whether the calling window shows its own
// page and passes that verdict in (`own_page`, taken when the command runs); forget serves every
// admitted page. The task commands answer the call themselves, later.
#pragma once
#include "webapp/app.h"

namespace lumox {

lx::webapp::Reply signin_state_command(lx::webapp::Invoke& call, bool own_page);
void signin_mint_command(lx::webapp::Invoke call, bool own_page);
void signin_share_command(lx::webapp::Invoke call, bool own_page);
void signin_forget_command(lx::webapp::Invoke call);
void signin_forget_here_command(lx::webapp::Invoke call, bool own_page);

}  // namespace lumox
