// This shell's platform values for the shared sign-in library, from its build settings.
#pragma once
#include <string>

#include "shared-signin/net/signin_context.h"
#include "shared-signin/net/vault.h"

namespace lumox {

// platform_base_url and vault_service_name.
signin::PlatformValues platform_values();
// The shared record's vault names under this shell's settings.
signin::VaultNames shell_vault_names();

// A context for one sign-in job: the shared directory given (or the one of now) and this
// shell's platform values.
signin::SigninContext make_signin_context(std::string dir);
signin::SigninContext make_signin_context();

}  // namespace lumox
