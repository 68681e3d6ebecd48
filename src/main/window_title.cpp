#include "main/window_title.h"

#include <optional>
#include <string_view>

#include "shared-signin/url/locale.h"
#include "sys/env.h"
#include "sys/text.h"

namespace lumox {

std::string window_title_for_locale() {
  auto language = lx::sys::env_utf8("LANGUAGE");
  std::optional<std::string> locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto v = lx::sys::env_utf8(name);
    if (!v) continue;
    std::string_view trimmed = lx::sys::trim_unicode(*v);
    if (trimmed.empty()) continue;
    locale = std::string(trimmed);
    break;
  }
  if (!locale) return kEnglishTitle;
  // The C locale means "untranslated": LANGUAGE has no say then.
  if (*locale == "C" || *locale == "POSIX" || locale->starts_with("C.")) return kEnglishTitle;

  if (language) {
    std::string_view rest = lx::sys::trim_unicode(*language);
    while (true) {
      size_t colon = rest.find(':');
      std::string_view item = lx::sys::trim_unicode(rest.substr(0, colon));
      if (!item.empty()) return signin::is_persian_locale(item) ? kPersianTitle : kEnglishTitle;
      if (colon == std::string_view::npos) break;
      rest = rest.substr(colon + 1);
    }
  }
  return signin::is_persian_locale(*locale) ? kPersianTitle : kEnglishTitle;
}

}  // namespace lumox
