// What the grant table admits against what is served: a command missing from either side is a
// page call that fails at run time with no other test to notice it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/permission_manifests.h"
#include "main/dispatch.h"
#include "webapp/core_groups.h"

namespace {

// Admitted, and deliberately answered "Command {} not found" or "plugin {} not found".
const std::set<std::string> kDeliberatelyUnserved = {
    "quon_devtools",
    "quon_private_window",
    "quon_set_options",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:webview|internal_toggle_devtools",
    "plugin:window|activity_name",
    "plugin:window|scene_identifier",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
};

// Built once, on first use. If the manifests do not make a table, the result is an empty one,
// which the first test reports.
const lx::webapp::GrantTable& grant_table() {
  static const lx::webapp::GrantTable table = [] {
    auto t = lumox::make_grant_table(lumox::make_permission_manifests());
    return t.ok() ? std::move(t.value()) : lx::webapp::GrantTable{};
  }();
  return table;
}

// Keys starting with "plugin:" are looked up among the core groups, and other keys are compared
// with the app's own command names.
bool is_served(const std::string& key) {
  if (key.starts_with("plugin:")) return lx::webapp::find_core_command(lx::webapp::core_groups(), key).ok();
  for (auto name : lumox::served_app_commands())
    if (name == key) return true;
  return false;
}

TEST(CommandCoverage, EveryAdmittedCommandIsServedOrDeliberatelyNot) {
  // An empty table would let the loop below pass without checking anything.
  ASSERT_FALSE(grant_table().allowed.empty());
  for (const auto& [key, grants] : grant_table().allowed) {
    // Checked in both directions, so a listed command that gains a handler fails here until it is
    // taken off the list.
    if (kDeliberatelyUnserved.count(key))
      EXPECT_FALSE(is_served(key)) << key << " is served: take it off the unserved list";
    else
      EXPECT_TRUE(is_served(key)) << key << " is admitted but nothing serves it";
  }
  // Catches stale entries: a listed command that is no longer admitted has no place on the list.
  for (const auto& key : kDeliberatelyUnserved) EXPECT_EQ(grant_table().allowed.count(key), 1u) << key;
}

TEST(CommandCoverage, EveryServedCommandIsAdmitted) {
  for (auto name : lumox::served_app_commands())
    EXPECT_EQ(grant_table().allowed.count(std::string(name)), 1u) << name << " is served but no grant admits it";
  for (const auto& group : lx::webapp::core_groups())
    for (const auto& command : group.commands) {
      // Rebuilds the key in the grant table's form: group "tray" with command "new" gives
      // "plugin:tray|new".
      std::string key = "plugin:" + std::string(group.name) + "|" + std::string(command.name);
      EXPECT_EQ(grant_table().allowed.count(key), 1u) << key << " is served but no grant admits it";
    }
}

}  // namespace
