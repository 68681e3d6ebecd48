// The trust rules that read addresses alone (the rules that read windows: trust_pages.cpp).
#include "main/trust_rules.h"

#include <lumox/settings.h>

namespace lumox {

namespace {
// Parsed on first use only. A failed parse is kept as nullopt and not retried, and on_panel_host
// then refuses every address.
const std::optional<lx::url::Url>& parsed_panel() {
  static const std::optional<lx::url::Url> panel = [] {
    auto parsed = lx::url::parse(settings::panel_address);
    return parsed ? std::optional<lx::url::Url>(std::move(parsed.value())) : std::nullopt;
  }();
  return panel;
}
}  // namespace

// Points into the static above, so it stays valid while the shell runs and callers must not delete
// it.
const lx::url::Url* panel_url() {
  const auto& panel = parsed_panel();
  return panel ? &*panel : nullptr;
}

// Both hosts must be present before they are compared, so two addresses without a host do not
// match.
bool same_host(const lx::url::Url& a, const lx::url::Url& b) { return a.host && b.host && *a.host == *b.host; }

bool on_panel_host(const lx::url::Url& address, const lx::url::Url& panel) {
  return address.scheme == "https" && same_host(address, panel);
}

bool on_panel_host(const lx::url::Url& address) {
  const lx::url::Url* panel = panel_url();
  return panel && on_panel_host(address, *panel);
}

std::optional<lx::url::Url> trusted_host_for(std::string_view start_address) {
  if (start_address.size() < 4 || start_address.substr(0, 4) != "http") return std::nullopt;
  auto parsed = lx::url::parse(start_address);
  if (!parsed || !parsed->host) return std::nullopt;
  return std::move(parsed.value());
}

bool on_permission_host(const lx::url::Url& page, const lx::url::Url& trusted_host) {
  return same_host(page, trusted_host);
}

}  // namespace lumox
