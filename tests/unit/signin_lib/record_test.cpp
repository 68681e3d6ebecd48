/*
 * Pins down which texts count as a shared sign-in record and which fields come out of them. A
 * table of texts goes through parse_shared_record and is checked for acceptance first, then for
 * version, time and token. Other tests build records with new_shared_record, write one out with
 * shared_record_json and parse it again, which holds writer and parser to the same form. now_ms,
 * used to bracket a new record's time stamp, gets a plausibility check of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "shared-signin/net/clock.h"
#include "shared-signin/net/shared_record.h"

namespace {

using namespace lumox::signin;

// Sixteen bytes is also the shortest token accepted: cutting one byte off gives the refused
// 15-byte case.
const std::string kT16 = "Ab0+-./=_~cdefgh";  // every allowed kind of character, 16 bytes

std::string obj(const std::string& members) { return "{" + members + "}"; }
// Adds quotes but escapes nothing, so the argument must already be valid inside a JSON string; the
// slash in kT16 may stand there unescaped.
std::string q(const std::string& s) { return "\"" + s + "\""; }

// Rows with found false leave the last two fields at their defaults, and Table does not compare
// them.
struct RecordCase {
  const char* name;
  std::string text;
  bool found;
  // Zero is also what parsing must give when the text has no updated_at.
  int64_t updated_at = 0;
  std::string token = kT16;
};

std::vector<RecordCase> record_cases() {
  // Ends without updated_at or a closing brace, so a row can append one more member and vary that
  // alone.
  const std::string ok_members = "\"v\":1,\"user_id\":\"u1\",\"refresh_token\":" + q(kT16);
  return {
      {"canonical", obj(ok_members + ",\"updated_at\":1700000000000"), true, 1700000000000},
      {"extra member", obj(ok_members + ",\"note\":\"hi\",\"updated_at\":5"), true, 5},
      {"extra member of any value", obj("\"x\":{\"a\":1,\"a\":2},\"y\":[null]," + ok_members), true, 0},
      {"missing updated_at", obj(ok_members), true, 0},
      {"members in another order", obj("\"updated_at\":7,\"refresh_token\":" + q(kT16) + ",\"user_id\":\"u1\",\"v\":1"), true, 7},
      {"white space around", " \n\t" + obj(ok_members) + "\r\n ", true, 0},
      {"negative updated_at", obj(ok_members + ",\"updated_at\":-5"), true, -5},
      {"largest updated_at", obj(ok_members + ",\"updated_at\":9223372036854775807"), true, INT64_MAX},
      {"array of 3", "[1,\"u1\"," + q(kT16) + "]", true, 0},
      {"array of 4", "[1,\"u1\"," + q(kT16) + ",42]", true, 42},
      {"escape decoding to an allowed character", obj("\"v\":1,\"user_id\":\"u1\",\"refresh_token\":\"\\u0041b0+-./=_~cdefgh\""), true, 0,
       "Ab0+-./=_~cdefgh"},
      {"escaped slash", obj("\"v\":1,\"user_id\":\"u1\",\"refresh_token\":\"Ab0+-.\\/=_~cdefgh\""), true, 0},
      {"4096-byte token", obj("\"v\":1,\"user_id\":\"u1\",\"refresh_token\":" + q(std::string(4096, 'z'))), true, 0,
       std::string(4096, 'z')},
      {"64-byte user id", obj("\"v\":1,\"user_id\":" + q(std::string(64, 'u')) + ",\"refresh_token\":" + q(kT16)), true, 0},

      {"array of 2", "[1,\"u1\"]", false},
      {"array of 5", "[1,\"u1\"," + q(kT16) + ",42,0]", false},
      {"v 2", obj("\"v\":2,\"user_id\":\"u1\",\"refresh_token\":" + q(kT16)), false},
      {"v 0", obj("\"v\":0,\"user_id\":\"u1\",\"refresh_token\":" + q(kT16)), false},
      {"v 256", obj("\"v\":256,\"user_id\":\"u1\",\"refresh_token\":" + q(kT16)), false},
      {"v -1", obj("\"v\":-1,\"user_id\":\"u1\",\"refresh_token\":" + q(kT16)), false},
      {"v 1.0", obj("\"v\":1.0,\"user_id\":\"u1\",\"refresh_token\":" + q(kT16)), false},
      {"v as text", obj("\"v\":\"1\",\"user_id\":\"u1\",\"refresh_token\":" + q(kT16)), false},
      {"missing v", obj("\"user_id\":\"u1\",\"refresh_token\":" + q(kT16)), false},
      {"missing refresh_token", obj("\"v\":1,\"user_id\":\"u1\""), false},
      {"user id a number", obj("\"v\":1,\"user_id\":5,\"refresh_token\":" + q(kT16)), false},
      {"65-byte user id", obj("\"v\":1,\"user_id\":" + q(std::string(65, 'u')) + ",\"refresh_token\":" + q(kT16)), false},
      {"empty user id", obj("\"v\":1,\"user_id\":\"\",\"refresh_token\":" + q(kT16)), false},
      {"user id with a dot", obj("\"v\":1,\"user_id\":\"u.1\",\"refresh_token\":" + q(kT16)), false},
      {"15-byte token", obj("\"v\":1,\"user_id\":\"u1\",\"refresh_token\":" + q(kT16.substr(0, 15))), false},
      {"4097-byte token", obj("\"v\":1,\"user_id\":\"u1\",\"refresh_token\":" + q(std::string(4097, 'z'))), false},
      {"space in the token", obj("\"v\":1,\"user_id\":\"u1\",\"refresh_token\":\"Ab0+-./= _~cdefgh\""), false},
      {"escape decoding to a space", obj("\"v\":1,\"user_id\":\"u1\",\"refresh_token\":\"Ab0+-./=\\u0020_~cdefgh\""), false},
      {"escape decoding to NUL", obj("\"v\":1,\"user_id\":\"u1\",\"refresh_token\":\"Ab0+-./=\\u0000_~cdefgh\""), false},
      {"escape decoding to a non-ASCII letter", obj("\"v\":1,\"user_id\":\"u\\u00e91\",\"refresh_token\":" + q(kT16)), false},
      {"updated_at past 64 bits", obj(ok_members + ",\"updated_at\":9223372036854775808"), false},
      {"updated_at fractional", obj(ok_members + ",\"updated_at\":1.5"), false},
      {"updated_at null", obj(ok_members + ",\"updated_at\":null"), false},
      {"trailing text", obj(ok_members) + "x", false},
      {"two values", obj(ok_members) + obj(ok_members), false},
      {"duplicate member", obj(ok_members + ",\"v\":1"), false},
      {"duplicate unknown member", obj(ok_members + ",\"note\":1,\"note\":2"), false},
      {"duplicate spelled with an escape", obj(ok_members + ",\"\\u0076\":1"), false},
      {"byte order mark", "\xEF\xBB\xBF" + obj(ok_members), false},
      {"comment", "/*c*/" + obj(ok_members), false},
      {"a string", q(kT16), false},
      {"null", "null", false},
      {"empty text", "", false},
      {"malformed", "{\"v\":1,", false},
      {"not UTF-8", obj(ok_members + ",\"note\":\"\xff\""), false},
  };
}

TEST(SharedRecordParse, Table) {
  for (const auto& c : record_cases()) {
    auto got = parse_shared_record(c.text);
    // A mismatch here ends the whole table, while those below are reported and the loop goes on.
    ASSERT_EQ(got.has_value(), c.found) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->v, 1) << c.name;
    EXPECT_EQ(got->updated_at, c.updated_at) << c.name;
    // Comparing outside EXPECT_EQ keeps both tokens out of the failure output.
    EXPECT_TRUE(got->refresh_token == c.token) << c.name << ": token differs";
  }
}

TEST(SharedRecord, NewChecksUserThenToken) {
  EXPECT_FALSE(new_shared_record("", kT16));
  EXPECT_FALSE(new_shared_record(std::string(65, 'u'), kT16));
  EXPECT_FALSE(new_shared_record("u1", kT16.substr(0, 15)));
  // Sixteen bytes long, so the length passes and the exclamation mark alone causes the refusal.
  EXPECT_FALSE(new_shared_record("u1", std::string(15, 'a') + "!"));
  EXPECT_FALSE(new_shared_record("u1", std::string(4097, 'a')));
  // The clock is read before and after, so the stamp must lie between the two readings or equal
  // one of them.
  int64_t before = now_ms();
  auto r = new_shared_record("user_1-x", std::string(4096, 'a'));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->v, 1);
  EXPECT_EQ(r->user_id, "user_1-x");
  EXPECT_TRUE(r->refresh_token == std::string(4096, 'a'));
  EXPECT_GE(r->updated_at, before);
  EXPECT_LE(r->updated_at, now_ms());
}

TEST(SharedRecord, JsonIsCompactInMemberOrderAndReadsBack) {
  SharedRecord r{1, "u1", kT16, 1700000000000};
  // Compared byte for byte: no white space, and the order v, user_id, refresh_token, updated_at.
  const std::string want = "{\"v\":1,\"user_id\":\"u1\",\"refresh_token\":\"" + kT16 + "\",\"updated_at\":1700000000000}";
  EXPECT_TRUE(shared_record_json(r) == want) << "record text differs";
  auto back = parse_shared_record(shared_record_json(r));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->user_id, "u1");
  EXPECT_TRUE(back->refresh_token == kT16);
  EXPECT_EQ(back->updated_at, 1700000000000);
}

TEST(Clock, NowIsMillisecondsSinceTheEpoch) {
  // A count in seconds, about 1.7e9, would fall below the first bound, and one in microseconds,
  // about 1.7e15, above the second.
  int64_t a = now_ms();
  EXPECT_GT(a, 1600000000000);  // later than 2020
  EXPECT_LT(a, 4102444800000);  // earlier than 2100
}

}  // namespace
