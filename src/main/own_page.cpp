/*
 * Refuses unless both the panel address and the window's current URL parse, so a window that has
 * no URL yet is not its own page.
 */
#include "main/own_page.h"

#include <lumox/settings.h>

#include "main/address_check.h"
#include "url/url.h"

namespace lumox {

bool is_own_page(const lx::webapp::WindowHandle& window) {
  auto panel = lx::url::parse(settings::panel_address);
  if (!panel || !panel->host) return false;
  auto current = window.url();
  if (!current) return false;
  auto page = lx::url::parse(*current);
  if (!page || !https_on_host_of(*page, *panel)) return false;
  return window.label() == "main";
}

}  // namespace lumox
