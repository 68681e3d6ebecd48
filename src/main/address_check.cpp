/*
 * Checks for a panel, a parsable address and the panel's host, in that order; the first failure
 * picks the text.
 */
#include "main/address_check.h"

#include <string>

#include "main/trust_rules.h"

namespace lumox {

lx::Result<CheckedAddress> check_window_address(std::string_view requested, const lx::url::Url* panel,
                                                const AddressTexts& texts) {
  if (!panel) return lx::Error{std::string(texts.no_panel)};
  auto target = lx::url::parse(requested);
  if (!target) return lx::Error{std::string(texts.bad_address)};
  if (!on_panel_host(*target, *panel)) return lx::Error{std::string(texts.foreign_host)};
  // The panel is copied, so the result outlives the caller's pointer.
  return CheckedAddress{std::move(target.value()), *panel};
}

}  // namespace lumox
