/*
 * Converts between code points and Punycode text. Encoder and decoder step through the same states
 * of n, position counter and bias, and share adapt and threshold because both must derive equal
 * values at each step. The encoder takes non-ASCII code points in rising order, and the decoder
 * inserts them in that order.
 */
#include "url/punycode.h"

#include <cstdint>

namespace lx::url {
namespace {

constexpr uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
constexpr uint32_t kInitialBias = 72, kInitialN = 128;
constexpr uint32_t kMaxInt = 0x7FFFFFFF;

// Returns the bias for the next number. The loop runs while delta exceeds 35 * 26 / 2 = 455,
// adding 36 per division by 35. A first delta of 745 with 6 points shrinks to 1 and gives 36 / 39
// = 0.
uint32_t adapt(uint32_t delta, uint32_t num_points, bool first_time) {
  delta = first_time ? delta / kDamp : delta / 2;
  delta += delta / num_points;
  uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

char encode_digit(uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

int decode_digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0' + 26;
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

// Clamps k - bias to 1..26, comparing first so that the unsigned subtraction cannot wrap.
uint32_t threshold(uint32_t k, uint32_t bias) {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

}  // namespace

std::optional<std::string> punycode_encode(const std::vector<char32_t>& input) {
  std::string out;
  uint32_t basic = 0;
  for (char32_t c : input) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++basic;
    }
  }
  uint32_t handled = basic;
  if (basic > 0) out.push_back('-');
  uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
  const auto total = static_cast<uint32_t>(input.size());
  while (handled < total) {
    uint32_t m = UINT32_MAX;
    // Finds the smallest code point not yet handled; handled < total means there is one.
    for (char32_t c : input)
      if (c >= n && c < m) m = c;
    // Dividing tests the limit before the product below is formed.
    if (m - n > (kMaxInt - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : input) {
      if (c < n) {
        if (++delta > kMaxInt) return std::nullopt;
      }
      if (c == n) {
        uint32_t q = delta;
        for (uint32_t k = kBase;; k += kBase) {
          const uint32_t t = threshold(k, bias);
          if (q < t) break;
          // For "bücher" delta is 124 * 6 + 1 = 745, written as digits 10, 21 and 0: "kva".
          out.push_back(encode_digit(t + (q - t) % (kBase - t)));
          q = (q - t) / (kBase - t);
        }
        out.push_back(encode_digit(q));
        bias = adapt(delta, handled + 1, handled == basic);
        delta = 0;
        ++handled;
      }
    }
    ++delta;
    ++n;
  }
  return out;
}

std::optional<std::vector<char32_t>> punycode_decode(std::string_view input) {
  std::vector<char32_t> out;
  size_t start = 0;
  const size_t delim = input.rfind('-');
  if (delim != std::string_view::npos) {
    for (size_t i = 0; i < delim; ++i) {
      const auto c = static_cast<unsigned char>(input[i]);
      if (c >= 0x80) return std::nullopt;
      out.push_back(c);
    }
    start = delim + 1;
  }
  uint32_t n = kInitialN, i = 0, bias = kInitialBias;
  size_t pos = start;
  while (pos < input.size()) {
    const uint32_t old_i = i;
    uint32_t w = 1;
    for (uint32_t k = kBase;; k += kBase) {
      // The input ended in the middle of a number.
      if (pos >= input.size()) return std::nullopt;
      const int digit = decode_digit(static_cast<unsigned char>(input[pos++]));
      if (digit < 0) return std::nullopt;
      const auto d = static_cast<uint32_t>(digit);
      if (d > (kMaxInt - i) / w) return std::nullopt;
      i += d * w;
      const uint32_t t = threshold(k, bias);
      if (d < t) break;
      if (w > kMaxInt / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    // The length after insertion. Whole multiples of it advance n and the remainder is the
    // position: 745 / 6 moves n from 128 to 252, with position 1.
    const auto count = static_cast<uint32_t>(out.size() + 1);
    bias = adapt(i - old_i, count, old_i == 0);
    if (i / count > kMaxInt - n) return std::nullopt;
    n += i / count;
    i %= count;
    // Surrogates and values past U+10FFFF are not characters, so the label is refused.
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    // Steps past the inserted code point, matching the position the encoder counts from.
    ++i;
  }
  return out;
}

}  // namespace lx::url
