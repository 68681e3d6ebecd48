#include "main/address_check.h"

#include <string>

namespace lumox {

bool https_on_host_of(const lx::url::Url& candidate, const lx::url::Url& panel) {
  // A panel without a host matches nothing.
  return candidate.scheme == "https" && candidate.host && panel.host && *candidate.host == *panel.host;
}

lx::Result<CheckedAddress> check_window_address(std::string_view requested, std::string_view panel_address,
                                                const AddressTexts& texts) {
  auto panel = lx::url::parse(panel_address);
  if (!panel) return lx::Error{std::string(texts.no_panel)};
  auto target = lx::url::parse(requested);
  if (!target) return lx::Error{std::string(texts.bad_address)};
  if (!https_on_host_of(*target, *panel)) return lx::Error{std::string(texts.foreign_host)};
  return CheckedAddress{std::move(target.value()), std::move(panel.value())};
}

}  // namespace lumox
