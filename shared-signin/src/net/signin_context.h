// What a sign-in operation needs, built afresh for each job or call site.
#pragma once
#include <chrono>
#include <string>

#include "http/client.h"
#include "net/vault.h"

namespace lumox::signin {

inline constexpr std::chrono::milliseconds kLockWait{3000};

struct SigninContext {
  std::string dir;           // shared_signin_dir()
  VaultNames vault;          // default_vault_names()
  lx::http::Client client;   // signin_http_client(), used by this context's thread only
  std::chrono::milliseconds lock_wait = kLockWait;
};

// The shared directory of now, the default vault names, a new client and the 3 s lock wait.
SigninContext make_signin_context();
// The same with a directory resolved earlier by the caller.
SigninContext make_signin_context(std::string dir);

}  // namespace lumox::signin
