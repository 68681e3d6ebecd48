/*
 * Builds the hand-off address from a base, a ticket and a path. The path should go through
 * normalize_next_path first, since handoff_url only encodes it. Encoding both values keeps a "&"
 * or "#" inside them from ending the parameter early.
 */
#include "shared-signin/url/handoff.h"

#include "sys/text.h"

namespace lumox::signin {

namespace {
bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}
}  // namespace

std::string percent_encode_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Unsigned, because a negative char shifted right would index outside kHex; byte 0xE2 gives
    // "%E2".
    auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string normalize_next_path(std::string_view text) {
  // Trimming needs valid UTF-8; an address that is not valid UTF-8 keeps its bytes untrimmed.
  std::string_view t = lx::sys::is_valid_utf8(text) ? lx::sys::trim_unicode(text) : text;
  if (size_t scheme = t.find("://"); scheme != std::string_view::npos) t.remove_prefix(scheme + 3);

  std::string result;
  size_t start = t.find_first_of("/?#");
  if (start == std::string_view::npos) {
    result = "/";
  } else if (t[start] == '/') {
    result = std::string(t.substr(start));
  } else {
    // A query or fragment straight after the host gets the missing slash: "host?q=1" becomes
    // "/?q=1".
    result = "/" + std::string(t.substr(start));
  }
  // Browsers read a leading "//" as the start of a host name, so all but the last leading slash
  // go: "//b" becomes "/b".
  size_t extra = 0;
  while (result.size() - extra >= 2 && result[extra] == '/' && result[extra + 1] == '/') ++extra;
  result.erase(0, extra);
  return result;
}

std::string handoff_url(std::string_view base_url, std::string_view ticket, std::string_view next_path) {
  std::string url(base_url);
  url += "/api/sso/session?ticket=";
  url += percent_encode_component(ticket);
  url += "&next=";
  url += percent_encode_component(next_path);
  return url;
}

}  // namespace lumox::signin
