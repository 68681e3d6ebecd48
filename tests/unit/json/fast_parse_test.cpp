/*
 * Checks parse_json against nlohmann's parser and against fixed expectations. Tricky texts,
 * strings with a special sequence at many offsets, megabyte strings and random texts go through
 * disagreement(), which returns an empty string when both readers agree, so these tests need no
 * expected values. For lone surrogates, the nesting limit and error texts, separate tests spell
 * out the result. TextMaker builds the random texts and damages copies of them, and shown() makes
 * a failing text printable.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "differential.h"
#include "json/fast_parse.h"

namespace {

using lx::json::LoneSurrogate;
using lx::json::parse_json;
using lx::json::differential::disagreement;
using lx::json::differential::identical;
using Json = nlohmann::json;
using namespace std::string_literals;

// Makes a text printable for a failure message: the first 120 bytes, with those outside 0x20 to
// 0x7E written as \xNN, so the bytes C3 A9 show as \xC3\xA9. A backslash in the text is printed as
// it is, so an escape written in the JSON can look the same as an escaped byte.
std::string shown(const std::string& s) {
  std::string out;
  for (unsigned char c : s.substr(0, 120)) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return s.size() > 120 ? out + "..." : out;
}

// A new text needs no expected result, since nlohmann's verdict is the reference. Literals with a
// NUL inside need the s suffix; without it the string would end at the first NUL. Several numbers
// sit on both sides of a limit: 1.7976931348623158e308 still rounds to the largest double while
// 1.7976931348623159e308 overflows, and 2.4703282292062327e-324 rounds to zero while
// 2.4703282292062328e-324 rounds to the smallest subnormal.
const std::vector<std::string> kTrickyTexts = {
    // literals, white space, what may stand around the value
    "", " ", "null", " null ", "\tnull\r\n", "nul", "nulll", "NULL", "true", "false", "tru", "truefalse",
    "\fnull", "\vnull", "\xC2\xA0null", "\xEF\xBB\xBFnull", "\xEF\xBB\xBF", "\xEF\xBBnull", " \xEF\xBB\xBFnull",
    "\xEF\xBB\xBF\xEF\xBB\xBFnull", "\xEF\xBB\xBF [1]", "null\0"s, "\0"s, "[1]\0garbage"s, "1\0"s, "true\0x"s,
    "/* c */ 1", "// c\n1", "[1,/*c*/2]", "1 2", "[1]x", "[1] ", "{} {}", "[]]",
    // numbers
    "0", "-0", "-0.0", "0.0", "-", "+1", "01", "-01", "00", "1.", "1.e1", ".5", "1e", "1e+", "1e-", "1E5", "1e+5",
    "1e-5", "1.5e3", "0e0", "-0e0", "0e-0", "0E+0", "--1", "1-", "0x10", "Infinity", "-Infinity", "NaN", "1_000",
    "9223372036854775807", "9223372036854775808", "-9223372036854775807", "-9223372036854775808",
    "-9223372036854775809", "18446744073709551615", "18446744073709551616", "-18446744073709551615",
    "-18446744073709551616", "100000000000000000000", "00000000000000000001", "1e308", "1.7976931348623157e308",
    "1.7976931348623158e308", "1.7976931348623159e308", "1e309", "-1e309", "1e-400", "-1e-400", "4.9e-324",
    "2.4703282292062328e-324", "2.4703282292062327e-324", "-2.4703282292062327e-324", "2.2250738585072011e-308",
    "0.1", "0.30000000000000004", "123456789012345678901234567890", "1e99999999999999999999",
    "1e-99999999999999999999", "-1e-99999999999999999999", "0e99999999999999999999", "0.0e-99999999999999999999",
    "0." + std::string(800, '0') + "1", "1" + std::string(400, '0'), "1" + std::string(400, '0') + ".5e-100",
    "0." + std::string(340, '0') + "1e340", "9007199254740993", "9007199254740993.0", "[-0,0,-0.0,0.0,1.0]",
    "[1,]", "[01]", "[-]", "[1.0e+]", "[1e5x]", "-1.5E-3", "1.0E", "2.",
    // strings: escapes
    "\"\"", "\"abc\"", "\"a", "\"", "\"\\\"", "\"\\\"\"", "\"\\\\\"", "\"\\/\"", "\"\\b\\f\\n\\r\\t\"", "\"\\a\"",
    "\"\\x41\"", "\"\\'\"", "\"\\u0041\"", "\"\\u00e9\"", "\"\\u00E9\"", "\"\\u0000\"", "\"\\u004\"", "\"\\u00G1\"",
    "\"\\u\"", "\"\\U0041\"", "\"\\uFFFF\"", "\"\\uFEFF\"", "\"\\u2028\\u2029\"", "\"\\uD83D\\uDE00\"",
    "\"\\ud83d\\ude00\"", "\"\\uDBFF\\uDFFF\"", "\"\\uD800\\uDC00\"", "\"\\uD83D\"", "\"\\uDE00\"", "\"\\uD83Dx\"",
    "\"\\uD83D\\u0041\"", "\"\\uD83D\\uD83D\\uDE00\"", "\"\\uD800\\uDBFF\"", "\"\\uD83D\\\"", "\"\\uD83D\\u12\"",
    "\"\\uD83D\\n\"",
    // strings: raw bytes
    "\"\x01\"", "\"\x1F\"", "\"\x7F\"", "\"\t\"", "\"\n\"", "\"\0\""s, "\"a\0b\""s, "\"\xC3\xA9\"", "\"\xC3\"",
    "\"\xC3\xA9", "\"\xC0\x80\"", "\"\xC0\"", "\"\xC1\"", "\"a\xF5\"", "\"\xF7\xBF\xBF\xBF\"", "\"\xC1\xBF\"",
    "\"\xC2\x80\"", "\"\xDF\xBF\"", "\"\xE0\x80\x80\"",
    "\"\xE0\x9F\xBF\"", "\"\xE0\xA0\x80\"", "\"\xED\x9F\xBF\"", "\"\xED\xA0\x80\"", "\"\xED\xBF\xBF\"",
    "\"\xEE\x80\x80\"", "\"\xEF\xBF\xBF\"", "\"\xF0\x8F\xBF\xBF\"", "\"\xF0\x90\x80\x80\"", "\"\xF4\x8F\xBF\xBF\"",
    "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"", "\"\xF8\x88\x80\x80\x80\"", "\"\xFF\"", "\"\xFE\"", "\"\x80\"",
    "\"\xBF\"", "\"\xE2\x82\"", "\"\xE2\x82\xAC\"", "\"\xE2\x82\x41\"", "\"\xF0\x9F\x98\"", "\"\xF0\x9F\x98\x80\"",
    "\"\xC3\xA9\xC3\"", "\xC3\xA9", "[\"\xC3\xA9\",\"\xFF\"]",
    // arrays and objects
    "[]", "[ ]", "[", "]", "[1", "[1,", "[1 2]", "[,1]", "[[]]", "[[],[[]],{}]", "{}", "{ }", "{", "}", "{\"a\"}",
    "{\"a\":}", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "{'a':1}", "{\"a\":1,\"a\":2}", "{\"a\":{\"x\":1},\"a\":[2]}",
    "{\"a\":[1,2],\"a\":{}}", "{\"b\":1,\"a\":2,\"b\":3}", "{\"\":0}", "{\"a\":1 \"b\":2}", "{1:1}", "{\"a\":1:2}",
    "{\"\\u0000\":1}", "{\"a\\u0000b\":1,\"a\":2}", "{\"\xC3\xA9\":1,\"\\u00e9\":2}", "{,}", "{\"a\":1,,\"b\":2}",
    "[\"a\",{\"b\":[null,true,false,-1,1.5,\"\\n\"]}]", " { \"k\" : [ 1 , 2 ] } ",
};

TEST(FastJson, TrickyTextsReadAsNlohmannReadsThem) {
  for (auto& text : kTrickyTexts) EXPECT_EQ(disagreement(text), "") << "text: " << shown(text);
}

// Special bytes at every offset around the eight-byte scanning step, in short and long strings.
TEST(FastJson, StringScanningHasNoBlindSpots) {
  const std::vector<std::string> specials = {
      "\"", "\\n", "\\u00e9", "\\uD83D\\uDE00", "\x01", "\x1F", "\x7F", "\xC3\xA9", "\xFF", "\xC3", "\x80",
      "\xE2\x82\xAC", "\xED\xA0\x80", "\xF0\x9F\x98\x80", "\\", "\\q", "\0"s};
  // Up to 20 bytes in front move the special sequence through more than two eight-byte steps, and
  // the lengths behind it include one below, equal to and one above a step. That makes 21 * 6 * 17
  // = 2142 texts, each checked whole and cut.
  for (size_t before = 0; before <= 20; ++before)
    for (size_t after : {0, 1, 7, 8, 9, 30})
      for (auto& s : specials) {
        std::string text = "\"" + std::string(before, 'a') + s + std::string(after, 'b') + "\"";
        EXPECT_EQ(disagreement(text), "") << "text: " << shown(text);
        // Drops the last quote. When the special is itself a quote with nothing after it, what
        // remains is a complete string; that is fine, as the check asks for agreement and not for
        // a refusal.
        text.pop_back();
        EXPECT_EQ(disagreement(text), "") << "unterminated: " << shown(text);
      }
}

TEST(FastJson, ReadsMegabyteStrings) {
  std::string big(1 << 20, 'x');
  EXPECT_EQ(disagreement("{\"data\":\"" + big + "\"}"), "");
  std::string mixed = big;
  mixed.replace(500000, 2, "\xC3\xA9");
  mixed.replace(700000, 2, "\\n");
  EXPECT_EQ(disagreement("[\"" + mixed + "\"]"), "");
  std::string bad = big;
  // The bad byte sits third from the end, so a reader that stops checking early would miss it.
  bad[bad.size() - 3] = '\xFF';
  EXPECT_EQ(disagreement("\"" + bad + "\""), "");
  bad = big;
  bad[123457] = '\x1F';
  EXPECT_EQ(disagreement("\"" + bad + "\""), "");
}

struct SurrogateCase {
  const char* text;
  const char* want;  // the string read with lone surrogates replaced; nullptr when refused anyway
};

const SurrogateCase kSurrogateCases[] = {
    {R"("\ud800")", "\xEF\xBF\xBD"},
    {R"("\uDFFF")", "\xEF\xBF\xBD"},
    {R"("a\ud800b")", "a\xEF\xBF\xBD" "b"},
    {R"("\ud800\u0041")", "\xEF\xBF\xBD" "A"},
    {R"("\ud800\ud800\udc00")", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
    {R"("\udc00\ud800")", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {R"("\ud800\"")", "\xEF\xBF\xBD\""},
    {R"("\ud800\n")", "\xEF\xBF\xBD\n"},
    {R"("\ud800)", nullptr},
    {R"("\ud800\u12")", nullptr},
    {R"("\ud800\x")", nullptr},
};

TEST(FastJson, LoneSurrogatesReadAsReplacementCharacter) {
  for (auto& c : kSurrogateCases) {
    EXPECT_TRUE(Json::parse(c.text, nullptr, false).is_discarded()) << c.text;
    EXPECT_FALSE(parse_json(c.text, LoneSurrogate::reject).ok()) << c.text;
    auto lenient = parse_json(c.text);
    if (!c.want) {
      EXPECT_FALSE(lenient.ok()) << c.text;
      continue;
    }
    ASSERT_TRUE(lenient.ok()) << c.text << ": " << lenient.error();
    EXPECT_EQ(*lenient, Json(c.want)) << c.text;
  }
  auto key = parse_json(R"({"\udfff":1,"\ud800":2})");
  ASSERT_TRUE(key.ok()) << key.error();
  // Both keys turn into U+FFFD and so become one key, where the later value wins. The 2u matters:
  // identical() tells unsigned from signed, and a plain 2 would make a signed number.
  EXPECT_TRUE(identical(*key, Json{{"\xEF\xBF\xBD", 2u}}));
}

TEST(FastJson, NestingIsBounded) {
  // Gives n openers, a 0, then n closers. The 0 adds no level, so the depth is n times the
  // containers in open; the mixed array and object text therefore uses limit / 2.
  auto nested = [](int n, const std::string& open, const std::string& close) {
    std::string s;
    for (int i = 0; i < n; ++i) s += open;
    s += "0";
    for (int i = 0; i < n; ++i) s += close;
    return s;
  };
  const int limit = lx::json::kMaxJsonDepth;
  EXPECT_TRUE(parse_json(nested(limit, "[", "]")).ok());
  EXPECT_TRUE(parse_json(nested(limit, "{\"a\":", "}")).ok());
  EXPECT_TRUE(parse_json(nested(limit / 2, "[{\"a\":", "}]")).ok());
  for (int n : {limit + 1, 100000}) {
    auto r = parse_json(nested(n, "[", "]"));
    ASSERT_FALSE(r.ok()) << n;
    // Each opener is one byte, so the first one too many, number limit + 1, sits at offset limit
    // whatever n is.
    EXPECT_EQ(r.error(), "nesting too deep at byte " + std::to_string(limit)) << n;
    EXPECT_FALSE(parse_json(nested(n, "{\"a\":", "}")).ok()) << n;
    EXPECT_FALSE(parse_json(std::string(n, '[')).ok()) << n;
  }
  // Just past the limit nlohmann reads it; the differential check expects the refusal.
  EXPECT_EQ(disagreement(nested(limit + 1, "[", "]")), "");
}

TEST(FastJson, ErrorsNameTheFaultAndWhere) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Offsets count bytes from 0. In [1,] the ] is byte 3, and in {"a" 1} the 1 is byte 5, where the
  // colon was due. For a number out of range the offset is where the number starts, not where it
  // grows too large.
  const Case cases[] = {
      {"", "unexpected end of input at byte 0"},
      {"[1,]", "unexpected character at byte 3"},
      {"{\"a\" 1}", "expected ':' at byte 5"},
      {"\"ab\x01\"", "control character in string at byte 3"},
      {"\"a\xC0\x80\"", "invalid UTF-8 in string at byte 2"},
      {"[1] 2", "unexpected text after the value at byte 4"},
      {"[1e999]", "number out of range at byte 1"},
  };
  for (auto& c : cases) {
    auto r = parse_json(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
}

// Random JSON texts shaped to reach the edges: boundary numbers, every escape, multi-byte and
// broken UTF-8, repeated keys; then the same texts damaged byte by byte.
class TextMaker {
 public:
  explicit TextMaker(uint64_t seed) : rng_(seed) {}

  std::string document() { return space() + value(0) + space(); }

  // Applies one to three edits: overwrite, erase, insert, cut off, or repeat a piece of up to
  // eight bytes elsewhere. Each round tests for empty again because an earlier edit can leave
  // nothing, and pick(0) would wrap n - 1 around to the largest size_t. The result may still be
  // valid JSON.
  std::string mutate(std::string s) {
    static const std::string kBytes = "\"\\{}[],:0-.eE+ \t\n\x01\x7F\x80\xBF\xC2\xC3\xE0\xED\xF0\xF4\xFFtfnu/*"s + '\0';
    int edits = 1 + pick(3);
    for (int i = 0; i < edits; ++i) {
      size_t at = s.empty() ? 0 : pick(s.size());
      switch (pick(6)) {
        case 0: if (!s.empty()) s[at] = static_cast<char>(pick(256)); break;
        case 1: if (!s.empty()) s[at] = kBytes[pick(kBytes.size())]; break;
        case 2: if (!s.empty()) s.erase(at, 1 + pick(3)); break;
        case 3: s.insert(at, 1, kBytes[pick(kBytes.size())]); break;
        case 4: s.resize(at); break;
        default: if (!s.empty()) s.insert(pick(s.size()), s.substr(at, 1 + pick(8))); break;
      }
    }
    return s;
  }

 private:
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  bool chance(int percent) { return pick(100) < static_cast<size_t>(percent); }

  std::string space() {
    std::string s;
    while (chance(25)) s += " \t\n\r"[pick(4)];
    return s;
  }

  std::string value(int depth) {
    // Beyond depth 6 the kinds run from 3 to 6, which are scalars, so the recursion ends with at
    // most seven containers inside one another.
    size_t kind = depth > 6 ? 3 + pick(4) : pick(8);
    switch (kind) {
      case 0: case 1: {
        std::string s = "[" + space();
        size_t n = pick(5);
        for (size_t i = 0; i < n; ++i) s += (i ? "," : "") + space() + value(depth + 1) + space();
        return s + "]";
      }
      case 2: {
        static const char* kKeys[] = {"a", "b", "", "\\u0061", "key", "\xC3\xA9"};
        std::string s = "{" + space();
        size_t n = pick(5);
        for (size_t i = 0; i < n; ++i) {
          std::string key = chance(70) ? std::string("\"") + kKeys[pick(6)] + "\"" : string_literal();
          s += (i ? "," : "") + space() + key + space() + ":" + space() + value(depth + 1) + space();
        }
        return s + "}";
      }
      case 3: case 4: return number();
      case 5: return string_literal();
      default: {
        static const char* kWords[] = {"true", "false", "null"};
        return kWords[pick(3)];
      }
    }
  }

  std::string digits(size_t n, bool leading_nonzero) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + (i == 0 && leading_nonzero ? 1 + pick(9) : pick(10)));
    return s;
  }

  std::string number() {
    static const char* kEdges[] = {"9223372036854775807", "9223372036854775808", "-9223372036854775808",
                                   "-9223372036854775809", "18446744073709551615", "18446744073709551616",
                                   "-0", "-0.0", "0", "1e308", "1e309", "1.7976931348623157e308",
                                   "1.7976931348623159e308", "4.9e-324", "2.4703282292062327e-324", "1e-400",
                                   "-1e-400", "9007199254740993", "0.1", "5e-324", "2.2250738585072014e-308"};
    if (chance(20)) return kEdges[pick(std::size(kEdges))];
    std::string s = chance(40) ? "-" : "";
    // One time in ten this gives 15 to 44 digits, which covers integers on both sides of the
    // 64-bit limits; otherwise 1 to 8.
    size_t int_len = chance(10) ? 15 + pick(30) : 1 + pick(8);
    s += chance(20) ? "0" : digits(int_len, true);
    if (chance(40)) s += "." + digits(chance(10) ? 20 + pick(400) : 1 + pick(6), false);
    if (chance(35)) {
      s += chance(50) ? "e" : "E";
      if (chance(50)) s += chance(50) ? "+" : "-";
      s += chance(15) ? digits(3, false) : digits(1 + pick(2), false);
    }
    return s;
  }

  std::string hex4(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, chance(50) ? "%04x" : "%04X", v);
    return buf;
  }

  std::string string_literal() {
    static const char* kEscapes[] = {"\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t"};
    static const char* kRaw[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF",
                                 "\xED\x9F\xBF", "\xE0\xA0\x80", "\x7F", "\xDF\xBF", "\xEE\x80\x80"};
    static const char* kBroken[] = {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3", "\x80", "\xFF",
                                    "\xE2\x82", "\x01", "\x1F", "\t"};
    std::string s = "\"";
    size_t parts = pick(6);
    for (size_t i = 0; i < parts; ++i) {
      switch (pick(9)) {
        case 0: case 1: s += std::string(pick(chance(10) ? 300 : 20), static_cast<char>('a' + pick(26))); break;
        case 2: s += kEscapes[pick(std::size(kEscapes))]; break;
        case 3: s += "\\u" + hex4(static_cast<unsigned>(pick(0x10000))); break;
        case 4: s += "\\u" + hex4(static_cast<unsigned>(pick(0x80))); break;
        case 5: {
          // c is the code point minus 0x10000; its upper and lower ten bits give the two halves.
          // For U+1F600 c is 0xF600: 0xF600 >> 10 is 0x3D, giving D83D, and the low bits 0x200
          // give DE00.
          unsigned c = static_cast<unsigned>(pick(0x100000));
          s += "\\u" + hex4(0xD800 + (c >> 10)) + "\\u" + hex4(0xDC00 + (c & 0x3FF));
          break;
        }
        // A single half from D800 to DFFF, lone unless a neighbouring part happens to complete the
        // pair.
        case 6: s += "\\u" + hex4(0xD800 + static_cast<unsigned>(pick(0x800))); break;
        case 7: s += kRaw[pick(std::size(kRaw))]; break;
        default: s += chance(30) ? kBroken[pick(std::size(kBroken))] : kRaw[pick(std::size(kRaw))]; break;
      }
    }
    return s + "\"";
  }

  std::mt19937_64 rng_;
};

TEST(FastJson, AgreesWithNlohmannOnGeneratedTexts) {
  // The fixed seed gives the same texts at each run of one build, so a failure can be repeated.
  TextMaker maker(20240611);
  int accepted = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string text = maker.document();
    if (!Json::parse(text, nullptr, false).is_discarded()) ++accepted;
    ASSERT_EQ(disagreement(text), "") << "text: " << shown(text);
    // Each damaged text starts from the undamaged one, so edits do not pile up: 4000 texts with
    // three copies each make 16000 checks.
    for (int m = 0; m < 3; ++m) {
      std::string damaged = maker.mutate(text);
      ASSERT_EQ(disagreement(damaged), "") << "text: " << shown(damaged);
    }
  }
  // The generator must keep producing texts nlohmann accepts, or the values go unchecked.
  EXPECT_GT(accepted, 1000);
}

}  // namespace
