// The shared record's item in the Secret Service, and the operations on it.
#pragma once
#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "secret/secret_store.h"
#include "shared-signin/net/shared_record.h"
#include "sys/result.h"

namespace lumox::signin {

// The same in every shell of the platform, so that they all find the one item.
struct VaultNames {
  std::string service;  // the platform's vault service name
  std::string user;     // "shared"
};
// The names of the shared record under the platform's `service`.
VaultNames vault_names(std::string service);

// The fixed `application` attribute and label of the item.
inline constexpr std::string_view kVaultApplication = "lumox-shared-signin";
inline constexpr std::string_view kVaultLabel = "Lumox shared sign-in";
// Longest a vault call may block before it fails. Calls under the device lock must not hold
// every other shell up for long.
inline constexpr std::chrono::milliseconds kVaultWait{15000};
// How long an unlock prompt may wait for the person before it is dismissed. It is shown before
// the device lock is taken, so that nobody else waits on the person.
inline constexpr std::chrono::milliseconds kUnlockWait{120000};

// The time that one flow's vault calls (a start, a command-line mode, a job) may take together,
// so that a Secret Service that does not answer costs the flow kVaultWait once, not once per
// call. The time an unlock prompt is shown to the person is not counted. One thread at a time.
class VaultBudget {
 public:
  VaultBudget() = default;
  explicit VaultBudget(std::chrono::milliseconds total) : left_(total) {}
  std::chrono::milliseconds left() const { return left_; }
  void spend(std::chrono::steady_clock::duration spent);

 private:
  std::chrono::milliseconds left_ = kVaultWait;
};

// How one operation addresses the item: attributes service, username, target, application.
struct VaultEntry {
  lx::secret::Attributes attributes;
};
lx::Result<VaultEntry> open_vault_entry(const VaultNames& names);

// Each operation below waits at most what `budget` has left (kVaultWait without one) and takes
// what it used from it.

// Makes sure the collection the item lives in is unlocked, letting an unlock prompt wait for
// the person (kUnlockWait); the error when it stays locked or the service fails. A stop request
// dismisses a prompt that is shown.
lx::Status vault_unlock(const VaultNames& names, VaultBudget* budget = nullptr, std::stop_token stop = {});

// Creates the item or replaces its secret (content type text/plain).
lx::Status vault_store(const VaultNames& names, std::string_view json, VaultBudget* budget = nullptr);
// An item that does not exist counts as deleted.
lx::Status vault_delete(const VaultNames& names, VaultBudget* budget = nullptr);
// The stored secret; nothing when there is no item.
lx::Result<std::optional<std::string>> vault_read(const VaultNames& names, VaultBudget* budget = nullptr);

struct RecordLookup {
  enum class Kind { Found, NoRecord, VaultError };
  Kind kind = Kind::NoRecord;
  SharedRecord record;  // when Found
  std::string error;    // when VaultError: the storage's error text, never shown to a page

  bool found() const { return kind == Kind::Found; }
};

// Found, NoRecord (no item, or a stored text that is not a valid record; it is left in place)
// or VaultError.
RecordLookup read_shared_record(const VaultNames& names, VaultBudget* budget = nullptr);

}  // namespace lumox::signin
