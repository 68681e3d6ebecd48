#include "main/init_script.h"

#include <glib.h>

#include <array>
#include <cstdio>

#include "main/bridge_script.h"
#include "sys/env.h"
#include "sys/text.h"

namespace lumox {

namespace {

// Code points with Other_Grapheme_Extend; together with the marks Mn and Me they make up
// Grapheme_Extend.
bool is_other_grapheme_extend(char32_t c) {
  static constexpr std::array<std::pair<char32_t, char32_t>, 25> kRanges = {{
      {0x09BE, 0x09BE}, {0x09D7, 0x09D7}, {0x0B3E, 0x0B3E}, {0x0B57, 0x0B57}, {0x0BBE, 0x0BBE},
      {0x0BD7, 0x0BD7}, {0x0CC2, 0x0CC2}, {0x0CD5, 0x0CD6}, {0x0D3E, 0x0D3E}, {0x0D57, 0x0D57},
      {0x0DCF, 0x0DCF}, {0x0DDF, 0x0DDF}, {0x1B35, 0x1B35}, {0x200C, 0x200C}, {0x302E, 0x302F},
      {0xFF9E, 0xFF9F}, {0x1133E, 0x1133E}, {0x11357, 0x11357}, {0x114B0, 0x114B0},
      {0x114BD, 0x114BD}, {0x115AF, 0x115AF}, {0x11930, 0x11930}, {0x1D165, 0x1D165},
      {0x1D16E, 0x1D172}, {0xE0020, 0xE007F},
  }};
  for (auto [lo, hi] : kRanges)
    if (c >= lo && c <= hi) return true;
  return false;
}

bool needs_unicode_escape(char32_t c) {
  switch (g_unichar_type(static_cast<gunichar>(c))) {
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_PRIVATE_USE:
    case G_UNICODE_UNASSIGNED:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
      return true;
    case G_UNICODE_SPACE_SEPARATOR:
      return c != U' ';
    default:
      return is_other_grapheme_extend(c);
  }
}

}  // namespace

std::string js_string_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t i = 0; i < text.size();) {
    char32_t c = lx::sys::next_scalar(text, i);
    switch (c) {
      case U'\\': out += "\\\\"; continue;
      case U'"': out += "\\\""; continue;
      case U'\0': out += "\\0"; continue;
      case U'\t': out += "\\t"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\n': out += "\\n"; continue;
      default: break;
    }
    if (needs_unicode_escape(c)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
      out += buf;
    } else {
      lx::sys::append_utf8(out, c);
    }
  }
  out += '"';
  return out;
}

namespace {
// Full lower-casing, independent of the process locale.
std::string unicode_lower(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    char32_t c = lx::sys::next_scalar(s, i);
    if (c == 0x130) {  // capital I with dot above lowers to two scalars
      out += "i\xCC\x87";
      continue;
    }
    lx::sys::append_utf8(out, static_cast<char32_t>(g_unichar_tolower(static_cast<gunichar>(c))));
  }
  return out;
}
}  // namespace

std::string boot_language() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto value = lx::sys::env_utf8(name);
    if (!value) continue;
    std::string_view v = *value;
    std::string lowered = unicode_lower(v.substr(0, v.find_first_of("_.-@")));
    if (lowered.size() == 2) return lowered;
  }
  return {};
}

std::string main_init_script(std::string_view start_address, std::string_view boot_lang) {
  std::string script = "window.__LX_PANEL_URL=";
  script += js_string_literal(start_address);
  script += ";\nwindow.__LX_BOOT_LANG=";
  script += js_string_literal(boot_lang);
  script += ";\n";
  script += bridge_script;
  return script;
}

}  // namespace lumox
