// The start-up exchange: a stored shared record becomes a browser hand-off address.
#pragma once
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "shared-signin/net/signin_context.h"

namespace lumox {

// Why the page has to sign in by itself.
enum class OwnSigninReason { NoRecord = 0, Refused = 1, Offline = 2, Busy = 3, NoVault = 4 };
std::string_view own_signin_word(OwnSigninReason reason);

struct StartExchange {
  std::string window_address;             // the hand-off address, or the start address
  std::optional<OwnSigninReason> reason;  // set when falling back to the start address
  bool stopped = false;                   // the shell ended before the refresh was sent
  // "start: shared session → ticket hand-off", "start: own sign-in (<word>)" or
  // "start: stopped before the refresh (the shell is ending)"
  std::string log_message() const;
};

// Told once, as soon as the exchange knows, whether it calls the platform: true just before
// the refresh goes out, false when it falls back without a call.
using CallsPlatform = std::function<void(bool)>;

// With shared sign-in on: seeds last_seen_signout from the marker, then, under the device lock,
// renews the stored record and mints a ticket. Blocks (lock wait, two HTTP calls); logs nothing.
// A stop request before the refresh is sent ends it there (the lock released, nothing changed);
// once the platform may have rotated the token, it runs to its end so that the new one is stored.
StartExchange run_start_exchange(signin::SigninContext& context, const std::string& start_address,
                                 std::stop_token stop = {}, const CallsPlatform& calls_platform = {});

}  // namespace lumox
