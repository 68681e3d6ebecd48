#include "signin/sign_out_everywhere.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "net/clock.h"
#include "net/device_lock.h"
#include "net/platform_calls.h"
#include "net/shared_dir.h"
#include "net/signout_marker.h"
#include "net/vault.h"
#include "sys/fs.h"

namespace lumox {

int64_t next_signout_marker(int64_t previous, int64_t now) {
  if (previous == std::numeric_limits<int64_t>::max()) return previous;
  return std::max(now, previous + 1);
}

bool write_signed_out_at(const std::string& dir, int64_t value) {
  const std::string path = lx::sys::join_path(dir, signin::kSignedOutAtFile);
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const std::string text = signin::signed_out_at_text(value);
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && errno != EINTR) ok = false;
  return ok;
}

SigninOutcome<bool> sign_out_everywhere(signin::SigninContext& context) {
  auto lock = signin::acquire_device_lock(context.dir, context.lock_wait);
  if (!lock.ok() || !lock->has_value()) return SignoutError::busy();
  // Held until this function returns, on every path.
  signin::DeviceLock guard = std::move(**lock);

  signin::RecordLookup lookup = signin::read_shared_record(context.vault);
  if (lookup.kind == signin::RecordLookup::Kind::VaultError) return SignoutError::no_vault();
  const bool removed = lookup.found();
  // The platform's answer does not matter: the session ends here either way.
  if (removed) signin::post_logout(context.client, lookup.record.refresh_token);

  // Also when nothing valid was found, so that an entry that fails validation goes too.
  if (!signin::vault_delete(context.vault)) return SignoutError::no_vault();

  // Without the marker the other shells miss the sign-out, but it has happened all the same.
  (void)lx::sys::create_dir_all(context.dir);
  const int64_t marker = next_signout_marker(signin::read_signed_out_at(context.dir), signin::now_ms());
  (void)write_signed_out_at(context.dir, marker);
  return removed;
}

}  // namespace lumox
