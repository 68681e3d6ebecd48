// The table of each core group, one function per group (core/<group>.cpp). The permission
// catalogue and the router are both made from these tables.
#pragma once
#include "webapp/core/command_table.h"

namespace lx::webapp::core {

GroupTable path_table();
GroupTable event_table();
GroupTable window_table();
GroupTable webview_table();
GroupTable app_table();
GroupTable resources_table();
GroupTable image_table();
GroupTable menu_table();
// Catalogued and admitted, but never registered: every tray call is "plugin tray not found".
GroupTable tray_table();

}  // namespace lx::webapp::core
