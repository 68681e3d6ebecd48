#include "config/permission_manifests.h"

#include <lumox/settings.h>

#include <string_view>

#include "config/app_commands.h"
#include "webapp/core_groups.h"

namespace lumox {
namespace {

using lx::webapp::PermissionManifest;

std::string kebab(std::string_view command) {
  std::string s(command);
  for (char& c : s)
    if (c == '_') c = '-';
  return s;
}

}  // namespace

const std::vector<std::string>& app_command_names() {
#define LUMOX_SERVED_NAME(name, run, handler) #name,
#define LUMOX_UNSERVED_NAME(name) #name,
  static const std::vector<std::string> names = {LUMOX_APP_COMMANDS(LUMOX_SERVED_NAME, LUMOX_UNSERVED_NAME)};
#undef LUMOX_SERVED_NAME
#undef LUMOX_UNSERVED_NAME
  return names;
}

std::map<std::string, PermissionManifest> make_permission_manifests() {
  std::map<std::string, PermissionManifest> manifests;
  manifests.emplace(kAppManifestKey, lx::webapp::make_manifest(app_command_names(), std::nullopt));

  // Each core group's manifest holds every command of its table; its default set allows the ones
  // the table admits, in their order. "core" names those default sets in the catalogue's order.
  std::vector<std::string> core_default;
  for (const auto& group : lx::webapp::core_catalogue()) {
    std::string key = "core:" + std::string(group.group);
    std::vector<std::string> commands(group.admitted.begin(), group.admitted.end());
    commands.insert(commands.end(), group.not_admitted.begin(), group.not_admitted.end());
    std::vector<std::string> default_set;
    for (auto c : group.admitted) default_set.push_back("allow-" + kebab(c));
    manifests.emplace(key, lx::webapp::make_manifest(commands, std::move(default_set)));
    core_default.push_back(key + ":default");
  }
  manifests.emplace("core", lx::webapp::make_manifest({}, std::move(core_default)));
  return manifests;
}

lx::webapp::Capability shell_capability() {
  lx::webapp::Capability c;
  c.local = true;
  for (auto origin : settings::trusted_remote_origins) c.remote_patterns.emplace_back(origin);
  c.window_globs = {"main", "lumox-battle-*", "private-*"};
  c.permissions.push_back("core:default");
  for (const auto& name : app_command_names())
    c.permissions.push_back(std::string(kAppManifestKey) + ":allow-" + kebab(name));
  return c;
}

lx::Result<lx::webapp::GrantTable> make_grant_table(const std::map<std::string, PermissionManifest>& manifests) {
  return lx::webapp::resolve_capability(manifests, shell_capability());
}

}  // namespace lumox
