// What a sign-in operation needs, built afresh for each job or call site. The platform's values
// come from the shell that links this library (its build settings); the library has none.
#pragma once
#include <chrono>
#include <string>

#include "http/client.h"
#include "shared-signin/net/vault.h"

namespace lumox::signin {

inline constexpr std::chrono::milliseconds kLockWait{3000};

// The same for every shell of the platform.
struct PlatformValues {
  std::string base_url;       // the platform's web origin: its API calls and the browser hand-off
  std::string vault_service;  // the Secret Service name of the shared record's item
};

struct SigninContext {
  std::string dir;           // shared_signin_dir()
  VaultNames vault;          // vault_names(PlatformValues::vault_service)
  lx::http::Client client;   // signin_http_client(), used by this context's thread only
  std::chrono::milliseconds lock_wait = kLockWait;
  std::string platform_base_url;  // PlatformValues::base_url
  VaultBudget vault_budget;       // what this context's vault calls may take together
};

// The given shared directory, the platform's vault names and address, a new client and the
// 3 s lock wait.
SigninContext make_signin_context(const PlatformValues& platform, std::string dir);

}  // namespace lumox::signin
