// The sign-in commands of the page. The task commands answer the call themselves, later.
#pragma once
#include "webapp/app.h"

namespace lumox {

lx::webapp::Reply lumox_signin_state(lx::webapp::Invoke& call);
void lumox_signin_mint(lx::webapp::Invoke call);
void lumox_signin_share(lx::webapp::Invoke call);
void lumox_signin_forget(lx::webapp::Invoke call);
void lumox_signin_forget_here(lx::webapp::Invoke call);

}  // namespace lumox
