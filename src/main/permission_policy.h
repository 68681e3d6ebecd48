// Which permission requests of the main web view are granted: geolocation, camera and
// microphone for pages on the start address's own host, nothing for anyone else.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace lumox {

enum class PermissionKind { Geolocation, UserMedia, Other };
enum class PermissionDecision { Allow, Deny };

// The host of the start address in the URL parser's serialised form, when the address is an
// "http…" URL with a host.
std::optional<std::string> trusted_host_for(std::string_view start_address);

// Judged on the page the web view shows (its top-level URI), not on the frame that asked.
// Only the host counts: scheme and port are not compared.
PermissionDecision decide_permission(std::optional<std::string_view> page_uri,
                                     const std::optional<std::string>& trusted_host, PermissionKind kind);

}  // namespace lumox
