#include "main/base64.h"

#include <array>
#include <cstdint>

namespace lumox {

namespace {

// Per input byte: its 6-bit value, or one of the markers below (all with the top bit set, so
// one OR over four entries tells whether a block holds anything but digits).
constexpr uint8_t kSkip = 0x80;
constexpr uint8_t kEnd = 0x81;
constexpr uint8_t kBad = 0xFF;

constexpr std::array<uint8_t, 256> make_table() {
  std::array<uint8_t, 256> t{};
  for (auto& v : t) v = kBad;
  for (int i = 0; i < 26; ++i) {
    t['A' + i] = static_cast<uint8_t>(i);
    t['a' + i] = static_cast<uint8_t>(26 + i);
  }
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<uint8_t>(52 + i);
  t['+'] = 62;
  t['/'] = 63;
  t['\t'] = t['\n'] = t['\r'] = t[' '] = kSkip;
  t['='] = kEnd;
  return t;
}

constexpr std::array<uint8_t, 256> kTable = make_table();

}  // namespace

lx::Result<std::string> decode_base64(std::string_view text) {
  // Every four characters give at most three bytes; one buffer, cut to size at the end.
  std::string out;
  out.resize(text.size() / 4 * 3 + 3);
  auto* dst = reinterpret_cast<uint8_t*>(out.data());
  auto* const start = dst;

  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const auto* const end = p + text.size();
  uint32_t bits = 0;  // pending bits, right-aligned
  int pending = 0;    // how many of them: 0, 2, 4 or 6 between characters

  while (p < end) {
    // Whole blocks of four digits while the pending bits are byte-aligned.
    if (pending == 0) {
      while (end - p >= 4) {
        const uint32_t a = kTable[p[0]], b = kTable[p[1]], c = kTable[p[2]], d = kTable[p[3]];
        if ((a | b | c | d) & 0x80) break;
        const uint32_t v = a << 18 | b << 12 | c << 6 | d;
        dst[0] = static_cast<uint8_t>(v >> 16);
        dst[1] = static_cast<uint8_t>(v >> 8);
        dst[2] = static_cast<uint8_t>(v);
        dst += 3;
        p += 4;
      }
      if (p == end) break;
    }
    // One character at a time: white space, the end mark, a bad byte or a short tail.
    const uint8_t v = kTable[*p++];
    if (v < 64) {
      bits = (bits << 6 | v) & 0xFFF;
      pending += 6;
      if (pending >= 8) {
        pending -= 8;
        *dst++ = static_cast<uint8_t>(bits >> pending);
      }
    } else if (v == kSkip) {
      continue;
    } else if (v == kEnd) {
      break;
    } else {
      return lx::Error{"bad base64"};
    }
  }
  out.resize(static_cast<size_t>(dst - start));
  return out;
}

}  // namespace lumox
