// The platform session every shell of the user shares, as stored in the Secret Service.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumox::signin {

struct SharedRecord {
  uint8_t v = 1;
  std::string user_id;        // 1-64 bytes of A-Z a-z 0-9 _ -
  std::string refresh_token;  // 16-4096 bytes of A-Z a-z 0-9 + - . / = _ ~
  int64_t updated_at = 0;     // ms since the epoch; not checked on reading
};

bool is_valid_user_id(std::string_view user_id);
bool is_valid_refresh_token(std::string_view token);

// A version 1 record dated now; nothing when the user id or the token breaks the rules.
std::optional<SharedRecord> new_shared_record(std::string_view user_id, std::string_view refresh_token);

// {"v":1,"user_id":"…","refresh_token":"…","updated_at":…}, compact, in this member order.
std::string shared_record_json(const SharedRecord& record);

// The record in a stored text: an object (unknown members skipped, `updated_at` optional, no
// member twice) or an array of 3 or 4 elements in member order. Nothing when it is not valid.
std::optional<SharedRecord> parse_shared_record(std::string_view text);

}  // namespace lumox::signin
