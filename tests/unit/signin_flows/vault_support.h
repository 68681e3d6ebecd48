// The shared record's one item in the test keyring, as the tests set it up and look at it.
#pragma once
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "shared-signin/net/shared_record.h"
#include "shared-signin/net/vault.h"
#include "signin/signin_platform.h"

namespace lx_test {

inline const std::string kStoredToken = "refresh-0123456789abcdefXYZ";

inline std::string record_text(const std::string& user_id, const std::string& token, int64_t updated_at = 1700000000000) {
  return lumox::signin::shared_record_json({1, user_id, token, updated_at});
}

inline void store_text(const std::string& text) {
  auto stored = lumox::signin::vault_store(lumox::shell_vault_names(), text);
  ASSERT_TRUE(stored.ok()) << "the test keyring is not usable: " << stored.error();
}

// The stored secret; nothing when there is no item.
inline std::optional<std::string> stored_text() {
  auto text = lumox::signin::vault_read(lumox::shell_vault_names());
  EXPECT_TRUE(text.ok()) << "the test keyring is not readable";
  return text.ok() ? *text : std::nullopt;
}

inline void clear_vault() {
  ASSERT_TRUE(lumox::signin::vault_delete(lumox::shell_vault_names()).ok());
}

// A lock file of another shell that holds the lock now.
inline void hold_lock_elsewhere(const std::string& dir) {
  std::string path = dir + "/device.lock";
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("99999\n", f);
  fclose(f);
}

}  // namespace lx_test
