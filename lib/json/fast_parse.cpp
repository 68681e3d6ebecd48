/*
 * Parses JSON text into an nlohmann::json tree by recursive descent over one shared cursor, p_.
 * parse_json() makes a Reader for the text, and document() reads one value and accepts nothing but
 * whitespace after it. value() chooses a method by the first byte; array() and object() call it
 * again, one level deeper, to fill each child in place. The first failure records a message with
 * its byte offset, and the false it returns passes up through the callers, so a half-built tree is
 * dropped.
 */
#include "json/fast_parse.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace lx::json {
namespace {

using Json = nlohmann::json;

// What a byte means inside a string literal.
enum ByteClass : uint8_t { kPlain, kQuote, kBackslash, kControl, kLead, kBad };

// Built at compile time. 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could start only
// overlong forms, and 0xF5 upward would exceed U+10FFFF, so none of them may begin a sequence.
constexpr std::array<uint8_t, 256> kStringBytes = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c < 0x20) t[c] = kControl;
    else if (c == '"') t[c] = kQuote;
    else if (c == '\\') t[c] = kBackslash;
    else if (c < 0x80) t[c] = kPlain;
    else if (c >= 0xC2 && c <= 0xF4) t[c] = kLead;
    else t[c] = kBad;
  }
  return t;
}();

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Nonzero exactly when x has a zero byte: subtracting one borrows into its high bit, and ~x drops
// bytes whose high bit was already set. The borrow can also mark a 0x01 byte above a zero one, so
// the result tells whether, not where.
constexpr uint64_t zero_bytes(uint64_t x) { return (x - kOnes) & ~x & kHighBits; }

// Whether any of eight bytes is not plain ASCII string content: a quote, a backslash, a control
// character or a byte of a multi-byte sequence. Exact as a yes/no answer.
constexpr bool needs_care(uint64_t v) {
  // The same borrow, started by a byte below 0x20. Bytes from 0x80 up are masked out here and
  // caught by the high-bit test in the next line.
  uint64_t below_space = (v - kOnes * 0x20) & ~v & kHighBits;
  // XOR with a repeated character turns a matching byte into zero, which zero_bytes() then finds.
  return ((v & kHighBits) | below_space | zero_bytes(v ^ (kOnes * '"')) | zero_bytes(v ^ (kOnes * '\\'))) != 0;
}

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at p, or -1.
int hex4(const char* p) {
  // Reads without a bounds check, so the caller must know that four bytes are there.
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    int d = hex_value(p[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// Length of the well-formed UTF-8 sequence whose lead byte (0xC2..0xF4) is at p, or 0.
size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
  unsigned c = p[0];
  size_t n;
  // Limits for the second byte. Narrowing them for four lead bytes is enough to shut out overlong
  // forms, surrogates and values above U+10FFFF; later bytes may use the full continuation range.
  unsigned lo = 0x80, hi = 0xBF;
  if (c < 0xE0) {
    n = 2;
  } else if (c < 0xF0) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;  // overlong
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else {
    n = 4;
    if (c == 0xF0) lo = 0x90;  // overlong
    if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
  }
  // The length test comes first because p[1] may lie past the end.
  if (static_cast<size_t>(end - p) < n || p[1] < lo || p[1] > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if ((p[k] & 0xC0) != 0x80) return 0;
  return n;
}

// Encodes six bits per continuation byte: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, so C3 A9. It
// checks nothing; escape() passes no surrogates and nothing above U+10FFFF.
void append_code_point(std::string& out, uint32_t c) {
  char buf[4];
  size_t n;
  if (c < 0x80) {
    buf[0] = static_cast<char>(c);
    n = 1;
  } else if (c < 0x800) {
    buf[0] = static_cast<char>(0xC0 | (c >> 6));
    buf[1] = static_cast<char>(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    buf[0] = static_cast<char>(0xE0 | (c >> 12));
    buf[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    buf[2] = static_cast<char>(0x80 | (c & 0x3F));
    n = 3;
  } else {
    buf[0] = static_cast<char>(0xF0 | (c >> 18));
    buf[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    buf[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    buf[3] = static_cast<char>(0x80 | (c & 0x3F));
    n = 4;
  }
  out.append(buf, n);
}

// Works on pointers into the caller's text, which must outlive the Reader. begin_ stays fixed so
// that fail() can compute offsets.
class Reader {
 public:
  Reader(std::string_view text, LoneSurrogate lone)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), lone_(lone) {}

  bool document(Json& out) {
    // nlohmann skips one byte order mark at the very start, so a text with one reads the same.
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    if (!value(out, 0)) return false;
    skip_space();
    return p_ == end_ || fail("unexpected text after the value");
  }

  const std::string& error() const { return error_; }

 private:
  // The offset is taken from p_, so a caller that wants to point at an earlier byte moves p_ back
  // first, as number() and escape() do.
  bool fail(const char* what) {
    error_ = what;
    error_ += " at byte ";
    error_ += std::to_string(p_ - begin_);
    return false;
  }

  void skip_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool value(Json& out, int depth) {
    skip_space();
    if (p_ == end_) return fail("unexpected end of input");
    switch (*p_) {
      case '{': return object(out, depth);
      case '[': return array(out, depth);
      case '"': {
        ++p_;
        std::string s;
        if (!string(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't': return literal("true", out, true);
      case 'f': return literal("false", out, false);
      case 'n': return literal("null", out, nullptr);
      default:
        if (*p_ == '-' || is_digit(*p_)) return number(out);
        return fail("unexpected character");
    }
  }

  template <class V>
  bool literal(std::string_view word, Json& out, V v) {
    // Comparing lengths first keeps memcmp inside the text. What follows the word is the caller's
    // concern: "truex" reads as true here, then fails at the x.
    if (static_cast<size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
      return fail("invalid literal");
    p_ += word.size();
    out = v;
    return true;
  }

  bool array(Json& out, int depth) {
    // depth counts the enclosing containers, so 0 to 511 pass and 512 levels can nest. This bounds
    // the reader's own recursion too.
    if (depth >= kMaxJsonDepth) return fail("nesting too deep");
    ++p_;
    out = Json::array();
    auto& items = *out.get_ptr<Json::array_t*>();
    skip_space();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    for (;;) {
      // The child is read directly into its slot. Growth may move earlier items, but the reference
      // to the newest one is used just for this value() call, during which the array does not
      // grow.
      items.emplace_back();
      if (!value(items.back(), depth + 1)) return false;
      skip_space();
      if (p_ == end_) return fail("unexpected end of input");
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return fail("expected ',' or ']'");
      // A value must follow a comma: "[1,]" fails at the bracket, since the empty case is tested
      // only before the loop.
      ++p_;
    }
  }

  bool object(Json& out, int depth) {
    if (depth >= kMaxJsonDepth) return fail("nesting too deep");
    ++p_;
    out = Json::object();
    auto& members = *out.get_ptr<Json::object_t*>();
    skip_space();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    std::string key;
    for (;;) {
      skip_space();
      if (p_ == end_) return fail("unexpected end of input");
      if (*p_ != '"') return fail("expected a string key");
      ++p_;
      // string() appends, and the last round may have moved the key away or, for a repeated key,
      // left it intact; clearing covers both.
      key.clear();
      if (!string(key)) return false;
      skip_space();
      if (p_ == end_ || *p_ != ':') return fail("expected ':'");
      ++p_;
      // A repeated key keeps its last value, as nlohmann does: value() replaces the slot.
      auto slot = members.try_emplace(std::move(key)).first;
      if (!value(slot->second, depth + 1)) return false;
      skip_space();
      if (p_ == end_) return fail("unexpected end of input");
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return fail("expected ',' or '}'");
      ++p_;
    }
  }

  // After the opening quote; appends the content and consumes the closing quote. Runs of plain
  // bytes go into `out` in one append each.
  bool string(std::string& out) {
    // Bytes from run to p_ are accepted but not yet in out. They are appended at an escape or at
    // the closing quote, and run restarts after the escape.
    const char* run = p_;
    for (;;) {
      while (end_ - p_ >= 8) {
        uint64_t v;
        // memcpy because p_ need not be aligned for a 64-bit load. Byte order does not matter, as
        // needs_care() only answers yes or no.
        std::memcpy(&v, p_, 8);
        if (needs_care(v)) break;
        p_ += 8;
      }
      if (p_ == end_) return fail("unterminated string");
      auto c = static_cast<unsigned char>(*p_);
      switch (kStringBytes[c]) {
        case kPlain:
          ++p_;
          break;
        case kQuote:
          out.append(run, static_cast<size_t>(p_ - run));
          ++p_;
          return true;
        case kBackslash:
          out.append(run, static_cast<size_t>(p_ - run));
          ++p_;
          if (!escape(out)) return false;
          run = p_;
          break;
        case kControl:
          return fail("control character in string");
        case kLead: {
          auto u = reinterpret_cast<const unsigned char*>(p_);
          size_t n = utf8_sequence(u, reinterpret_cast<const unsigned char*>(end_));
          if (n == 0) return fail("invalid UTF-8 in string");
          // A checked sequence stays in the run and is copied unchanged with it.
          p_ += n;
          break;
        }
        default:
          return fail("invalid UTF-8 in string");
      }
    }
  }

  // After the backslash.
  bool escape(std::string& out) {
    if (p_ == end_) return fail("unterminated string");
    char e = *p_++;
    switch (e) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      // Steps back so the reported offset is that of the character after the backslash.
      default: --p_; return fail("invalid escape");
    }
    int unit = end_ - p_ >= 4 ? hex4(p_) : -1;
    if (unit < 0) return fail("\\u needs four hex digits");
    p_ += 4;
    if (unit < 0xD800 || unit > 0xDFFF) {
      append_code_point(out, static_cast<uint32_t>(unit));
      return true;
    }
    if (unit <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
      int low = hex4(p_ + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        p_ += 6;
        append_code_point(out, 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) +
                                   (static_cast<uint32_t>(low) - 0xDC00));
        return true;
      }
    }
    if (lone_ == LoneSurrogate::reject) return fail("unpaired surrogate escape");
    out += "\xEF\xBF\xBD";
    return true;
  }

  // Finds the end of the number by JSON's grammar first and converts afterwards, so from_chars
  // sees only text already checked.
  bool number(Json& out) {
    const char* start = p_;
    bool negative = *p_ == '-';
    if (negative) ++p_;
    const char* digits = p_;
    // A leading zero ends the integer part: "01" reads as 0, and the caller then refuses the 1.
    if (p_ < end_ && *p_ == '0') {
      ++p_;
    } else if (p_ < end_ && is_digit(*p_)) {
      while (p_ < end_ && is_digit(*p_)) ++p_;
    } else {
      return fail("invalid number");
    }
    const char* int_end = p_;
    bool integral = true;
    if (p_ < end_ && *p_ == '.') {
      integral = false;
      ++p_;
      if (p_ == end_ || !is_digit(*p_)) return fail("invalid number");
      while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      integral = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !is_digit(*p_)) return fail("invalid number");
      while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    if (integral) {
      // Integers that fit stay integers: unsigned when non-negative, signed when negative.
      uint64_t magnitude = 0;
      bool fits = true;
      for (const char* q = digits; q < int_end; ++q) {
        unsigned d = static_cast<unsigned>(*q - '0');
        // Tests before multiplying, since unsigned overflow would wrap silently. After
        // 1844674407370955161 a 5 still fits and a 6 does not.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / 10) {
          fits = false;
          break;
        }
        magnitude = magnitude * 10 + d;
      }
      if (fits && !negative) {
        out = magnitude;
        return true;
      }
      constexpr uint64_t kMinMagnitude = uint64_t{1} << 63;
      if (fits && magnitude <= kMinMagnitude) {
        // The magnitude 2^63 has no positive int64_t to negate, so it is mapped directly. "-0"
        // ends up as the signed integer 0.
        out = magnitude == kMinMagnitude ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
        return true;
      }
    }
    // Fractions, exponents and integers beyond 64 bits arrive here; 18446744073709551616 becomes a
    // double.
    double d = 0;
    auto [ptr, ec] = std::from_chars(start, p_, d);
    // from_chars reports too large and too small alike and leaves d unset. 1e400 is refused, while
    // 1e-400 reads as zero with its sign kept.
    if (ec == std::errc::result_out_of_range) {
      if (overflows(digits, p_)) {
        p_ = start;
        return fail("number out of range");
      }
      d = negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || ptr != p_ || !std::isfinite(d)) {
      p_ = start;
      return fail("invalid number");
    }
    out = d;
    return true;
  }

  // For a number out of double's range: whether it is too large (rather than too small), read
  // from the decimal exponent of its first significant digit.
  static bool overflows(const char* digits, const char* end) {
    // For 1e400 scale is 1 and the sum 401, so too large. For 0.001e-400 scale is -2 and the sum
    // -402, so too small. Out-of-range values lie far from zero on this scale, so the sign
    // decides.
    const char* q = digits;
    int64_t scale = 0;  // decimal exponent of the first significant digit, plus one
    bool seen = false;
    for (; q < end && is_digit(*q); ++q) {
      if (*q != '0') seen = true;
      if (seen) ++scale;
    }
    if (q < end && *q == '.') {
      for (++q; q < end && is_digit(*q); ++q) {
        if (seen) continue;
        if (*q != '0') seen = true;
        else --scale;
      }
    }
    if (!seen) return false;  // zero never leaves the range
    int64_t exponent = 0;
    if (q < end && (*q == 'e' || *q == 'E')) {
      ++q;
      bool minus = q < end && *q == '-';
      if (q < end && (*q == '+' || *q == '-')) ++q;
      // Digits past this cap are skipped but still consumed, which keeps a very long exponent from
      // overflowing int64_t.
      constexpr int64_t kCap = int64_t{1} << 40;
      for (; q < end && is_digit(*q); ++q)
        if (exponent < kCap) exponent = exponent * 10 + (*q - '0');
      if (minus) exponent = -exponent;
    }
    return scale + exponent > 0;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  LoneSurrogate lone_;
  std::string error_;
};

}  // namespace

Result<nlohmann::json> parse_json(std::string_view text, LoneSurrogate lone) {
  // Malformed text comes back as false from document(); the handlers are for exceptions such as a
  // failed allocation while the tree grows.
  try {
    Reader reader(text, lone);
    Json out;
    if (!reader.document(out)) return Error{reader.error()};
    return out;
  } catch (const std::exception&) {
    return Error{"out of memory reading JSON"};
  } catch (...) {
    return Error{"out of memory reading JSON"};
  }
}

}  // namespace lx::json
