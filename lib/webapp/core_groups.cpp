#include "webapp/core_groups.h"

#include "webapp/core/groups.h"

namespace lx::webapp {

const std::vector<CoreGroup>& core_groups() {
  // Registration order; there is deliberately no tray group.
  static const std::vector<CoreGroup> groups = {
      {"path", core::path_commands()},           {"event", core::event_commands()},
      {"window", core::window_commands()},       {"webview", core::webview_commands()},
      {"app", core::app_commands()},             {"resources", core::resources_commands()},
      {"image", core::image_commands()},         {"menu", core::menu_commands()},
  };
  return groups;
}

void route_core_command(Invoke& call) {
  auto found = find_core_command(core_groups(), call.command);
  if (!found) {
    call.reject(found.error());
    return;
  }
  found.value()->run(call);
}

}  // namespace lx::webapp
