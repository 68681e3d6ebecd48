/*
 * Turns the host text of a URL into its serialised form or an error. parse_host repairs invalid
 * UTF-8 and settles the empty host, then parse_host_serialized chooses by shape: a leading "["
 * means IPv6, an opaque host is only checked and percent-encoded, and the rest is a domain. A
 * domain becomes lower-case ASCII, by way of a per-thread IDNA cache when it holds non-ASCII bytes
 * or percent signs. The forbidden-character check and the IPv4 test need that converted text,
 * since decoding can produce both delimiters and digits.
 */
#include "url/host_parser.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "sys/text.h"
#include "url/idna.h"
#include "url/percent_encode.h"
#include "url/url.h"

namespace lx::url {
namespace {

constexpr bool forbidden_host(unsigned char c) {
  switch (c) {
    case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Bit 0: forbidden host code point; bit 1: forbidden domain code point.
constexpr std::array<uint8_t, 256> make_forbidden_table() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    const bool host = forbidden_host(b);
    // The domain set is the host set plus the other control characters, "%" and DEL. A "%"
    // therefore passes in an opaque host, but is refused if a domain still has one after decoding.
    const bool domain = host || b < 0x20 || b == '%' || b == 0x7F;
    t[b] = static_cast<uint8_t>((host ? 1 : 0) | (domain ? 2 : 0));
  }
  return t;
}
constexpr std::array<uint8_t, 256> kForbidden = make_forbidden_table();

bool is_forbidden_host(unsigned char c) { return kForbidden[c] & 1; }
bool is_forbidden_domain(unsigned char c) { return kForbidden[c] & 2; }

// An IPv4 number: the value (saturated well above 2^32) or none.
std::optional<uint64_t> parse_ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  unsigned radix = 10;
  // The prefix picks the radix: "0x1F" is 31, "010" is 8, "08" fails, and a lone "0" stays
  // decimal. A bare "0x" leaves no digits and counts as 0.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    unsigned digit;
    if (radix == 16 && is_ascii_hex(c)) digit = static_cast<unsigned>(hex_value(c));
    else if (is_ascii_digit(c) && static_cast<unsigned>(c - '0') < radix) digit = c - '0';
    else return std::nullopt;
    value = value * radix + digit;
    // Clamping after each digit keeps the next multiplication far below 2^64, so a long number
    // cannot wrap round into the valid range.
    if (value > (uint64_t{1} << 40)) value = uint64_t{1} << 40;  // far out of range; stays so
  }
  return value;
}

// Looks at the last label alone, ignoring one trailing dot. "example.0x10" counts as a number and
// then fails in parse_ipv4 instead of being accepted as a domain.
bool ends_in_a_number(std::string_view s) {
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  const size_t dot = s.rfind('.');
  std::string_view last = dot == std::string_view::npos ? s : s.substr(dot + 1);
  if (last.empty()) return false;
  bool digits = true;
  for (char c : last) digits = digits && is_ascii_digit(static_cast<unsigned char>(c));
  if (digits) return true;
  return parse_ipv4_number(last).has_value();
}

std::string serialize_ipv4(uint32_t v) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((v >> shift) & 0xFF);
    if (shift) out.push_back('.');
  }
  return out;
}

// Takes one to four parts, the last one filling all the bytes that the others leave. In "127.1"
// count is 2, so the 1 may be anything below 2^24; adding 127 << 24 gives 127.0.0.1.
Result<std::string> parse_ipv4(std::string_view input) {
  std::array<uint64_t, 4> numbers{};
  size_t count = 0;
  if (!input.empty() && input.back() == '.' && input.size() > 1) input.remove_suffix(1);
  size_t start = 0;
  while (true) {
    const size_t dot = input.find('.', start);
    const std::string_view part = input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Tested before the store, so a fifth part cannot write past the array.
    if (count == 4) return Error{"invalid IPv4 address: too many parts"};
    auto n = parse_ipv4_number(part);
    if (!n) return Error{"invalid IPv4 address"};
    numbers[count++] = *n;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (size_t i = 0; i + 1 < count; ++i)
    if (numbers[i] > 255) return Error{"invalid IPv4 address: part out of range"};
  if (numbers[count - 1] >= (uint64_t{1} << (8 * (5 - count)))) return Error{"invalid IPv4 address: out of range"};
  uint64_t v = numbers[count - 1];
  for (size_t i = 0; i + 1 < count; ++i) v += numbers[i] << (8 * (3 - i));
  return serialize_ipv4(static_cast<uint32_t>(v));
}

// Takes the text between the brackets and returns it with brackets. piece is the next of the eight
// 16-bit pieces to fill; compress is the index just after the piece that "::" stands for, or -1
// before any "::".
Result<std::string> parse_ipv6(std::string_view in) {
  std::array<uint16_t, 8> address{};
  int piece = 0;
  int compress = -1;
  size_t p = 0;
  // The end reads as -1, which no byte can equal, so looking ahead needs no bounds check.
  auto c = [&](size_t i) -> int { return i < in.size() ? static_cast<unsigned char>(in[i]) : -1; };
  const Error bad{"invalid IPv6 address"};
  if (c(p) == ':') {
    if (c(p + 1) != ':') return bad;
    p += 2;
    compress = ++piece;
  }
  while (c(p) != -1) {
    if (piece == 8) return bad;
    // The previous piece consumed its own colon, so one found here completes a "::". A second "::"
    // is refused because the split of zeros between the two would be ambiguous.
    if (c(p) == ':') {
      if (compress != -1) return bad;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && c(p) != -1 && is_ascii_hex(static_cast<unsigned char>(c(p)))) {
      value = value * 16 + static_cast<unsigned>(hex_value(static_cast<unsigned char>(c(p))));
      ++p;
      ++length;
    }
    // The digits just read as hex begin an embedded IPv4 address, so step back and read them as
    // decimal. The address fills two pieces, which is why piece may be at most 6.
    if (c(p) == '.') {
      if (length == 0) return bad;
      p -= static_cast<size_t>(length);
      if (piece > 6) return bad;
      int seen = 0;
      while (c(p) != -1) {
        int v4 = -1;
        if (seen > 0) {
          if (c(p) == '.' && seen < 4) ++p;
          else return bad;
        }
        if (c(p) == -1 || !is_ascii_digit(static_cast<unsigned char>(c(p)))) return bad;
        // A digit after a leading 0 is refused, so there is no octal here, unlike in parse_ipv4.
        // Testing against 255 at each digit also keeps v4 from overflowing.
        while (c(p) != -1 && is_ascii_digit(static_cast<unsigned char>(c(p)))) {
          const int number = c(p) - '0';
          if (v4 == -1) v4 = number;
          else if (v4 == 0) return bad;
          else v4 = v4 * 10 + number;
          if (v4 > 255) return bad;
          ++p;
        }
        // Two parts share a piece, high byte first: 192.168 gives 192 * 256 + 168 = 0xC0A8.
        address[static_cast<size_t>(piece)] = static_cast<uint16_t>(address[static_cast<size_t>(piece)] * 0x100 + v4);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) return bad;
      break;
    }
    if (c(p) == ':') {
      // A single colon at the end, as in "1:", is refused. In "1::" the second colon is left for
      // the next round.
      ++p;
      if (c(p) == -1) return bad;
    } else if (c(p) != -1) {
      return bad;
    }
    address[static_cast<size_t>(piece)] = static_cast<uint16_t>(value);
    ++piece;
  }
  // Moves the pieces read after "::" to the end, leaving zeros in the gap. "1::2" is stored as 1,
  // 0, 2 with piece 3 and compress 2, so one swap exchanges entries 2 and 7.
  if (compress != -1) {
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[static_cast<size_t>(piece)], address[static_cast<size_t>(compress + swaps - 1)]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return bad;
  }
  // Serialise, compressing the first longest run of two or more zero pieces.
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (address[static_cast<size_t>(i)] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[static_cast<size_t>(j)] == 0) ++j;
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      // The piece before the run has already written one colon, so only a run at the very start
      // writes both.
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    const unsigned v = address[static_cast<size_t>(i)];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned nibble = (v >> shift) & 15;
      // Leading zero digits are dropped, but the last digit is written regardless, so a zero piece
      // gives "0".
      if (nibble || started || shift == 0) {
        out.push_back(kHex[nibble]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

// An IDNA conversion costs far more than the rest of the parse and the same few hosts come back
// again and again, so each thread keeps the last results (the conversion depends on nothing else).
Result<std::string> cached_domain_to_ascii(std::string_view input) {
  struct Entry {
    std::string key;
    bool ok = false;
    std::string value;  // the ASCII domain, or the error text
  };
  constexpr size_t kSlots = 64;
  thread_local std::array<Entry, kSlots> cache;
  // Each host has one possible slot, and a newcomer replaces what is there. An empty key marks an
  // unused slot; the caller comes here only with a "%" or a non-ASCII byte, so input is not empty.
  // Failures are kept as well as results.
  Entry& slot = cache[std::hash<std::string_view>{}(input) % kSlots];
  if (!slot.key.empty() && slot.key == input) {
    if (slot.ok) return slot.value;
    return Error{slot.value};
  }
  // Decoding can break valid UTF-8, as "%FF" does, so the text is checked again before the
  // conversion.
  std::string domain = percent_decode(input);
  if (!sys::is_valid_utf8(domain)) domain = sys::to_utf8_lossy(domain);
  auto result = domain_to_ascii(domain);
  // Longer hosts are converted but not kept, which bounds the size of the keys held by each
  // thread.
  if (input.size() <= 256) {
    slot.key.assign(input);
    slot.ok = result.ok();
    slot.value = result ? *result : result.error();
  }
  return result;
}

// An opaque host gets no lower-casing, IDNA or IPv4 reading, so "127.1" stays as written.
Result<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input)
    if (is_forbidden_host(static_cast<unsigned char>(c))) return Error{"forbidden code point in host"};
  return percent_encode(input, EncodeSet::C0Control);
}

}  // namespace

Result<std::string> parse_host_serialized(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return Error{"invalid IPv6 address: no closing bracket"};
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (is_opaque) return parse_opaque_host(input);
  if (input.empty()) return Error{"empty host"};

  std::string ascii;
  bool plain = true;  // ASCII without percent signs: IDNA would only lower-case it
  for (char c : input) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || b == '%') {
      plain = false;
      break;
    }
  }
  if (plain) {
    ascii.resize(input.size());
    for (size_t i = 0; i < input.size(); ++i) {
      const auto b = static_cast<unsigned char>(input[i]);
      if (is_forbidden_domain(b)) return Error{"forbidden code point in host"};
      ascii[i] = static_cast<char>(ascii_lower(b));
    }
  } else {
    auto result = cached_domain_to_ascii(input);
    if (!result) return result.take_error();
    ascii = std::move(*result);
    // Checking the converted text catches delimiters that were percent-encoded: "a%2Fb" decodes to
    // "a/b" and is refused.
    for (char c : ascii)
      if (is_forbidden_domain(static_cast<unsigned char>(c))) return Error{"forbidden code point in host"};
  }
  if (ends_in_a_number(ascii)) return parse_ipv4(ascii);
  return ascii;
}

Result<std::string> parse_host(std::string_view input, bool is_special) {
  std::string valid;
  if (!sys::is_valid_utf8(input)) {
    valid = sys::to_utf8_lossy(input);
    input = valid;
  }
  // An empty host is an error only for a special scheme; otherwise it is a valid, empty result.
  if (input.empty()) {
    if (is_special) return Error{"empty host"};
    return std::string();
  }
  return parse_host_serialized(input, !is_special);
}

}  // namespace lx::url
