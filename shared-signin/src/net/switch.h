// The on/off switch of the shared sign-in.
#pragma once

namespace lumox::signin {
// Off only when LUMOX_SHARED_SIGNIN, trimmed, is exactly "0". Read anew on every call.
bool shared_signin_enabled();
}  // namespace lumox::signin
