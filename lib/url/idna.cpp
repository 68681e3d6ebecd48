// ICU's UTS #46 converter does the mapping, normalisation, Punycode and validity checks of the
// whole domain. It always checks hyphen positions and DNS lengths, which the URL rules leave out,
// so those findings are dropped afterwards. Its mapping data is brought up to date first.
#include "url/idna.h"

#include <unicode/uidna.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>

#include "sys/text.h"
#include "url/percent_encode.h"

namespace lx::url {
namespace {

struct IdnaCloser {
  void operator()(UIDNA* p) const { uidna_close(p); }
};

// ICU's instances are immutable and may be used from several threads at once, so one serves all.
const UIDNA* converter() {
  static const std::unique_ptr<UIDNA, IdnaCloser> idna = [] {
    UErrorCode err = U_ZERO_ERROR;
    UIDNA* p = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                   UIDNA_NONTRANSITIONAL_TO_UNICODE,
                               &err);
    if (U_FAILURE(err)) {
      uidna_close(p);
      p = nullptr;
    }
    return std::unique_ptr<UIDNA, IdnaCloser>(p);
  }();
  return idna.get();
}

// Hyphens at the start, the end or in the third and fourth place, empty labels and over-long
// labels or names are all fine in a URL host.
constexpr uint32_t kAllowed = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4 |
                              UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                              UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

Error refused(uint32_t errors) {
  const char* why = "not valid";
  if (errors & UIDNA_ERROR_DISALLOWED) why = "code point not allowed";
  else if (errors & (UIDNA_ERROR_PUNYCODE | UIDNA_ERROR_INVALID_ACE_LABEL)) why = "bad Punycode label";
  else if (errors & UIDNA_ERROR_BIDI) why = "right-to-left rules broken";
  else if (errors & UIDNA_ERROR_CONTEXTJ) why = "joiner out of place";
  else if (errors & UIDNA_ERROR_LEADING_COMBINING_MARK) why = "label starts with a combining mark";
  else if (errors & UIDNA_ERROR_LABEL_HAS_DOT) why = "label maps to a dot";
  return Error{std::string("invalid domain name: ") + why};
}

// ICU 72 (Debian 12) maps with the Unicode 15.0 table, which refuses these code points or maps
// U+1E9E to "ss". Later tables (checked against 17.0: these are all the differences for code
// points ICU 72 knows, bar U+1806, now valid) map or ignore them, so they are rewritten before ICU
// sees the domain. A newer ICU maps the rewritten text just the same.
struct Remap {
  char32_t first, last;
  char32_t to;  // the image of `first`, the rest follow in order; 0: ignored
};
constexpr Remap kRemaps[] = {
    {0x04C0, 0x04C0, 0x04CF},   {0x10A0, 0x10C5, 0x2D00},   {0x115F, 0x1160, 0},       {0x17B4, 0x17B5, 0},
    {0x180E, 0x180E, 0},        {0x1E9E, 0x1E9E, 0x00DF},   {0x2061, 0x2063, 0},       {0x206A, 0x206F, 0},
    {0x2132, 0x2132, 0x214E},   {0x2183, 0x2183, 0x2184},   {0x3164, 0x3164, 0},       {0xFFA0, 0xFFA0, 0},
    {0x1D173, 0x1D17A, 0},      {0x2F868, 0x2F868, 0x36FC}, {0x2F874, 0x2F874, 0x5F53}, {0x2F91F, 0x2F91F, 0x243AB},
    {0x2F95F, 0x2F95F, 0x7AEE}, {0x2F9BF, 0x2F9BF, 0x45D7},
};

const Remap* remap_of(char32_t c) {
  if (c < kRemaps[0].first) return nullptr;
  for (const Remap& r : kRemaps)
    if (c >= r.first && c <= r.last) return &r;
  return nullptr;
}

// The domain with the remapped code points replaced; none when it has none of them.
std::optional<std::string> remapped(std::string_view domain) {
  std::optional<std::string> out;
  for (size_t i = 0; i < domain.size();) {
    const size_t at = i;
    const char32_t c = sys::next_scalar(domain, i);
    const Remap* r = remap_of(c);
    if (!r && !out) continue;
    if (!out) out.emplace(domain.substr(0, at));
    if (!r) out->append(domain.substr(at, i - at));
    else if (r->to) sys::append_utf8(*out, r->to + (c - r->first));
  }
  return out;
}

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
  if (is_ascii(domain)) {
    std::string out(domain);
    for (char& c : out) c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
    if (out.empty()) return Error{"empty host"};
    return out;
  }
  const std::optional<std::string> updated = remapped(domain);
  if (updated) domain = *updated;
  const UIDNA* idna = converter();
  if (!idna) return Error{"invalid domain name: no IDNA data"};
  if (domain.size() > INT32_MAX / 4) return Error{"invalid domain name: too long"};
  const auto length = static_cast<int32_t>(domain.size());
  // Punycode is rarely longer than the UTF-8 it stands for; ICU reports the size when it is.
  std::string out(domain.size() + 32, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = uidna_nameToASCII_UTF8(idna, domain.data(), length, out.data(), static_cast<int32_t>(out.size()),
                                     &info, &err);
  if (err == U_BUFFER_OVERFLOW_ERROR && n > 0) {
    out.assign(static_cast<size_t>(n), '\0');
    info = UIDNA_INFO_INITIALIZER;
    err = U_ZERO_ERROR;
    n = uidna_nameToASCII_UTF8(idna, domain.data(), length, out.data(), n, &info, &err);
  }
  if (U_FAILURE(err) || n < 0) return Error{"invalid domain name: conversion failed"};
  if (info.errors & ~kAllowed) return refused(info.errors & ~kAllowed);
  out.resize(static_cast<size_t>(n));
  if (out.empty()) return Error{"empty host"};
  return out;
}

}  // namespace lx::url
