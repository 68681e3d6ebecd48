/*
 * Only args[1] is considered, so a switch in that place, being no https URL on the panel's host,
 * yields the panel address even when a good URL follows it.
 */
#include "main/start_address.h"

#include <lumox/settings.h>

#include "main/trust_rules.h"

namespace lumox {

std::string_view panel_address() { return settings::panel_address; }

std::string choose_start_address(const std::vector<std::string>& args) {
  std::string fallback(panel_address());
  if (args.size() < 2) return fallback;
  const std::string& candidate = args[1];
  auto given = lx::url::parse(candidate);
  if (!given || !on_panel_host(*given)) return fallback;
  return candidate;
}

}  // namespace lumox
