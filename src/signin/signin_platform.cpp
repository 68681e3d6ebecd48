/*
 * Copies two build settings into strings for the shared sign-in library; the overload without a
 * directory asks for the shared one at each call and passes it to the overload that builds the
 * context.
 */
#include "signin/signin_platform.h"

#include <lumox/settings.h>

#include "shared-signin/net/shared_dir.h"

namespace lumox {

signin::PlatformValues platform_values() {
  return {std::string(settings::platform_base_url), std::string(settings::vault_service_name)};
}

signin::VaultNames shell_vault_names() { return signin::vault_names(std::string(settings::vault_service_name)); }

signin::SigninContext make_signin_context(std::string dir) {
  return signin::make_signin_context(platform_values(), std::move(dir));
}

signin::SigninContext make_signin_context() { return make_signin_context(signin::shared_signin_dir()); }

}  // namespace lumox
