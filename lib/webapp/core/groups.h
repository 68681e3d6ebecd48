// The command table of each core group, one function per group (core/<group>.cpp).
//
// Some commands are admitted by the grant table but have no meaning on this desktop platform, and
// stay out of these tables so that they are answered "Command {} not found": register_listener and
// remove_listener (app), internal_toggle_devtools (webview), activity_name and scene_identifier
// (window).
#pragma once
#include <vector>

#include "webapp/core_groups.h"

namespace lx::webapp::core {

std::vector<CoreCommand> path_commands();
std::vector<CoreCommand> event_commands();
std::vector<CoreCommand> window_commands();
std::vector<CoreCommand> webview_commands();
std::vector<CoreCommand> app_commands();
std::vector<CoreCommand> resources_commands();
std::vector<CoreCommand> image_commands();
std::vector<CoreCommand> menu_commands();

}  // namespace lx::webapp::core
