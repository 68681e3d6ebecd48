#include "signin/start_exchange.h"

#include <future>
#include <system_error>

#include "shared-signin/net/device_lock.h"
#include "shared-signin/net/platform_calls.h"
#include "shared-signin/net/shared_record.h"
#include "shared-signin/net/signout_marker.h"
#include "shared-signin/net/vault.h"
#include "shared-signin/url/handoff.h"
#include "signin/last_seen_signout.h"

namespace lumox {

std::string_view own_signin_word(OwnSigninReason reason) {
  switch (reason) {
    case OwnSigninReason::NoRecord: return "no-record";
    case OwnSigninReason::Refused: return "refused";
    case OwnSigninReason::Offline: return "offline";
    case OwnSigninReason::Busy: return "busy";
    case OwnSigninReason::NoVault: return "no-vault";
  }
  return "no-record";
}

std::string StartExchange::log_message() const {
  if (stopped) return "start: stopped before the refresh (the shell is ending)";
  if (!reason) return "start: shared session → ticket hand-off";
  return "start: own sign-in (" + std::string(own_signin_word(*reason)) + ")";
}

namespace {

using signin::NetErrorKind;

struct Stopped {};

// The locked part; the guard in the caller is released when it returns.
std::variant<std::string, OwnSigninReason, Stopped> exchange_under_lock(signin::SigninContext& context,
                                                                        const std::string& start_address,
                                                                        const std::stop_token& stop,
                                                                        const CallsPlatform& calls_platform) {
  signin::RecordLookup lookup = signin::read_shared_record(context.vault, &context.vault_budget);
  if (!lookup.found() && calls_platform) calls_platform(false);
  if (lookup.kind == signin::RecordLookup::Kind::VaultError) return OwnSigninReason::NoVault;
  if (!lookup.found()) return OwnSigninReason::NoRecord;
  // The last point at which the shell can end without losing the stored token.
  if (stop.stop_requested()) return Stopped{};
  if (calls_platform) calls_platform(true);

  auto session = signin::refresh_session(context.client, context.platform_base_url, lookup.record.refresh_token);
  if (!session) {
    if (session.error() == NetErrorKind::Refused) {
      (void)signin::vault_delete(context.vault, &context.vault_budget);
      return OwnSigninReason::Refused;
    }
    return OwnSigninReason::Offline;
  }

  auto renewed = signin::new_shared_record(lookup.record.user_id, session->refresh_token);
  if (!renewed) return OwnSigninReason::NoVault;

  // The renewed record goes to the Secret Service while the ticket is minted: the two wait on
  // different services and neither needs what the other gives. The outcome is read as if they
  // ran one after the other: a failed store wins (any ticket goes unused), and a refused
  // ticket deletes the record only once the store is done.
  const std::string json = signin::shared_record_json(*renewed);
  std::future<bool> stored;
  try {
    stored = std::async(std::launch::async, [&context, &json] {
      return signin::vault_store(context.vault, json, &context.vault_budget).ok();
    });
  } catch (const std::system_error&) {
    if (!signin::vault_store(context.vault, json, &context.vault_budget)) return OwnSigninReason::NoVault;
  }
  auto ticket = signin::mint_ticket(context.client, context.platform_base_url, session->token);
  if (stored.valid() && !stored.get()) return OwnSigninReason::NoVault;
  if (!ticket) {
    if (ticket.error() == NetErrorKind::Refused) {
      (void)signin::vault_delete(context.vault, &context.vault_budget);
      return OwnSigninReason::Refused;
    }
    return OwnSigninReason::Offline;
  }
  return signin::handoff_url(context.platform_base_url, ticket.value(), signin::normalize_next_path(start_address));
}

}  // namespace

StartExchange run_start_exchange(signin::SigninContext& context, const std::string& start_address,
                                 std::stop_token stop, const CallsPlatform& calls_platform) {
  // Seeded before the lock is asked for, whatever follows: a sign-out made before this start
  // must never be acted on by the watch.
  last_seen_signout.exchange(signin::read_signed_out_at(context.dir));

  StartExchange outcome{start_address, std::nullopt};
  auto fall_back = [&](OwnSigninReason reason) {
    outcome.reason = reason;
    if (calls_platform) calls_platform(false);
    return outcome;
  };
  // An unlock prompt waits for the person here, before the lock holds every other shell up.
  if (!signin::vault_unlock(context.vault, &context.vault_budget, stop) || stop.stop_requested()) {
    if (stop.stop_requested()) {
      outcome.stopped = true;
      return outcome;
    }
    return fall_back(OwnSigninReason::NoVault);
  }
  auto lock = signin::acquire_device_lock(context.dir, context.lock_wait);
  if (!lock.ok() || !lock->has_value()) return fall_back(OwnSigninReason::Busy);
  auto result = exchange_under_lock(context, start_address, stop, calls_platform);
  signin::release_device_lock(**lock);
  if (auto* address = std::get_if<std::string>(&result)) outcome.window_address = std::move(*address);
  else if (auto* reason = std::get_if<OwnSigninReason>(&result)) outcome.reason = *reason;
  else outcome.stopped = true;
  return outcome;
}

}  // namespace lumox
