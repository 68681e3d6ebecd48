// Where all shells of one user on one device keep their common sign-in files.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "sys/fs.h"
#include "sys/result.h"

namespace lumox::signin {

inline constexpr std::string_view kDeviceLockFile = "device.lock";
inline constexpr std::string_view kSignedOutAtFile = "signed-out-at";

// LUMOX_SIGNIN_DIR when set and not empty; else the runtime (or temporary) directory joined
// with "lumox-signin-" and a hash of HOME. Computed afresh on every call.
std::string shared_signin_dir();

// Whether `dir` may hold the sign-in files: a real directory (not a symbolic link), owned by
// the effective user and writable by no one else. Anyone may make a directory of the predicted
// name in a shared temporary directory first, so one that fails this is never used and never
// changed. The error is the reason, in words that follow "it is" / the OS error text.
lx::Status check_shared_dir(const std::string& dir);

// The directory opened (O_DIRECTORY | O_NOFOLLOW) and checked as above through the open handle.
// Its files are reached through the handle only (openat and the like), so a directory put at
// the path after the check is never read or written.
lx::Result<lx::sys::UniqueFd> open_shared_dir(const std::string& dir);

// Makes `dir` when it is missing (mode 0700, missing parents 0700, whatever the umask), narrows
// an own directory to 0700, then opens and checks it as open_shared_dir does.
lx::Result<lx::sys::UniqueFd> prepare_shared_dir(const std::string& dir);

// "the shared directory DIR cannot be used: REASON", for the command-line modes.
std::string unusable_dir_text(const std::string& dir, const std::string& reason);

// The 32-bit hash of HOME in the directory name (the low half of 64-bit FNV-1a).
uint32_t home_hash(std::string_view bytes);

}  // namespace lumox::signin
