#include "shared-signin/net/vault.h"


namespace lumox::signin {

VaultNames vault_names(std::string service) { return VaultNames{std::move(service), "shared"}; }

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
lx::Status vault_unlock(const VaultNames& /*names*/) {
  return lx::secret::unlock_default_collection(kUnlockWait);
}

lx::Status vault_store(const VaultNames& names, std::string_view json) {
  auto entry = open_vault_entry(names);
  if (!entry) return entry.take_error();
  return lx::secret::store_secret(entry->attributes, kVaultLabel, json, "text/plain", kVaultWait);
}

lx::Status vault_delete(const VaultNames& names) {
  auto entry = open_vault_entry(names);
  if (!entry) return entry.take_error();
  return lx::secret::delete_secret(entry->attributes, kVaultWait);
}

lx::Result<std::optional<std::string>> vault_read(const VaultNames& names) {
  auto entry = open_vault_entry(names);
  if (!entry) return entry.take_error();
  return lx::secret::read_secret(entry->attributes, kVaultWait);
}

RecordLookup read_shared_record(const VaultNames& names) {
  RecordLookup lookup;
  auto text = vault_read(names);
  if (!text) {
    lookup.kind = RecordLookup::Kind::VaultError;
    lookup.error = text.error();
    return lookup;
  }
  if (!text->has_value()) return lookup;
  if (auto record = parse_shared_record(**text)) {
    lookup.kind = RecordLookup::Kind::Found;
    lookup.record = std::move(*record);
  }
  return lookup;
}

}  // namespace lumox::signin
