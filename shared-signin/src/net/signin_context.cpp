/*
 * Gathers one job's settings, a new HTTP client and a fresh vault budget, passed in
 * SigninContext's member order.
 */
#include "shared-signin/net/signin_context.h"

#include "shared-signin/net/http_client.h"

namespace lumox::signin {

SigninContext make_signin_context(const PlatformValues& platform, std::string dir) {
  return SigninContext{std::move(dir), vault_names(platform.vault_service), signin_http_client(), kLockWait,
                       platform.base_url, VaultBudget{}};
}

}  // namespace lumox::signin
