// Percent-encoding sets and helpers shared by the URL parser and the pattern canonicalisers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace lx::url {

enum class EncodeSet : uint8_t { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo, Component };

// True when byte b must be written as %XX in the given set (every byte >= 0x7F always is).
bool in_encode_set(unsigned char b, EncodeSet set);

// Appends s to out, writing each byte of the set as %XX (upper-case hex).
void percent_encode_append(std::string& out, std::string_view s, EncodeSet set);
std::string percent_encode(std::string_view s, EncodeSet set);

// Decodes every valid %XX sequence; anything else is copied unchanged.
std::string percent_decode(std::string_view s);

inline bool is_ascii_hex(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
inline bool is_ascii_alpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline unsigned char ascii_lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

}  // namespace lx::url
