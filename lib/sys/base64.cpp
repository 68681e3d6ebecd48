#include "sys/base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace lx::sys {

namespace {

// Per input byte: its 6-bit value, or one of the markers below.
constexpr uint8_t kSkip = 0x80;
constexpr uint8_t kEnd = 0x81;
constexpr uint8_t kBad = 0xFF;

constexpr std::array<uint8_t, 256> make_values() {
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

constexpr std::array<uint8_t, 256> kValues = make_values();

// For the block loop: the bits each of the four characters of a block adds to the three output
// bytes, already in the order they lie in memory when the word is stored. Anything that is not
// a digit sets bit 24, so one OR and one compare tell whether a block is plain.
constexpr uint32_t kNotDigit = 0x01000000;

constexpr uint32_t place(uint32_t v) {
  // v holds the block's 24 bits, first byte highest; give the three bytes in store order.
  if constexpr (std::endian::native == std::endian::little) {
    return (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
  } else {
    return v << 8;
  }
}

struct BlockTables {
  std::array<uint32_t, 256> at[4];
};

constexpr BlockTables make_block_tables() {
  BlockTables t{};
  for (int c = 0; c < 256; ++c) {
    uint8_t v = kValues[c];
    for (int k = 0; k < 4; ++k)
      t.at[k][c] = v < 64 ? place(uint32_t(v) << (18 - 6 * k)) : kNotDigit;
  }
  return t;
}

constexpr BlockTables kBlocks = make_block_tables();

inline uint32_t block(const uint8_t* p) {
  return kBlocks.at[0][p[0]] | kBlocks.at[1][p[1]] | kBlocks.at[2][p[2]] | kBlocks.at[3][p[3]];
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  // Every four characters give at most three bytes; a block store writes four, hence the slack.
  std::string out;
  out.resize(text.size() / 4 * 3 + 4);
  auto* dst = reinterpret_cast<uint8_t*>(out.data());
  auto* const start = dst;

  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const auto* const end = p + text.size();
  uint32_t bits = 0;  // pending bits, right-aligned
  int pending = 0;    // how many of them: 0, 2, 4 or 6 between characters

  while (p < end) {
    // Whole blocks of four digits while the pending bits are byte-aligned.
    if (pending == 0) {
      while (end - p >= 8) {
        const uint32_t w0 = block(p), w1 = block(p + 4);
        if ((w0 | w1) >= kNotDigit) break;
        std::memcpy(dst, &w0, 4);
        std::memcpy(dst + 3, &w1, 4);
        dst += 6;
        p += 8;
      }
      if (end - p >= 4) {
        const uint32_t w = block(p);
        if (w < kNotDigit) {
          std::memcpy(dst, &w, 4);
          dst += 3;
          p += 4;
          continue;
        }
      }
      if (p == end) break;
    }
    // One character at a time: white space, the end mark, a bad byte or a short tail.
    const uint8_t v = kValues[*p++];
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
      return Error{"bad base64"};
    }
  }
  out.resize(static_cast<size_t>(dst - start));
  return out;
}

}  // namespace lx::sys
