/*
 * Checks, writes and reads the stored text of the shared session record. New and parsed records
 * pass the same two character and length checks, so neither path yields a record the other would
 * refuse for its id or token. Reading first turns the text into a JSON value, then finds the
 * members by name or position, and from_members judges them alike for both forms. Each failure
 * gives an empty result without a reason.
 */
#include "shared-signin/net/shared_record.h"

#include <nlohmann/json.hpp>

#include <set>

#include "shared-signin/net/clock.h"

namespace lumox::signin {

namespace {

using Json = nlohmann::json;

bool is_ascii_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Bytes that are not UTF-8 become the replacement character instead of throwing, which matters for
// a record filled in without the checks.
std::string json_string(const std::string& s) {
  return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A JSON integer within [lo, hi]; the reader keeps non-negative integers as unsigned.
std::optional<int64_t> integer_in(const Json& j, int64_t lo, int64_t hi) {
  if (j.is_number_unsigned()) {
    uint64_t u = j.get<uint64_t>();
    // The cast would turn 9223372036854775808 into INT64_MIN, which the full range used for
    // updated_at would accept.
    if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    auto s = static_cast<int64_t>(u);
    if (s < lo || s > hi) return std::nullopt;
    return s;
  }
  // Negative integers arrive here; a number written as 1.0 is a float and is refused below.
  if (j.is_number_integer()) {
    int64_t s = j.get<int64_t>();
    if (s < lo || s > hi) return std::nullopt;
    return s;
  }
  return std::nullopt;
}

// Borrowed pointers into the parsed document, which must outlive them; null means the member is
// absent.
struct Members {
  const Json* v = nullptr;
  const Json* user_id = nullptr;
  const Json* refresh_token = nullptr;
  const Json* updated_at = nullptr;
};

std::optional<SharedRecord> from_members(const Members& m) {
  if (!m.v || !m.user_id || !m.refresh_token) return std::nullopt;
  auto v = integer_in(*m.v, 0, 255);
  if (!v || !m.user_id->is_string() || !m.refresh_token->is_string()) return std::nullopt;
  int64_t updated_at = 0;
  // Absent gives 0, but a member that is present and not an integer, null included, rejects the
  // whole record.
  if (m.updated_at) {
    auto t = integer_in(*m.updated_at, INT64_MIN, INT64_MAX);
    if (!t) return std::nullopt;
    updated_at = *t;
  }
  if (*v != 1) return std::nullopt;
  const auto& user_id = m.user_id->get_ref<const std::string&>();
  const auto& token = m.refresh_token->get_ref<const std::string&>();
  if (!is_valid_user_id(user_id) || !is_valid_refresh_token(token)) return std::nullopt;
  return SharedRecord{1, user_id, token, updated_at};
}

}  // namespace

bool is_valid_user_id(std::string_view user_id) {
  if (user_id.empty() || user_id.size() > 64) return false;
  for (char c : user_id)
    if (!is_ascii_alnum(c) && c != '_' && c != '-') return false;
  return true;
}

bool is_valid_refresh_token(std::string_view token) {
  if (token.size() < 16 || token.size() > 4096) return false;
  for (char c : token)
    if (!is_ascii_alnum(c) && std::string_view("+-./=_~").find(c) == std::string_view::npos) return false;
  return true;
}

std::optional<SharedRecord> new_shared_record(std::string_view user_id, std::string_view refresh_token) {
  if (!is_valid_user_id(user_id) || !is_valid_refresh_token(refresh_token)) return std::nullopt;
  return SharedRecord{1, std::string(user_id), std::string(refresh_token), now_ms()};
}

std::string shared_record_json(const SharedRecord& record) {
  // Joined by hand because a Json object sorts its names, which would put refresh_token first and
  // v last.
  std::string out = "{\"v\":" + std::to_string(static_cast<unsigned>(record.v));
  out += ",\"user_id\":" + json_string(record.user_id);
  out += ",\"refresh_token\":" + json_string(record.refresh_token);
  out += ",\"updated_at\":" + std::to_string(record.updated_at) + "}";
  return out;
}

std::optional<SharedRecord> parse_shared_record(std::string_view text) {
  // The reader would skip a byte order mark, which is no JSON white space.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
  try {
    // The reader keeps the last of two equal names; a record with one twice is not valid.
    bool duplicate = false;
    std::set<std::string> seen;
    Json::parser_callback_t watch_names = [&](int depth, Json::parse_event_t event, Json& parsed) {
      // Depth 1 is the outermost object. {"v":1,"v":1} is refused though the values agree, and so
      // is a repeated unknown name; {"v":1,"x":{"v":2}} passes this test, its inner name being at
      // depth 2.
      if (depth == 1 && event == Json::parse_event_t::key && !seen.insert(parsed.get<std::string>()).second)
        duplicate = true;
      // Returning false would drop the member from the result.
      return true;
    };
    Json doc = Json::parse(text.begin(), text.end(), watch_names, /*allow_exceptions=*/false);
    if (doc.is_discarded() || duplicate) return std::nullopt;

    Members m;
    if (doc.is_object()) {
      for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() == "v") m.v = &*it;
        else if (it.key() == "user_id") m.user_id = &*it;
        else if (it.key() == "refresh_token") m.refresh_token = &*it;
        else if (it.key() == "updated_at") m.updated_at = &*it;
      }
    } else if (doc.is_array() && (doc.size() == 3 || doc.size() == 4)) {
      // The position alone decides the meaning here, so a fourth element that is no integer fails
      // in from_members.
      m.v = &doc[0];
      m.user_id = &doc[1];
      m.refresh_token = &doc[2];
      if (doc.size() == 4) m.updated_at = &doc[3];
    } else {
      return std::nullopt;
    }
    // The strings are copied into the record here, before `doc` and the pointers into it go.
    return from_members(m);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace lumox::signin
