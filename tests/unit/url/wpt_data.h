// Reads the web-platform-tests tables kept beside the URL tests.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace lx::url::test {

// JavaScript turns lone surrogates into U+FFFD before the URL code sees them; the JSON reader
// refuses them, so they are replaced in the text first.
inline std::string replace_lone_surrogates(const std::string& text) {
  auto hex4 = [&](size_t at, unsigned& v) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return false;
    v = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
      const char c = text[i];
      unsigned d;
      if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
      else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') d = static_cast<unsigned>((c | 0x20) - 'a' + 10);
      else return false;
      v = v * 16 + d;
    }
    return true;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\\') {
      unsigned v;
      if (hex4(i, v) && v >= 0xD800 && v <= 0xDFFF) {
        unsigned low;
        if (v <= 0xDBFF && hex4(i + 6, low) && low >= 0xDC00 && low <= 0xDFFF) {
          out.append(text, i, 12);
          i += 12;
        } else {
          out += "\\uFFFD";
          i += 6;
        }
        continue;
      }
      out.append(text, i, 2);  // an escape pair, e.g. "\\\\" must not start a new escape
      i += 2;
      continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}

// The path a table is read from, for the failure that names a missing one.
inline std::string wpt_path(const std::string& name) { return std::string(LX_WPT_DIR) + "/" + name; }

// A missing or unreadable table comes back as a discarded value, which the tests fail on.
inline nlohmann::json load_wpt(const std::string& name) {
  std::ifstream in(wpt_path(name));
  if (!in) return nlohmann::json(nlohmann::json::value_t::discarded);
  std::stringstream ss;
  ss << in.rdbuf();
  return nlohmann::json::parse(replace_lone_surrogates(ss.str()), nullptr, false);
}

}  // namespace lx::url::test
