/*
 * Checks how the argument readers take a named value out of a command body, and the exact text
 * they give when they refuse it. The first test runs a table: each row pairs a body with a small
 * reader that fixes the function, command and key, and outcome() reduces the result to "ok" or its
 * error. The table therefore says nothing about the value that was read; the second test compares
 * values, including absent and narrowed ones. A change to a rejection text has to be made in the
 * table too.
 */
#include "json/args.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using lx::json::Body;
using lx::json::Json;

Body json_body(const char* text) { return Body{Json::parse(text)}; }
Body bytes_body() { return Body{std::vector<uint8_t>{1, 2, 3}}; }

// The text a failed read gives, or "ok".
template <class R>
std::string outcome(const R& r) {
  return r.ok() ? "ok" : r.error();
}

// One row: read is applied to body and must give want; what serves as the label of a failure.
struct Case {
  const char* what;
  Body body;
  std::function<std::string(const Body&)> read;
  std::string want;
};

// Each of these readers fixes a command and a key, and both names turn up in the rejection text. A
// row that switches to another reader needs its want changed to match.
std::string read_text(const Body& b) { return outcome(lx::json::arg_string(b, "tts_speak", "text")); }
std::string read_rate(const Body& b) { return outcome(lx::json::arg_opt_f64(b, "tts_speak", "rate")); }
std::string read_total(const Body& b) { return outcome(lx::json::arg_opt_u64(b, "lumox_update_begin", "total")); }
std::string read_width(const Body& b) { return outcome(lx::json::arg_f64(b, "lumox_window_ctl", "width")); }
std::string read_flag(const Body& b) { return outcome(lx::json::arg_bool(b, "cmd", "flag")); }
std::string read_count(const Body& b) { return outcome(lx::json::arg_i64(b, "cmd", "count")); }
std::string read_any(const Body& b) { return outcome(lx::json::arg_value(b, "cmd", "v")); }

TEST(Args, RejectionTexts) {
  // A bytes payload is refused for optional keys as well, unlike a JSON body that is not an
  // object: there an optional key counts as absent and reads as ok.
  const std::string bytes_text =
      "invalid args `text` for command `tts_speak`: command tts_speak expected a value for key text "
      "but the IPC call used a bytes payload";
  // Null is a wrong type for a required string but counts as a missing key for arg_value. A number
  // of the wrong kind is an invalid type, such as 1.0 for u64, while an integer outside the range
  // is an invalid value, such as -1 for u64 or 9223372036854775808 for i64, one above the largest.
  // Integers are accepted where f64 is expected, and keys match by exact case.
  Case cases[] = {
      {"empty object", json_body("{}"), read_text,
       "invalid args `text` for command `tts_speak`: command tts_speak missing required key text"},
      {"present string", json_body(R"({"text":"hi","extra":1})"), read_text, "ok"},
      {"key in another case", json_body(R"({"Text":"hi"})"), read_text,
       "invalid args `text` for command `tts_speak`: command tts_speak missing required key text"},
      {"number for a string", json_body(R"({"text":5})"), read_text,
       "invalid args `text` for command `tts_speak`: invalid type: integer `5`, expected a string"},
      {"null for a required string", json_body(R"({"text":null})"), read_text,
       "invalid args `text` for command `tts_speak`: invalid type: null, expected a string"},
      {"array body", json_body(R"(["hi"])"), read_text,
       "invalid args `text` for command `tts_speak`: command tts_speak missing required key text"},
      {"string body", json_body(R"("hi")"), read_text,
       "invalid args `text` for command `tts_speak`: command tts_speak missing required key text"},
      {"bytes, required", bytes_body(), read_text, bytes_text},
      {"bytes, optional", bytes_body(), read_rate,
       "invalid args `rate` for command `tts_speak`: command tts_speak expected a value for key rate "
       "but the IPC call used a bytes payload"},
      {"string for a number", json_body(R"({"rate":"abc"})"), read_rate,
       "invalid args `rate` for command `tts_speak`: invalid type: string \"abc\", expected f64"},
      {"escaped string", json_body(R"({"rate":"a\"b"})"), read_rate,
       "invalid args `rate` for command `tts_speak`: invalid type: string \"a\\\"b\", expected f64"},
      {"null optional", json_body(R"({"rate":null})"), read_rate, "ok"},
      {"absent optional", json_body("{}"), read_rate, "ok"},
      {"optional in non-object", json_body("42"), read_rate, "ok"},
      {"integer for f64", json_body(R"({"width":800})"), read_width, "ok"},
      {"negative float for f64", json_body(R"({"width":-1.5})"), read_width, "ok"},
      {"map for f64", json_body(R"({"width":{}})"), read_width,
       "invalid args `width` for command `lumox_window_ctl`: invalid type: map, expected f64"},
      {"sequence for f64", json_body(R"({"width":[1]})"), read_width,
       "invalid args `width` for command `lumox_window_ctl`: invalid type: sequence, expected f64"},
      {"fraction for u64", json_body(R"({"total":1.5})"), read_total,
       "invalid args `total` for command `lumox_update_begin`: invalid type: floating point `1.5`, expected u64"},
      {"float written whole for u64", json_body(R"({"total":1.0})"), read_total,
       "invalid args `total` for command `lumox_update_begin`: invalid type: floating point `1.0`, expected u64"},
      {"negative for u64", json_body(R"({"total":-1})"), read_total,
       "invalid args `total` for command `lumox_update_begin`: invalid value: integer `-1`, expected u64"},
      {"boolean for u64", json_body(R"({"total":true})"), read_total,
       "invalid args `total` for command `lumox_update_begin`: invalid type: boolean `true`, expected u64"},
      {"largest u64", json_body(R"({"total":18446744073709551615})"), read_total, "ok"},
      {"string for bool", json_body(R"({"flag":"true"})"), read_flag,
       "invalid args `flag` for command `cmd`: invalid type: string \"true\", expected a boolean"},
      {"above i64", json_body(R"({"count":9223372036854775808})"), read_count,
       "invalid args `count` for command `cmd`: invalid value: integer `9223372036854775808`, expected i64"},
      {"negative i64", json_body(R"({"count":-9223372036854775808})"), read_count, "ok"},
      {"any value", json_body(R"({"v":[1,{"a":2}]})"), read_any, "ok"},
      {"any value, null", json_body(R"({"v":null})"), read_any,
       "invalid args `v` for command `cmd`: command cmd missing required key v"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the label tells which one failed.
  for (const auto& c : cases) EXPECT_EQ(c.read(c.body), c.want) << c.what;
}

TEST(Args, Values) {
  Body b = json_body(R"({"text":"héllo","rate":1.25,"total":7,"count":-3,"flag":false,"pitch":2})");
  EXPECT_EQ(lx::json::arg_string(b, "c", "text").value(), "héllo");
  EXPECT_EQ(lx::json::arg_opt_f64(b, "c", "rate").value(), std::optional<double>(1.25));
  // An integer in the JSON is converted for a float reader: 2 gives 2.0f.
  EXPECT_EQ(lx::json::arg_opt_f32(b, "c", "pitch").value(), std::optional<float>(2.0f));
  EXPECT_EQ(lx::json::arg_u64(b, "c", "total").value(), 7u);
  EXPECT_EQ(lx::json::arg_opt_i64(b, "c", "count").value(), std::optional<int64_t>(-3));
  EXPECT_EQ(lx::json::arg_opt_bool(b, "c", "flag").value(), std::optional<bool>(false));
  // An absent optional key is a success that holds nullopt, not an error.
  EXPECT_EQ(lx::json::arg_opt_string(b, "c", "lang").value(), std::nullopt);
  EXPECT_EQ(lx::json::arg_opt_value(b, "c", "missing").value(), std::nullopt);
  // 1e300 is far above the largest float, about 3.4e38; narrowing must give an infinity with the
  // sign kept rather than an error.
  Body huge = json_body(R"({"rate":1e300,"low":-1e300})");
  EXPECT_EQ(lx::json::arg_opt_f32(huge, "c", "rate").value(), std::optional<float>(INFINITY));
  EXPECT_EQ(lx::json::arg_opt_f32(huge, "c", "low").value(), std::optional<float>(-INFINITY));
}

}  // namespace
