/*
 * Denies by default: a missing or unparsable page address, one without a host, an absent trusted
 * host and a host mismatch each end in Deny before the kind of request is looked at.
 */
#include "main/permission_policy.h"

#include "url/url.h"

namespace lumox {

PermissionDecision decide_permission(std::optional<std::string_view> page_uri,
                                     const std::optional<lx::url::Url>& trusted_host, PermissionKind kind) {
  if (!page_uri) return PermissionDecision::Deny;
  auto page = lx::url::parse(*page_uri);
  if (!page || !page->host) return PermissionDecision::Deny;
  if (!trusted_host || !on_permission_host(*page, *trusted_host)) return PermissionDecision::Deny;
  switch (kind) {
    case PermissionKind::Geolocation:
    case PermissionKind::UserMedia:
      return PermissionDecision::Allow;
    // Leaves the switch for the final Deny, even on the trusted host.
    case PermissionKind::Other:
      break;
  }
  return PermissionDecision::Deny;
}

}  // namespace lumox
