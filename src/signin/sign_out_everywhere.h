// Sign out everywhere: tell the platform, drop the shared record and advance the marker that
// the user's other shells watch.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "shared-signin/net/signin_context.h"
#include "signin/signout_error.h"

namespace lumox {

// The failure when `signed-out-at` is there but no regular file (a link, a FIFO, ...).
inline constexpr std::string_view kMarkerNotAFile = "signed-out-at is not a regular file";

// Under the device lock. Gives whether a valid record was removed; fails with Busy, NoVault, or
// kMarkerNotAFile before anything is changed. Writes no log line.
SigninOutcome<bool> sign_out_everywhere(signin::SigninContext& context);

// The marker that follows `previous`: the current time, or previous + 1 when the clock stands
// behind it. The largest value has no successor and is kept.
int64_t next_signout_marker(int64_t previous, int64_t now);

// Gives `signed-out-at` in the shared directory open as `dir_fd` the value: a new file renamed
// over the old one, so the old file (or whatever it is linked to) is never written. False when
// it could not be written or what stands at the name is not a regular file.
bool write_signed_out_at_in(int dir_fd, int64_t value);
// The same in `dir`, once it passes the shared directory's check.
bool write_signed_out_at(const std::string& dir, int64_t value);

// Whether `signed-out-at` in the directory open as `dir_fd` is absent or a regular file.
bool marker_may_be_written(int dir_fd);

}  // namespace lumox
