// Which permission requests of the main web view are granted: geolocation, camera and
// microphone for pages on the start address's own host, nothing for anyone else.
#pragma once
#include <optional>
#include <string_view>

#include "main/trust_rules.h"

namespace lumox {

enum class PermissionKind { Geolocation, UserMedia, Other };
enum class PermissionDecision { Allow, Deny };

// Judged on the page the web view shows (its committed top-level address), not on the frame
// that asked, by the permission-host rule: only the host counts, not scheme or port.
PermissionDecision decide_permission(std::optional<std::string_view> page_uri,
                                     const std::optional<lx::url::Url>& trusted_host, PermissionKind kind);

}  // namespace lumox
