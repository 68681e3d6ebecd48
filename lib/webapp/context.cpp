/*
 * Supplies embedded assets by path and reads and prints semantic versions. An asset is stored
 * brotli-compressed and is decoded afresh on each lookup, so the caller owns the bytes it gets.
 * Version parsing cuts the suffixes off the text from the right, checks each with the identifier
 * helpers, and then reads the three numbers from what is left. Its failures go through one helper
 * that quotes the whole input.
 */
#include "webapp/context.h"

#include <brotli/decode.h>

#include <limits>

namespace lx::webapp {
namespace {

struct BrotliDecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

// The whole stream decoded, or nothing when it is corrupt or truncated.
std::optional<std::vector<uint8_t>> brotli_decode(std::span<const uint8_t> in) {
  std::unique_ptr<BrotliDecoderState, BrotliDecoderDeleter> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return std::nullopt;
  std::vector<uint8_t> out;
  size_t avail_in = in.size();
  const uint8_t* next_in = in.data();
  uint8_t chunk[4096];
  for (;;) {
    size_t avail_out = sizeof chunk;
    uint8_t* next_out = chunk;
    BrotliDecoderResult r =
        BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // Appended before the result is looked at, because the final call can return success together
    // with the last bytes. A 10000-byte asset needs at least three rounds of the 4096-byte chunk.
    out.insert(out.end(), chunk, next_out);
    // Input left over after the end of the stream counts as corruption.
    if (r == BROTLI_DECODER_RESULT_SUCCESS) return avail_in == 0 ? std::optional(std::move(out)) : std::nullopt;
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // error, or input ended before the stream did
  }
}

bool is_ident_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A version number: "0" or digits without a leading zero, fitting in 64 bits.
std::optional<uint64_t> parse_number(std::string_view s) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. With v =
    // 1844674407370955161, a next digit of 5 gives exactly the 64-bit maximum and passes; for 6
    // the limit drops to 1844674407370955160 and the number is refused.
    if (v > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; numeric pre-release ones without leading zeros.
bool valid_identifiers(std::string_view s, bool numeric_without_leading_zero) {
  if (s.empty()) return false;
  size_t start = 0;
  for (;;) {
    size_t dot = s.find('.', start);
    std::string_view id = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) return false;
    for (char c : id)
      if (!is_ident_char(c)) return false;
    if (numeric_without_leading_zero && all_digits(id) && id.size() > 1 && id[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    // After a trailing dot this equals the length, the next identifier is empty, and the text is
    // refused.
    start = dot + 1;
  }
}

Error bad_version(std::string_view text, std::string_view why) {
  std::string s = "invalid semantic version \"";
  s += text;
  s += "\": ";
  s += why;
  return Error{std::move(s)};
}

}  // namespace

std::optional<std::vector<uint8_t>> EmbeddedAssetTable::get(std::string_view path) const {
  // An unknown path and an asset that fails to decode both give nullopt, so a caller cannot tell
  // them apart.
  for (const auto& e : entries_)
    if (e.path == path) return brotli_decode(e.brotli);
  return std::nullopt;
}

Result<SemVer> SemVer::parse(std::string_view text) {
  std::string_view rest = text;
  std::string_view build, pre;
  // The plus is looked for first because build metadata may contain dashes: in "1.2.3+a-b" the
  // dash must not start a pre-release. Below, the first dash splits, so "1.0.0-rc-1" has the
  // pre-release "rc-1".
  if (size_t plus = rest.find('+'); plus != std::string_view::npos) {
    build = rest.substr(plus + 1);
    rest = rest.substr(0, plus);
    if (!valid_identifiers(build, false)) return bad_version(text, "malformed build metadata");
  }
  if (size_t dash = rest.find('-'); dash != std::string_view::npos) {
    pre = rest.substr(dash + 1);
    rest = rest.substr(0, dash);
    if (!valid_identifiers(pre, true)) return bad_version(text, "malformed pre-release");
  }
  SemVer v;
  uint64_t* parts[3] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    size_t dot = rest.find('.');
    if ((i < 2) != (dot != std::string_view::npos)) return bad_version(text, "expected major.minor.patch");
    std::string_view num = rest.substr(0, dot);
    auto n = parse_number(num);
    if (!n) return bad_version(text, "malformed version number");
    *parts[i] = *n;
    rest = i < 2 ? rest.substr(dot + 1) : std::string_view{};
  }
  v.pre = std::string(pre);
  v.build = std::string(build);
  return v;
}

// Gives back exactly the text that parse accepted, since parse refuses leading zeros and empty
// suffixes.
std::string SemVer::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

}  // namespace lx::webapp
