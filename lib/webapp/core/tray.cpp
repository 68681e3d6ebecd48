#include "webapp/core/groups.h"

namespace lx::webapp::core {

namespace {

// This shell has no tray icon. The group's commands stay in the catalogue (pages that ask for
// them are admitted), but the group is never registered, so they find no plugin.
constexpr CommandRow kRows[] = {
    not_served("new"),
    not_served("get_by_id"),
    not_served("remove_by_id"),
    not_served("set_icon"),
    not_served("set_menu"),
    not_served("set_tooltip"),
    not_served("set_title"),
    not_served("set_visible"),
    not_served("set_temp_dir_path"),
    not_served("set_icon_as_template"),
    not_served("set_icon_with_as_template"),
    not_served("set_show_menu_on_left_click"),
};

}  // namespace

GroupTable tray_table() { return {"tray", kRows, {}}; }

}  // namespace lx::webapp::core
