// The blocking sign-in jobs behind the page commands. Each makes its own context, writes one
// log line and gives a boolean or the error word the page receives.
#pragma once
#include <string>

#include "shared-signin/net/signin_context.h"
#include "sys/result.h"

namespace lumox {

// Access token of the page -> ticket -> client session -> shared record. Never false.
lx::Result<bool> run_signin_mint(const std::string& access, const std::string& dir);
// One-time ticket -> client session -> shared record. Never false.
lx::Result<bool> run_signin_adopt(const std::string& ticket, const std::string& dir);
// Sign out everywhere; gives whether a record was removed.
lx::Result<bool> run_signin_forget(const std::string& dir);

// The same with a context made by the caller.
lx::Result<bool> run_signin_mint_in(signin::SigninContext& context, const std::string& access);
lx::Result<bool> run_signin_adopt_in(signin::SigninContext& context, const std::string& ticket);
lx::Result<bool> run_signin_forget_in(signin::SigninContext& context);

}  // namespace lumox
