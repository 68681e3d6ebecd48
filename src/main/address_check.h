// Which addresses the window commands may open: https on the panel's own host, any port.
#pragma once
#include <string_view>

#include "sys/result.h"
#include "url/url.h"

namespace lumox {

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

// Parses the requested address (absolute, no base) and admits it only when it is on the panel
// host (trust_rules.h): https, the panel's host, any port. `panel` is the parsed panel address
// (panel_url()), null when it did not parse.
lx::Result<CheckedAddress> check_window_address(std::string_view requested, const lx::url::Url* panel,
                                                const AddressTexts& texts);

}  // namespace lumox
