/*
 * Turns the per-group command tables into two lists, each built on first use and then kept for the
 * life of the process. One holds runnable commands and serves routing; the other holds only names,
 * for the permission catalogue. Routing looks a call up in the first list alone, so a tray command
 * is catalogued but finds no group here.
 */
#include "webapp/core_groups.h"

#include "webapp/core/groups.h"

namespace lx::webapp {

const std::vector<CoreGroup>& core_groups() {
  // Registration order; there is deliberately no tray group.
  static const std::vector<CoreGroup> groups = [] {
    std::vector<CoreGroup> out;
    for (const core::GroupTable& table :
         {core::path_table(), core::event_table(), core::window_table(), core::webview_table(),
          core::app_table(), core::resources_table(), core::image_table(), core::menu_table()})
      out.push_back({table.group, core::to_core_commands(table.rows)});
    return out;
  }();
  return groups;
}

const std::vector<CoreGroupCatalogue>& core_catalogue() {
  static const std::vector<CoreGroupCatalogue> catalogue = [] {
    std::vector<CoreGroupCatalogue> out;
    // Image comes before resources here, the reverse of the registration list, so the two lists
    // can't share one sequence.
    for (const core::GroupTable& table :
         {core::path_table(), core::event_table(), core::window_table(), core::webview_table(),
          core::app_table(), core::image_table(), core::resources_table(), core::menu_table(),
          core::tray_table()}) {
      CoreGroupCatalogue entry{table.group, {}, {table.not_admitted.begin(), table.not_admitted.end()}};
      for (const auto& row : table.rows) entry.admitted.push_back(row.name);
      out.push_back(std::move(entry));
    }
    return out;
  }();
  return catalogue;
}

void route_core_command(Invoke& call) {
  auto found = find_core_command(core_groups(), call.command);
  if (!found) {
    call.reject(found.error());
    return;
  }
  // The pointer leads into the static list, which is not changed once built, so it stays valid
  // while the command runs.
  found.value()->run(call);
}

}  // namespace lx::webapp
