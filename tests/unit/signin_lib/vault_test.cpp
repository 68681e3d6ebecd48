/*
 * Takes shared records through the real keyring: stored, read back, replaced and deleted.
 * vault_store, vault_read and vault_delete handle plain text under a pair of names, and
 * read_shared_record adds the parsing on top. The storing tests use names of their own and delete
 * their item at the end, and they need a keyring that is already unlocked.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <lumox/settings.h>

#include <string>

#include "../secret/keyring_probe.h"
#include "shared-signin/net/vault.h"

namespace {

using namespace lumox::signin;
using Kind = RecordLookup::Kind;

const std::string kToken = "Zx9+-./=_~token0";

// An item of this test alone, so that parallel runs never meet.
VaultNames test_names(const std::string& test) {
  // The pid separates processes and `test` separates the tests within one, as in
  // test.lumox.desktop.signin.cycle.4242.
  return VaultNames{"test.lumox.desktop.signin." + test + "." + std::to_string(getpid()), "shared"};
}

TEST(Vault, DefaultNames) {
  auto names = vault_names(std::string(lumox::settings::vault_service_name));
  EXPECT_EQ(names.service, lumox::settings::vault_service_name);
  EXPECT_EQ(names.user, "shared");
  auto entry = open_vault_entry(names);
  ASSERT_TRUE(entry.ok());
  const lx::secret::Attributes want = {{"service", std::string(lumox::settings::vault_service_name)},
                                       {"username", "shared"},
                                       {"target", "default"},
                                       {"application", "lumox-shared-signin"}};
  EXPECT_EQ(entry->attributes, want);
  // Names with an empty service can be built; the refusal comes when the entry is opened.
  EXPECT_FALSE(open_vault_entry(VaultNames{"", "shared"}).ok());
}

TEST(Vault, RecordStoredReadReplacedAndDeleted) {
  const VaultNames names = test_names("cycle");
  // An unlocked keyring is a precondition: prove it, or a locked one would pass as "no record".
  ASSERT_TRUE(vault_store(names, "probe").ok()) << "the test keyring is not usable";
  auto probe = vault_read(names);
  // Three separate answers: the keyring replied, an item exists, and its text is the one stored.
  ASSERT_TRUE(probe.ok() && probe->has_value() && **probe == "probe") << "the test keyring does not give back a secret";
  ASSERT_TRUE(vault_delete(names).ok());

  EXPECT_EQ(read_shared_record(names).kind, Kind::NoRecord);

  auto record = new_shared_record("user-1", kToken);
  ASSERT_TRUE(record);
  auto stored = vault_store(names, shared_record_json(*record));
  ASSERT_TRUE(stored.ok()) << stored.error();
  auto found = read_shared_record(names);
  ASSERT_EQ(found.kind, Kind::Found) << found.error;
  EXPECT_EQ(found.record.user_id, "user-1");
  EXPECT_TRUE(found.record.refresh_token == kToken);
  EXPECT_EQ(found.record.updated_at, record->updated_at);

  // Stored under the same names on purpose: the count of one item below shows that the second
  // store replaced the first.
  auto renewed = new_shared_record("user-2", kToken + "2");
  ASSERT_TRUE(vault_store(names, shared_record_json(*renewed)).ok());
  found = read_shared_record(names);
  ASSERT_EQ(found.kind, Kind::Found);
  EXPECT_EQ(found.record.user_id, "user-2");

  const lx::secret::Attributes attrs = open_vault_entry(names)->attributes;
  auto items = lx_test::stored_items(attrs);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(lx_test::own_attributes(items[0].attributes), attrs);
  EXPECT_EQ(items[0].content_type, "text/plain");

  ASSERT_TRUE(vault_delete(names).ok());
  EXPECT_EQ(read_shared_record(names).kind, Kind::NoRecord);
  // Deleting an item that is already gone counts as success, so callers need not look first.
  auto again = vault_delete(names);
  EXPECT_TRUE(again.ok()) << again.error();
}

TEST(Vault, InvalidStoredTextReadsAsNoRecordAndStays) {
  const VaultNames names = test_names("invalid");
  // The version alone makes this text invalid; the 16-byte token and the user id would pass.
  const std::string bad = "{\"v\":2,\"user_id\":\"u1\",\"refresh_token\":\"" + kToken + "\"}";
  ASSERT_TRUE(vault_store(names, bad).ok());
  // Text that does not parse is reported as no record, not as an error, and reading must not
  // delete or rewrite it.
  EXPECT_EQ(read_shared_record(names).kind, Kind::NoRecord);
  auto still = vault_read(names);
  ASSERT_TRUE(still.ok() && still->has_value());
  EXPECT_TRUE(**still == bad) << "the invalid item must be left in place";
  ASSERT_TRUE(vault_delete(names).ok());
}

}  // namespace
