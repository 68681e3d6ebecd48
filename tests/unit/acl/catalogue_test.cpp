// The shell's manifests and the grant table resolved from them.
#include <lumox/settings.h>

#include <gtest/gtest.h>

#include <set>

#include "config/permission_manifests.h"

namespace {

using namespace lx::webapp;

TEST(Catalogue, ManifestKeysAndRecords) {
  auto manifests = lumox::make_permission_manifests();
  std::vector<std::string> keys;
  size_t records = 0;
  for (const auto& [key, m] : manifests) {
    keys.push_back(key);
    records += m.permissions.size();
  }
  // The manifests sit in a map, so the keys come out sorted and this list must be sorted too.
  const std::vector<std::string> want = {"__app-acl__", "core",           "core:app",     "core:event",
                                         "core:image",  "core:menu",      "core:path",    "core:resources",
                                         "core:tray",   "core:webview",   "core:window"};
  EXPECT_EQ(keys, want);
  // Each app command has an allow and a deny record.
  const size_t app_records = 2 * lumox::app_command_names().size();
  // 326 is the sum of the core rows below: 30 + 8 + 10 + 44 + 16 + 2 + 24 + 36 + 156. The app part
  // is computed, so a new app command does not change the figure.
  EXPECT_EQ(records, 326u + app_records);

  const struct {
    const char* key;
    size_t records;
    size_t defaults;  // 0: no default set
  } sizes[] = {{"__app-acl__", app_records, 0}, {"core", 0, 9},      {"core:app", 30, 8},  {"core:event", 8, 4},
               {"core:image", 10, 5},  {"core:menu", 44, 22}, {"core:path", 16, 8}, {"core:resources", 2, 1},
               {"core:tray", 24, 12},  {"core:webview", 36, 4}, {"core:window", 156, 28}};
  for (const auto& s : sizes) {
    const auto& m = manifests.at(s.key);
    EXPECT_EQ(m.permissions.size(), s.records) << s.key;
    // A missing set and an empty one both count as 0 here; the check after the loop tells them
    // apart for the app manifest.
    EXPECT_EQ(m.default_set ? m.default_set->permissions.size() : 0, s.defaults) << s.key;
    EXPECT_TRUE(m.permission_sets.empty()) << s.key;
  }
  EXPECT_FALSE(manifests.at("__app-acl__").default_set.has_value());

  const auto& deny = manifests.at("__app-acl__").permissions.at("deny-tts-stop");
  EXPECT_TRUE(deny.commands_allow.empty());
  EXPECT_EQ(deny.commands_deny, std::vector<std::string>{"tts_stop"});
  const auto& allow = manifests.at("__app-acl__").permissions.at("allow-lumox-signin-forget-here");
  EXPECT_EQ(allow.commands_allow, std::vector<std::string>{"lumox_signin_forget_here"});
  EXPECT_TRUE(allow.commands_deny.empty());
  // Only the record exists: "close" is not in the default set, and the grant table test expects no
  // key for it.
  EXPECT_EQ(manifests.at("core:window").permissions.count("allow-close"), 1u);
  EXPECT_EQ(manifests.at("core:app").permissions.count("allow-framework-version"), 1u);

  // Compared as a vector, so the order of the nine names matters too.
  EXPECT_EQ(manifests.at("core").default_set->permissions,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
}

// Checks the naming rule over the whole catalogue, then that each name in a default set leads
// somewhere, since a dangling one would make the table fail to resolve.
TEST(Catalogue, Invariants) {
  auto manifests = lumox::make_permission_manifests();
  for (const auto& [key, m] : manifests) {
    for (const auto& [id, r] : m.permissions) {
      EXPECT_EQ(id, r.identifier);
      bool allow = id.rfind("allow-", 0) == 0;
      EXPECT_EQ(r.commands_allow.size(), allow ? 1u : 0u) << key << " " << id;
      EXPECT_EQ(r.commands_deny.size(), allow ? 0u : 1u) << key << " " << id;
      std::string cmd = allow ? r.commands_allow[0] : r.commands_deny[0];
      // Rebuilds the identifier from the command: "framework_version" turns into
      // "framework-version", and the prefix makes it "allow-framework-version".
      for (char& c : cmd)
        if (c == '_') c = '-';
      EXPECT_EQ(id, (allow ? "allow-" : "deny-") + cmd);
    }
    if (!m.default_set) continue;
    for (const auto& name : m.default_set->permissions) {
      // A colon marks a reference to another manifest. Cutting at the last one turns
      // "core:path:default" into "core:path", the key to look up.
      if (name.find(':') != std::string::npos) {
        std::string target = name.substr(0, name.rfind(':'));
        // Has to stop the test here, because at() on the next line throws for a missing key.
        ASSERT_EQ(manifests.count(target), 1u) << name;
        EXPECT_TRUE(manifests.at(target).default_set.has_value()) << name;
      } else {
        // A default set may only grant; a deny record in one would refuse the command for every
        // page.
        EXPECT_EQ(name.rfind("allow-", 0), 0u) << key << " " << name;
        EXPECT_EQ(m.permissions.count(name), 1u) << key << " " << name;
      }
    }
  }
}

TEST(GrantTable, KeysAndGrants) {
  auto manifests = lumox::make_permission_manifests();
  auto table = lumox::make_grant_table(manifests);
  ASSERT_TRUE(table.ok()) << table.error();
  EXPECT_TRUE(table->denied.empty());
  // 112 keys are the 92 core commands in the default sets plus 20 app commands.
  EXPECT_EQ(table->allowed.size(), 112u);

  std::map<std::string, size_t> per_group;
  size_t app = 0, grants = 0;
  for (const auto& [key, list] : table->allowed) {
    grants += list.size();
    // "plugin:" is 7 characters long, so for "plugin:window|title" the bar is at 13 and the 6
    // characters from 7 on give "window".
    if (key.rfind("plugin:", 0) == 0)
      ++per_group[key.substr(7, key.find('|') - 7)];
    else
      ++app;
    // One local grant and three remote ones. An ASSERT, because the checks below index up to 3.
    ASSERT_EQ(list.size(), 4u) << key;
    EXPECT_EQ(list[0].origin.kind, OriginRule::Kind::Local) << key;
    for (size_t i = 1; i < 4; ++i) {
      EXPECT_EQ(list[i].origin.kind, OriginRule::Kind::Remote) << key;
      // The local grant takes index 0, so remote grant i belongs to origin i - 1, in the order of
      // the settings.
      EXPECT_EQ(list[i].origin.source, lumox::settings::trusted_remote_origins[i - 1]) << key;
      EXPECT_NE(list[i].origin.pattern, nullptr) << key;
    }
    for (const auto& g : list) {
      ASSERT_EQ(g.window_globs.size(), 3u);
      EXPECT_EQ(g.window_globs[0].source(), "main");
      EXPECT_EQ(g.window_globs[1].source(), "lumox-battle-*");
      EXPECT_EQ(g.window_globs[2].source(), "private-*");
      // Empty web-view globs leave the decision to the window label.
      EXPECT_TRUE(g.webview_globs.empty());
    }
  }
  // The figures the platform's pages rely on: adding a page command changes them here, and only here.
  EXPECT_EQ(grants, 448u);
  EXPECT_EQ(app, lumox::app_command_names().size());
  // These add up to 92, and each equals the size of that manifest's default set in the first test.
  const std::map<std::string, size_t> want = {{"app", 8},   {"event", 4},     {"image", 5},
                                              {"menu", 22}, {"path", 8},      {"resources", 1},
                                              {"tray", 12}, {"webview", 4},   {"window", 28}};
  EXPECT_EQ(per_group, want);

  for (const auto& name : lumox::app_command_names()) EXPECT_EQ(table->allowed.count(name), 1u) << name;
  for (const char* key : {"plugin:window|title", "plugin:window|internal_toggle_maximize",
                          "plugin:webview|internal_toggle_devtools", "plugin:app|framework_version",
                          "plugin:app|register_listener", "plugin:tray|new", "plugin:resources|close"})
    EXPECT_EQ(table->allowed.count(key), 1u) << key;
  // Commands outside the default sets get no key, even where a record exists. A set name is not a
  // command, and the "plugin:" prefix is part of the key.
  for (const char* key : {"plugin:window|close", "plugin:window|set_title", "plugin:webview|print",
                          "plugin:app|app_hide", "plugin:core|default", "window|title"})
    EXPECT_EQ(table->allowed.count(key), 0u) << key;
}

}  // namespace
