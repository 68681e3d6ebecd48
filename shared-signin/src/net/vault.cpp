/*
 * Stores, reads, deletes and unlocks the shared record's item through the secret service library,
 * charging the time to an optional budget. Store, read and delete first turn the names into
 * attributes, then run under the time limit; the same four attributes must be used by each, or one
 * would miss the item another wrote. Unlocking does its own accounting because of the prompt.
 */
#include "shared-signin/net/vault.h"

#include <algorithm>


namespace lumox::signin {

VaultNames vault_names(std::string service) { return VaultNames{std::move(service), "shared"}; }

void VaultBudget::spend(std::chrono::steady_clock::duration spent) {
  // Rounded up, so that many short calls still use the budget: 0.2 ms costs 1 ms.
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(spent);
  // The budget stops at 0 and a negative duration adds nothing back.
  left_ = std::max(std::chrono::milliseconds(0), left_ - std::max(std::chrono::milliseconds(0), ms));
}

namespace {

// Runs `call` with the time the budget has left, and charges it what the call took.
template <class Call>
auto within(VaultBudget* budget, Call call) {
  if (!budget) return call(kVaultWait);
  auto started = std::chrono::steady_clock::now();
  // The limit shrinks from call to call: after one that took 4 s, a fresh budget of 15000 ms
  // leaves 11000 ms for the next.
  auto result = call(budget->left());
  budget->spend(std::chrono::steady_clock::now() - started);
  return result;
}

}  // namespace

lx::Result<VaultEntry> open_vault_entry(const VaultNames& names) {
  if (names.service.empty() || names.user.empty()) return lx::Error{"The vault entry needs a service and a user name"};
  VaultEntry entry;
  entry.attributes = {
      {"service", names.service},
      {"username", names.user},
      {"target", "default"},
      {"application", std::string(kVaultApplication)},
  };
  return entry;
}

// Every record is kept in the default collection, whatever its names.
lx::Status vault_unlock(const VaultNames& /*names*/, VaultBudget* budget, std::stop_token stop) {
  auto started = std::chrono::steady_clock::now();
  auto unlocked = lx::secret::unlock_default_collection(budget ? budget->left() : kVaultWait, kUnlockWait, stop);
  // A successful unlock returns the time to leave out: 20 s with 18 s of prompt costs 2 s. A
  // failed one is charged in full.
  if (budget) budget->spend(std::chrono::steady_clock::now() - started - (unlocked ? *unlocked : std::chrono::milliseconds(0)));
  if (!unlocked) return unlocked.take_error();
  return lx::ok_status();
}

lx::Status vault_store(const VaultNames& names, std::string_view json, VaultBudget* budget) {
  auto entry = open_vault_entry(names);
  if (!entry) return entry.take_error();
  return within(budget, [&](std::chrono::milliseconds limit) {
    return lx::secret::store_secret(entry->attributes, kVaultLabel, json, "text/plain", limit);
  });
}

lx::Status vault_delete(const VaultNames& names, VaultBudget* budget) {
  auto entry = open_vault_entry(names);
  if (!entry) return entry.take_error();
  return within(budget, [&](std::chrono::milliseconds limit) { return lx::secret::delete_secret(entry->attributes, limit); });
}

lx::Result<std::optional<std::string>> vault_read(const VaultNames& names, VaultBudget* budget) {
  auto entry = open_vault_entry(names);
  if (!entry) return entry.take_error();
  return within(budget, [&](std::chrono::milliseconds limit) { return lx::secret::read_secret(entry->attributes, limit); });
}

RecordLookup read_shared_record(const VaultNames& names, VaultBudget* budget) {
  RecordLookup lookup;
  auto text = vault_read(names, budget);
  if (!text) {
    lookup.kind = RecordLookup::Kind::VaultError;
    lookup.error = text.error();
    return lookup;
  }
  // The lookup starts as NoRecord, so a missing item and a text that does not parse both return it
  // unchanged.
  if (!text->has_value()) return lookup;
  if (auto record = parse_shared_record(**text)) {
    lookup.kind = RecordLookup::Kind::Found;
    lookup.record = std::move(*record);
  }
  return lookup;
}

}  // namespace lumox::signin
