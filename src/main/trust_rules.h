// The shell's trust rules, one name each: which pages and addresses the shell trusts with what.
// Every same-host comparison of the shell is `same_host`; the built-in addresses are parsed
// once, at start-up (`parse_builtin_addresses`), never per call.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace lx::webapp {
class WindowHandle;
}

namespace lumox {

// Parses panel_address and compiles the grant table's remote patterns; later calls reuse them.
// Called by process entry before any thread of the shell starts.
void parse_builtin_addresses();

// The parsed panel_address; nothing only if the built-in text did not parse.
const lx::url::Url* panel_url();

// Same host: both addresses have a host and the hosts are equal as the URL parser writes them
// (lower case, punycode, IPv6 in brackets). Scheme, port, user, path, query and fragment play
// no part; a trailing dot makes another host.
bool same_host(const lx::url::Url& a, const lx::url::Url& b);

// Panel host: an https address whose host is the panel's host, any port. The start address,
// the windows the commands open and every own-page rule rest on it. The first form is the
// built-in panel's.
bool on_panel_host(const lx::url::Url& address);
bool on_panel_host(const lx::url::Url& address, const lx::url::Url& panel);

// Own page: the window is labelled "main" and shows an https page on the panel's host, judged
// by the web view's committed address at the time of the check.
bool is_own_page(const lx::webapp::WindowHandle& window);

// Update page: any window the grant table admitted, showing an https page on the panel's host.
// The pages that may stream and start an installer or have local files read for them.
bool is_update_page(const lx::webapp::WindowHandle& window);

// Permission host: the start address, parsed, when it begins with "http" and has a host; pages
// on its host (any scheme or port) may use geolocation, camera and microphone.
std::optional<lx::url::Url> trusted_host_for(std::string_view start_address);
bool on_permission_host(const lx::url::Url& page, const lx::url::Url& trusted_host);

// Trusted origin: an address that one of the grant table's remote patterns admits.
bool on_trusted_origin(const lx::url::Url& address);

// Download trust: a download goes ahead only when the page the view shows (its committed
// address) and the download's own address are both trusted. A page is trusted on a trusted
// origin or as the embedded page (`page_local`); an address on a trusted origin, as an embedded
// asset or a blob: of the embedded page (`download_local`), or as a blob: made by a page on a
// trusted origin. A data: address has no origin of its own: it is as trusted as the page.
bool download_trusted(std::string_view page_address, bool page_local, std::string_view download_address,
                      bool download_local);

// Download start: a download of a trusted page goes ahead only when the page's top document
// started it or the person's gesture did; a data: or blob: address, which a frame can make
// with any content, only when the top document did. Without a gesture only the first download
// of a page load goes ahead (nobody is asked about more).
bool download_start_allowed(std::string_view download_address, bool top_document, bool user_gesture,
                            unsigned admitted_without_gesture);

}  // namespace lumox
