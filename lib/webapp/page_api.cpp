#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "sys/os_error.h"
#include "webapp/app_state.h"

namespace lx::webapp {

namespace detail {
extern const std::string_view kPageApiTemplate;

namespace {
constexpr std::string_view kKeyPlaceholder = "@LX_INVOKE_KEY@";
// Written as quoted strings in the template, so that it stays a script; each is replaced,
// quotes and all, by the name as a JSON string.
constexpr std::string_view kGlobalPlaceholder = "'@LX_PAGE_API_GLOBAL@'";
constexpr std::string_view kChannelPlaceholder = "'@LX_IPC_CHANNEL@'";

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}
}  // namespace

std::string page_api_script_for(const PageNames& names, std::string_view invoke_key) {
  std::string script(kPageApiTemplate);
  replace_all(script, kGlobalPlaceholder, Json(names.page_api_global).dump());
  replace_all(script, kChannelPlaceholder, Json(names.ipc_channel).dump());
  replace_all(script, kKeyPlaceholder, invoke_key);
  return script;
}

Result<std::string> new_invoke_key() {
  unsigned char raw[16];
  size_t got = 0;
  while (got < sizeof raw) {
    ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{"cannot make a window's invoke key: " + sys::last_os_error()};
    }
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  key.reserve(2 * sizeof raw);
  for (unsigned char b : raw) {
    key.push_back(kHex[b >> 4]);
    key.push_back(kHex[b & 15]);
  }
  return key;
}

}  // namespace detail

std::string_view global_api_script() { return detail::kPageApiTemplate; }

}  // namespace lx::webapp
