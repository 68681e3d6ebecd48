/*
 * Writes bytes as %XX escapes and reads them back. Set membership is worked out at compile time
 * into a table with one bit per set, so the run-time test is a lookup and a shift. Everything
 * works on bytes, so a multi-byte UTF-8 character becomes several escapes.
 */
#include "url/percent_encode.h"

#include <array>

namespace lx::url {
namespace {

constexpr bool is_member(unsigned char c, EncodeSet set) {
  // These bytes belong to every set, so the strings below list printable ASCII only.
  if (c < 0x20 || c >= 0x7F) return true;
  std::string_view extra;
  switch (set) {
    case EncodeSet::C0Control: extra = ""; break;
    case EncodeSet::Fragment: extra = " \"<>`"; break;
    case EncodeSet::Query: extra = " \"#<>"; break;
    case EncodeSet::SpecialQuery: extra = " \"#<>'"; break;
    case EncodeSet::Path: extra = " \"#<>?^`{}"; break;
    case EncodeSet::Userinfo: extra = " \"#<>?^`{}/:;=@[\\]|"; break;
    case EncodeSet::Component: extra = " \"#<>?^`{}/:;=@[\\]|$%&+,"; break;
  }
  return extra.find(static_cast<char>(c)) != std::string_view::npos;
}

// Bit s of kTable[c] tells whether ASCII byte c is in EncodeSet(s).
constexpr std::array<uint8_t, 128> make_table() {
  // Seven sets fit the 8-bit entries; a ninth would need a wider type. "#" is in sets 2 to 6,
  // which gives 0x7C.
  std::array<uint8_t, 128> t{};
  for (int c = 0; c < 128; ++c)
    for (int s = 0; s <= static_cast<int>(EncodeSet::Component); ++s)
      if (is_member(static_cast<unsigned char>(c), static_cast<EncodeSet>(s))) t[c] |= static_cast<uint8_t>(1u << s);
  return t;
}

constexpr std::array<uint8_t, 128> kTable = make_table();
constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

bool in_encode_set(unsigned char b, EncodeSet set) {
  // Must come before the lookup, since the table has 128 entries.
  if (b >= 0x80) return true;
  return (kTable[b] >> static_cast<int>(set)) & 1u;
}

void percent_encode_append(std::string& out, std::string_view s, EncodeSet set) {
  size_t run = 0;  // start of the pending stretch that needs no encoding
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (!in_encode_set(b, set)) continue;
    // Flushes the stretch before the escaped byte: "a b" appends "a", then "%20", and leaves run
    // at 2 for the final append.
    out.append(s.data() + run, i - run);
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
    run = i + 1;
  }
  out.append(s.data() + run, s.size() - run);
}

std::string percent_encode(std::string_view s, EncodeSet set) {
  std::string out;
  out.reserve(s.size());
  percent_encode_append(out, s, set);
  return out;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Both digits must lie inside the input, so a trailing "%4" is copied as it stands.
    if (c == '%' && i + 2 < s.size() &&
        is_ascii_hex(static_cast<unsigned char>(s[i + 1])) && is_ascii_hex(static_cast<unsigned char>(s[i + 2]))) {
      out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(s[i + 1])) * 16 +
                                      hex_value(static_cast<unsigned char>(s[i + 2]))));
      // Decoded output is not scanned again: "%2541" becomes "%41", not "A".
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace lx::url
