#include "signin/sign_out_everywhere.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "shared-signin/net/clock.h"
#include "shared-signin/net/device_lock.h"
#include "shared-signin/net/platform_calls.h"
#include "shared-signin/net/shared_dir.h"
#include "shared-signin/net/signout_marker.h"
#include "shared-signin/net/vault.h"
#include "sys/fs.h"

namespace lumox {

int64_t next_signout_marker(int64_t previous, int64_t now) {
  if (previous == std::numeric_limits<int64_t>::max()) return previous;
  return std::max(now, previous + 1);
}

bool marker_may_be_written(int dir_fd) {
  struct stat st {};
  if (::fstatat(dir_fd, std::string(signin::kSignedOutAtFile).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

bool write_signed_out_at_in(int dir_fd, int64_t value) {
  // Never over a symbolic link, a FIFO or a device: only a regular file is the marker.
  if (!marker_may_be_written(dir_fd)) return false;
  return lx::sys::replace_file_at(dir_fd, std::string(signin::kSignedOutAtFile), signin::signed_out_at_text(value),
                                  0666)
      .ok();
}

bool write_signed_out_at(const std::string& dir, int64_t value) {
  auto opened = signin::open_shared_dir(dir);
  return opened && write_signed_out_at_in(opened->get(), value);
}

SigninOutcome<bool> sign_out_everywhere(signin::SigninContext& context) {
  // An unlock prompt waits for the person before the lock is taken, not while it is held.
  if (!signin::vault_unlock(context.vault, &context.vault_budget)) return SignoutError::no_vault();
  auto lock = signin::acquire_device_lock(context.dir, context.lock_wait);
  if (!lock.ok() || !lock->has_value()) return SignoutError::busy();
  // Held until this function returns, on every path.
  signin::DeviceLock guard = std::move(**lock);
  // Found before anything is deleted: a sign-out the other shells cannot learn of is no sign-out.
  // Every file from here on is reached through the directory the lock was taken in.
  const int dir_fd = guard.dir_fd();
  if (!marker_may_be_written(dir_fd)) return SignoutError::other(std::string(kMarkerNotAFile));

  signin::RecordLookup lookup = signin::read_shared_record(context.vault, &context.vault_budget);
  if (lookup.kind == signin::RecordLookup::Kind::VaultError) return SignoutError::no_vault();
  const bool removed = lookup.found();
  // The platform's answer does not matter: the session ends here either way.
  if (removed) signin::post_logout(context.client, context.platform_base_url, lookup.record.refresh_token);

  // Also when nothing valid was found, so that an entry that fails validation goes too.
  if (!signin::vault_delete(context.vault, &context.vault_budget)) return SignoutError::no_vault();

  // Without the marker the other shells miss the sign-out, but it has happened all the same.
  const int64_t marker = next_signout_marker(signin::read_signed_out_at_in(dir_fd), signin::now_ms());
  (void)write_signed_out_at_in(dir_fd, marker);
  return removed;
}

}  // namespace lumox
