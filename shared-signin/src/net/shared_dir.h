// Where all shells of one user on one device keep their common sign-in files.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "sys/result.h"

namespace lumox::signin {

inline constexpr std::string_view kDeviceLockFile = "device.lock";
inline constexpr std::string_view kSignedOutAtFile = "signed-out-at";

// LUMOX_SIGNIN_DIR when set and not empty; else the runtime (or temporary) directory joined
// with "lumox-signin-" and a hash of HOME. Computed afresh on every call.
std::string shared_signin_dir();

// The 32-bit hash of HOME in the directory name (the low half of 64-bit FNV-1a).
uint32_t home_hash(std::string_view bytes);

}  // namespace lumox::signin
