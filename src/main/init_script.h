// The main window's init script and the string literals it is made of.
#pragma once
#include <string>
#include <string_view>

namespace lumox {

// A double-quoted JavaScript string literal of the text: backslash, double quote, NUL, tab, CR
// and LF get their short escapes; combining marks and non-printable characters become \u{X};
// everything else, apostrophes and non-ASCII letters included, stands as it is.
std::string js_string_literal(std::string_view text);

// The two-letter language the page boots with, from LC_ALL, LC_MESSAGES and LANG; may be empty.
std::string boot_language();

// "window.__LX_PANEL_URL=…;\nwindow.__LX_BOOT_LANG=…;\n" followed by the bridge script.
std::string main_init_script(std::string_view start_address, std::string_view boot_lang);

}  // namespace lumox
