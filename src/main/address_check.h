// Which addresses the window commands may open: https on the panel's own host, any port.
#pragma once
#include <string_view>

#include "sys/result.h"
#include "url/url.h"

namespace lumox {

// True when the candidate is an https address whose host is the panel's host, both as the URL
// parser writes hosts (lower case, punycode). Port, user information, path, query and fragment
// play no part. Every same-host rule of the shell is this one.
bool https_on_host_of(const lx::url::Url& candidate, const lx::url::Url& panel);

// The refusal texts of one command.
struct AddressTexts {
  std::string_view no_panel;
  std::string_view bad_address;
  std::string_view foreign_host;
};

inline constexpr AddressTexts kOpenWindowTexts{"lumox_open_window: no panel address",
                                               "lumox_open_window: bad address",
                                               "lumox_open_window: foreign host refused"};
inline constexpr AddressTexts kOpenAppWindowTexts{"lumox_open_app_window: no panel address",
                                                  "bad address", "foreign host refused"};

struct CheckedAddress {
  lx::url::Url target;  // the requested address, as parsed
  lx::url::Url panel;   // the panel address, as parsed
};

// Parses the panel address, then the requested one (absolute, no base), and admits it only
// when its scheme is https and its host is the panel's host, compared as serialised.
lx::Result<CheckedAddress> check_window_address(std::string_view requested, std::string_view panel_address,
                                                const AddressTexts& texts);

}  // namespace lumox
