#include "main/address_check.h"

#include <string>

namespace lumox {

lx::Result<CheckedAddress> check_window_address(std::string_view requested, std::string_view panel_address,
                                                const AddressTexts& texts) {
  auto panel = lx::url::parse(panel_address);
  if (!panel) return lx::Error{std::string(texts.no_panel)};
  auto target = lx::url::parse(requested);
  if (!target) return lx::Error{std::string(texts.bad_address)};
  if (target->scheme != "https") return lx::Error{std::string(texts.foreign_host)};
  // A panel without a host matches nothing.
  if (!target->host || !panel->host || *target->host != *panel->host)
    return lx::Error{std::string(texts.foreign_host)};
  return CheckedAddress{std::move(target.value()), std::move(panel.value())};
}

}  // namespace lumox
