/*
 * Reads the switch from the environment; "00" or "false" leaves the sign-in on.
 */
#include "shared-signin/net/switch.h"

#include "sys/env.h"
#include "sys/text.h"

namespace lumox::signin {

bool shared_signin_enabled() {
  auto value = lx::sys::env_utf8("LUMOX_SHARED_SIGNIN");
  if (!value) return true;
  return lx::sys::trim_unicode(*value) != "0";
}

}  // namespace lumox::signin
