// The trust rules that read windows and the grant table's patterns.
#include <lumox/settings.h>

#include <vector>

#include "main/trust_rules.h"
#include "webapp/acl.h"
#include "webapp/app.h"

namespace lumox {

namespace {

// The same patterns, compiled by the same rule, as the grant table's remote grants.
const std::vector<lx::url::UrlPattern>& trusted_patterns() {
  // Built on first use and then only read. A pattern that does not compile is left out, so it
  // admits nothing; with no patterns at all, no origin is trusted.
  static const std::vector<lx::url::UrlPattern> patterns = [] {
    std::vector<lx::url::UrlPattern> out;
    for (auto text : settings::trusted_remote_origins)
      if (auto p = lx::webapp::compile_origin_pattern(text)) out.push_back(std::move(p.value()));
    return out;
  }();
  return patterns;
}

bool shows_panel_host_page(const lx::webapp::WindowHandle& window) {
  auto current = window.url();
  if (!current) return false;
  auto page = lx::url::parse(*current);
  return page && on_panel_host(*page);
}

// A trusted page's own address, or a blob: whose origin is a trusted page's.
bool trusted_remote_address(const lx::url::Url& address) {
  if (on_trusted_origin(address)) return true;
  if (address.scheme != "blob" || !address.opaque_path || address.path.empty()) return false;
  auto inner = lx::url::parse(address.path.front());
  return inner && on_trusted_origin(*inner);
}

}  // namespace

void parse_builtin_addresses() {
  (void)panel_url();
  (void)trusted_patterns();
}

bool is_own_page(const lx::webapp::WindowHandle& window) {
  return panel_url() && shows_panel_host_page(window) && window.label() == "main";
}

bool is_update_page(const lx::webapp::WindowHandle& window) { return panel_url() && shows_panel_host_page(window); }

bool on_trusted_origin(const lx::url::Url& address) {
  for (const auto& p : trusted_patterns())
    if (p.test(address)) return true;
  return false;
}

bool download_trusted(std::string_view page_address, bool page_local, std::string_view download_address,
                      bool download_local) {
  // The embedded page is accepted by its flag alone; its address is not parsed or matched against
  // the patterns.
  if (!page_local) {
    auto page = lx::url::parse(page_address);
    if (!page || !on_trusted_origin(*page)) return false;
  }
  if (download_local) return true;
  auto address = lx::url::parse(download_address);
  if (!address) return false;
  // Reached only once the page has passed, which is why a data: address needs no further check
  // here.
  if (address->scheme == "data") return true;
  return trusted_remote_address(*address);
}

bool download_start_allowed(std::string_view download_address, bool top_document, bool user_gesture,
                            unsigned admitted_without_gesture) {
  auto address = lx::url::parse(download_address);
  if (!address) return false;
  bool made_by_a_page = address->scheme == "data" || address->scheme == "blob";
  // A frame's https download passes this line with a gesture, but its data: or blob: download is
  // refused even with one.
  if (made_by_a_page ? !top_document : !(top_document || user_gesture)) return false;
  // With a gesture the count does not matter; without one it must still be 0, so a second such
  // download is refused. The count is only read here: the caller has to keep it.
  return user_gesture || admitted_without_gesture == 0;
}

}  // namespace lumox
