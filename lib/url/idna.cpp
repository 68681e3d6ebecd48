// libidn2 does the UTS #46 mapping, normalisation and validity checks of one label. It cannot
// switch off two checks the URL rules leave out (hyphen positions and the 63-octet DNS limit),
// and it only validates labels it is given whole, so the label split, the "xn--" label checks
// and the hyphen rule are done here.
#include "url/idna.h"

#include <idn2.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "sys/text.h"
#include "url/percent_encode.h"
#include "url/punycode.h"

namespace lx::url {
namespace {

struct FreeDeleter {
  void operator()(char* p) const { idn2_free(p); }
};
using IdnString = std::unique_ptr<char, FreeDeleter>;

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool is_label_separator(char32_t c) { return c == U'.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61; }
bool is_hyphen(char32_t c) { return c == U'-' || c == 0xFE63 || c == 0xFF0D; }

std::vector<char32_t> to_code_points(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) out.push_back(sys::next_scalar(s, i));
  return out;
}

std::string to_utf8(const std::vector<char32_t>& cps) {
  std::string out;
  for (char32_t c : cps) sys::append_utf8(out, c);
  return out;
}

Error idna_error(int rc) { return Error{std::string("invalid domain name: ") + idn2_strerror(rc)}; }

// One label through libidn2; rc is its result code.
int idn2_label(const std::string& label, std::string& out) {
  char* raw = nullptr;
  const int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(label.c_str()),
                                reinterpret_cast<uint8_t**>(&raw), IDN2_NONTRANSITIONAL);
  IdnString owned(raw);
  if (rc == IDN2_OK) out = owned ? owned.get() : "";
  return rc;
}

// The code points an ASCII result from libidn2 stands for: the decoded "xn--" label, or itself.
std::optional<std::vector<char32_t>> unicode_of(const std::string& ascii) {
  if (ascii.size() >= 4 && ascii.compare(0, 4, "xn--") == 0) return punycode_decode(std::string_view(ascii).substr(4));
  std::vector<char32_t> out(ascii.begin(), ascii.end());
  return out;
}

Result<std::string> ascii_of(const std::vector<char32_t>& cps) {
  bool all_ascii = true;
  for (char32_t c : cps) all_ascii = all_ascii && c < 0x80;
  if (all_ascii) return std::string(cps.begin(), cps.end());
  auto encoded = punycode_encode(cps);
  if (!encoded) return Error{"invalid domain name: label too long"};
  return "xn--" + *encoded;
}

// libidn2 refuses hyphens at the start, the end and in the third and fourth place; the URL rules
// allow them. The label is checked again with each hyphen stood in for by a character that
// behaves like it for every other rule (a digit, or a letter for a final hyphen, which keeps the
// right-to-left checks), and the stand-ins are turned back into hyphens afterwards. A digit that
// also comes from the label itself would be ambiguous, so the first digit whose count in the
// result equals the number of stand-ins is used.
Result<std::string> label_with_hyphens(const std::vector<char32_t>& cps) {
  const bool trailing = !cps.empty() && is_hyphen(cps.back());
  size_t middle = 0;
  for (size_t i = 0; i + (trailing ? 1 : 0) < cps.size(); ++i) middle += is_hyphen(cps[i]) ? 1 : 0;
  for (char32_t digit = U'0'; digit <= U'9'; ++digit) {
    std::vector<char32_t> stand_in = cps;
    for (size_t i = 0; i < stand_in.size(); ++i) {
      if (!is_hyphen(stand_in[i])) continue;
      stand_in[i] = (trailing && i + 1 == stand_in.size()) ? U'a' : digit;
    }
    std::string ascii;
    const int rc = idn2_label(to_utf8(stand_in), ascii);
    if (rc != IDN2_OK) return idna_error(rc);
    auto mapped = unicode_of(ascii);
    if (!mapped || mapped->empty()) return Error{"invalid domain name: hyphens"};
    size_t seen = 0;
    for (char32_t c : *mapped) seen += c == digit ? 1 : 0;
    if (seen != middle) continue;
    for (char32_t& c : *mapped)
      if (c == digit) c = U'-';
    if (trailing) {
      if (mapped->back() != U'a') return Error{"invalid domain name: hyphens"};
      mapped->back() = U'-';
    }
    return ascii_of(*mapped);
  }
  return Error{"invalid domain name: hyphens"};
}

// A label holding non-ASCII code points, already split off at the dots.
Result<std::string> unicode_label_to_ascii(std::string_view label) {
  std::string out;
  const int rc = idn2_label(std::string(label), out);
  if (rc == IDN2_OK) {
    if (out.find('.') != std::string::npos) return Error{"invalid domain name: label maps to a dot"};
    return out;
  }
  if (rc == IDN2_HYPHEN_STARTEND || rc == IDN2_2HYPHEN) {
    auto fixed = label_with_hyphens(to_code_points(label));
    if (fixed && fixed->find('.') != std::string::npos) return Error{"invalid domain name: label maps to a dot"};
    return fixed;
  }
  return idna_error(rc);
}

// An "xn--" label in a domain that has non-ASCII labels too: it has to decode to a label that is
// already mapped, normalised and valid, i.e. one that converts back to itself.
Status check_ace_label(const std::string& label) {
  auto decoded = punycode_decode(std::string_view(label).substr(4));
  if (!decoded) return Error{"invalid domain name: bad Punycode"};
  bool all_ascii = true;
  for (char32_t c : *decoded) all_ascii = all_ascii && c < 0x80;
  if (decoded->empty() || all_ascii) return Error{"invalid domain name: bad Punycode"};
  for (char32_t c : *decoded)
    if (is_label_separator(c)) return Error{"invalid domain name: bad Punycode"};
  auto again = unicode_label_to_ascii(to_utf8(*decoded));
  if (!again || *again != label) return Error{"invalid domain name: Punycode label is not valid"};
  return ok_status();
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
  if (is_ascii(domain)) {
    std::string out(domain);
    for (char& c : out) c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
    if (out.empty()) return Error{"empty host"};
    return out;
  }
  std::string out;
  out.reserve(domain.size() + 8);
  size_t i = 0, label_start = 0;
  auto finish_label = [&](size_t end) -> Status {
    std::string_view label = domain.substr(label_start, end - label_start);
    if (is_ascii(label)) {
      std::string lower(label);
      for (char& c : lower) c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
      if (lower.size() >= 4 && lower.compare(0, 4, "xn--") == 0) {
        if (auto st = check_ace_label(lower); !st) return st;
      }
      out += lower;
      return ok_status();
    }
    if (label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-' && label[3] == '-')
      return Error{"invalid domain name: non-ASCII Punycode label"};
    auto ascii = unicode_label_to_ascii(label);
    if (!ascii) return ascii.take_error();
    out += *ascii;
    return ok_status();
  };
  while (i < domain.size()) {
    const size_t at = i;
    const char32_t c = sys::next_scalar(domain, i);
    if (!is_label_separator(c)) continue;
    if (auto st = finish_label(at); !st) return st.take_error();
    out.push_back('.');
    label_start = i;
  }
  if (auto st = finish_label(domain.size()); !st) return st.take_error();
  if (out.empty()) return Error{"empty host"};
  return out;
}

}  // namespace lx::url
