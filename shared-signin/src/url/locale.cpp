/*
 * Reduces a language tag to its lower-case primary subtag and compares that whole: "FA_IR.UTF-8"
 * becomes "fa" and matches, "fab" does not.
 */
#include "shared-signin/url/locale.h"

#include <array>
#include <string>

#include "sys/text.h"

namespace lumox::signin {

bool is_persian_locale(std::string_view tag) {
  std::string valid = lx::sys::to_utf8_lossy(tag);
  std::string_view t = lx::sys::trim_unicode(valid);
  // Without a separator this is npos, and substr keeps the whole tag.
  size_t end = t.find_first_of("-_.@");
  std::string primary(t.substr(0, end));
  if (primary.empty()) return false;
  for (char& c : primary)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  constexpr std::array<std::string_view, 5> kPersian = {"fa", "fas", "per", "pes", "prs"};
  for (auto name : kPersian)
    if (primary == name) return true;
  return false;
}

}  // namespace lumox::signin
