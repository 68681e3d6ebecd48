#include "net/signin_context.h"

#include "net/http_client.h"
#include "net/shared_dir.h"

namespace lumox::signin {

SigninContext make_signin_context(std::string dir) {
  return SigninContext{std::move(dir), default_vault_names(), signin_http_client(), kLockWait};
}

SigninContext make_signin_context() { return make_signin_context(shared_signin_dir()); }

}  // namespace lumox::signin
