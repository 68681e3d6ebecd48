#include "signin/signin_jobs.h"

#include "shared-signin/net/device_lock.h"
#include "shared-signin/net/platform_calls.h"
#include "shared-signin/net/shared_record.h"
#include "shared-signin/net/vault.h"
#include "signin/sign_out_everywhere.h"
#include "signin/signin_log.h"
#include "signin/signin_platform.h"
#include "sys/text.h"

namespace lumox {

namespace {

using signin::NetErrorKind;

SignoutError from_net(NetErrorKind kind) {
  switch (kind) {
    case NetErrorKind::Refused: return SignoutError::refused();
    case NetErrorKind::Unavailable: return SignoutError::other("unavailable");
    case NetErrorKind::BadReply: break;
  }
  return SignoutError::other("bad-reply");
}

bool blank(const std::string& text) {
  // Text that is not UTF-8 is not blank; the platform judges it.
  return lx::sys::is_valid_utf8(text) && lx::sys::trim_unicode(text).empty();
}

// Ticket -> client session -> stored record, under the lock the caller holds.
SigninOutcome<bool> store_session_of(signin::SigninContext& context, const std::string& ticket) {
  auto session = signin::exchange_ticket(context.client, context.platform_base_url, ticket);
  if (!session) return from_net(session.error());
  auto record = signin::new_shared_record(session->user_id, session->refresh_token);
  if (!record) return SignoutError::no_vault();
  // Replaces whatever is stored; the old record's token is not logged out.
  if (!signin::vault_store(context.vault, signin::shared_record_json(*record), &context.vault_budget)) return SignoutError::no_vault();
  return true;
}

// Unlocks the vault, takes the lock, runs `work`, releases the lock before the log line is written.
template <class Work>
SigninOutcome<bool> under_lock(signin::SigninContext& context, Work work) {
  // An unlock prompt waits for the person before the lock is taken, not while it is held.
  if (!signin::vault_unlock(context.vault, &context.vault_budget)) return SignoutError::no_vault();
  auto lock = signin::acquire_device_lock(context.dir, context.lock_wait);
  if (!lock.ok() || !lock->has_value()) return SignoutError::busy();
  SigninOutcome<bool> outcome = work();
  signin::release_device_lock(**lock);
  return outcome;
}

lx::Result<bool> finish(std::string_view job, std::string_view success_message, const SigninOutcome<bool>& outcome) {
  if (outcome.ok()) {
    signin_log(success_message);
    return outcome.value();
  }
  std::string word = outcome.error().text();
  signin_log(std::string(job) + ": " + word);
  return lx::Error{std::move(word)};
}

}  // namespace

lx::Result<bool> run_signin_mint_in(signin::SigninContext& context, const std::string& access) {
  SigninOutcome<bool> outcome = SignoutError::other("bad-token");
  if (!blank(access)) {
    outcome = under_lock(context, [&]() -> SigninOutcome<bool> {
      // Sent exactly as the page gave it, untrimmed.
      auto ticket = signin::mint_ticket(context.client, context.platform_base_url, access);
      if (!ticket) return from_net(ticket.error());
      return store_session_of(context, ticket.value());
    });
  }
  return finish("mint", "mint: shared record written", outcome);
}

lx::Result<bool> run_signin_adopt_in(signin::SigninContext& context, const std::string& ticket) {
  SigninOutcome<bool> outcome = SignoutError::other("bad-ticket");
  if (!blank(ticket)) outcome = under_lock(context, [&] { return store_session_of(context, ticket); });
  return finish("adopt", "adopt: shared record written", outcome);
}

lx::Result<bool> run_signin_forget_in(signin::SigninContext& context) {
  SigninOutcome<bool> outcome = sign_out_everywhere(context);
  if (outcome.ok() && !outcome.value()) {
    signin_log("forget: no record");
    return false;
  }
  return finish("forget", "forget: record removed", outcome);
}

lx::Result<bool> run_signin_mint(const std::string& access, const std::string& dir) {
  signin::SigninContext context = make_signin_context(dir);
  return run_signin_mint_in(context, access);
}

lx::Result<bool> run_signin_adopt(const std::string& ticket, const std::string& dir) {
  signin::SigninContext context = make_signin_context(dir);
  return run_signin_adopt_in(context, ticket);
}

lx::Result<bool> run_signin_forget(const std::string& dir) {
  signin::SigninContext context = make_signin_context(dir);
  return run_signin_forget_in(context);
}

}  // namespace lumox
