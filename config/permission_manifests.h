// The permission catalogue: one manifest for the app's own commands, one per core group, and the
// one capability the shell's windows are given over them.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "sys/result.h"
#include "webapp/acl.h"

namespace lumox {

// The key of the app's own manifest.
inline constexpr std::string_view kAppManifestKey = "__app-acl__";

// The page commands of the shell (config/app_commands.h), as the app manifest lists them.
const std::vector<std::string>& app_command_names();

// Every manifest under its key: the app manifest, "core" and the ten core group manifests.
std::map<std::string, lx::webapp::PermissionManifest> make_permission_manifests();

// Local pages and the trusted remote origins, in the main, battle and private windows, may call
// the core default sets and every app command.
lx::webapp::Capability shell_capability();

// The shell's capability resolved over the manifests.
lx::Result<lx::webapp::GrantTable> make_grant_table(const std::map<std::string, lx::webapp::PermissionManifest>& manifests);

}  // namespace lumox
