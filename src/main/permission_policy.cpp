#include "main/permission_policy.h"

#include "url/url.h"

namespace lumox {

std::optional<std::string> trusted_host_for(std::string_view start_address) {
  if (start_address.size() < 4 || start_address.substr(0, 4) != "http") return std::nullopt;
  auto parsed = lx::url::parse(start_address);
  if (!parsed || !parsed->host) return std::nullopt;
  return parsed->hostname();
}

PermissionDecision decide_permission(std::optional<std::string_view> page_uri,
                                     const std::optional<std::string>& trusted_host, PermissionKind kind) {
  if (!page_uri) return PermissionDecision::Deny;
  auto page = lx::url::parse(*page_uri);
  if (!page || !page->host) return PermissionDecision::Deny;
  if (!trusted_host || page->hostname() != *trusted_host) return PermissionDecision::Deny;
  switch (kind) {
    case PermissionKind::Geolocation:
    case PermissionKind::UserMedia:
      return PermissionDecision::Allow;
    case PermissionKind::Other:
      break;
  }
  return PermissionDecision::Deny;
}

}  // namespace lumox
