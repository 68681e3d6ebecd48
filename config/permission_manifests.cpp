#include "config/permission_manifests.h"

#include <lumox/settings.h>

#include <string_view>

namespace lumox {
namespace {

using lx::webapp::PermissionManifest;

// A core group's manifest: its commands, and the commands its default set allows, in stored order.
struct CoreManifestTable {
  std::string_view key;
  std::vector<std::string_view> commands;
  std::vector<std::string_view> default_commands;
};

const std::vector<CoreManifestTable>& core_manifest_tables() {
  static const std::vector<CoreManifestTable> tables = {
    {"core:app",
     {"app_hide", "app_show", "bundle_type", "default_window_icon",
      "fetch_data_store_identifiers", "framework_version", "identifier", "name",
      "register_listener", "remove_data_store", "remove_listener", "set_app_theme",
      "set_dock_visibility", "supports_multiple_windows", "version"},
     {"version", "name", "framework_version", "identifier", "bundle_type", "register_listener",
      "remove_listener", "supports_multiple_windows"}},
    {"core:event",
     {"emit", "emit_to", "listen", "unlisten"},
     {"listen", "unlisten", "emit", "emit_to"}},
    {"core:image",
     {"from_bytes", "from_path", "new", "rgba", "size"},
     {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"core:menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
      "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
      "set_checked", "set_enabled", "set_icon", "set_text", "text"},
     {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
      "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled",
      "set_enabled", "set_accelerator", "set_as_windows_menu_for_nsapp",
      "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"}},
    {"core:path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"},
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
      "is_absolute"}},
    {"core:resources",
     {"close"},
     {"close"}},
    {"core:tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"},
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
      "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
      "set_show_menu_on_left_click"}},
    {"core:webview",
     {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
      "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
      "set_webview_background_color", "set_webview_focus", "set_webview_position",
      "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
      "webview_show", "webview_size"},
     {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"core:window",
     {"activity_name", "available_monitors", "center", "close", "create", "current_monitor",
      "cursor_position", "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
      "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
      "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
      "is_minimized", "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point",
      "outer_position", "outer_size", "primary_monitor", "request_user_attention", "scale_factor",
      "scene_identifier", "set_always_on_bottom", "set_always_on_top", "set_background_color",
      "set_badge_count", "set_badge_label", "set_closable", "set_content_protected",
      "set_cursor_grab", "set_cursor_icon", "set_cursor_position", "set_cursor_visible",
      "set_decorations", "set_effects", "set_enabled", "set_focus", "set_focusable",
      "set_fullscreen", "set_icon", "set_ignore_cursor_events", "set_max_size", "set_maximizable",
      "set_min_size", "set_minimizable", "set_overlay_icon", "set_position", "set_progress_bar",
      "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size", "set_size_constraints",
      "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style",
      "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging", "theme",
      "title", "toggle_maximize", "unmaximize", "unminimize"},
     {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
      "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
      "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible",
      "is_enabled", "title", "current_monitor", "primary_monitor", "monitor_from_point",
      "available_monitors", "cursor_position", "theme", "is_always_on_top", "activity_name",
      "scene_identifier", "internal_toggle_maximize"}},

  };
  return tables;
}

// The default set of "core", naming the group default sets in this order.
constexpr std::string_view kCoreDefaultGroups[] = {"path", "event", "window", "webview", "app",
                                                   "image", "resources", "menu", "tray"};

std::string kebab(std::string_view command) {
  std::string s(command);
  for (char& c : s)
    if (c == '_') c = '-';
  return s;
}

}  // namespace

const std::vector<std::string>& app_command_names() {
  static const std::vector<std::string> names = {
      "quon_devtools", "quon_private_window", "quon_set_options", "lumox_app_ready",
      "lumox_gate_open", "lumox_gate_show", "lumox_open_app_window", "lumox_open_window",
      "lumox_signin_forget", "lumox_signin_forget_here", "lumox_signin_mint", "lumox_signin_share",
      "lumox_signin_state", "lumox_update_begin", "lumox_update_chunk", "lumox_update_install",
      "lumox_window_ctl", "tts_available", "tts_speak", "tts_stop",
  };
  return names;
}

std::map<std::string, PermissionManifest> make_permission_manifests() {
  std::map<std::string, PermissionManifest> manifests;
  manifests.emplace(kAppManifestKey, lx::webapp::make_manifest(app_command_names(), std::nullopt));

  std::vector<std::string> core_default;
  for (auto group : kCoreDefaultGroups) core_default.push_back("core:" + std::string(group) + ":default");
  manifests.emplace("core", lx::webapp::make_manifest({}, std::move(core_default)));

  for (const auto& t : core_manifest_tables()) {
    std::vector<std::string> commands(t.commands.begin(), t.commands.end());
    std::vector<std::string> default_set;
    for (auto c : t.default_commands) default_set.push_back("allow-" + kebab(c));
    manifests.emplace(std::string(t.key), lx::webapp::make_manifest(commands, std::move(default_set)));
  }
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
