/*
 * Splits a command key into group and command, then looks them up in the registered groups.
 */
#include "webapp/core_groups.h"

namespace lx::webapp {

CoreCommandName split_core_command(std::string_view key) {
  constexpr std::string_view kPrefix = "plugin:";
  if (key.substr(0, kPrefix.size()) == kPrefix) key.remove_prefix(kPrefix.size());
  size_t bar = key.find('|');
  // Without a bar the whole key is the group and the command is empty. Otherwise
  // "plugin:window|title|x" gives "window" and "title", dropping anything after a second bar.
  if (bar == std::string_view::npos) return {key, {}};
  std::string_view command = key.substr(bar + 1);
  return {key.substr(0, bar), command.substr(0, command.find('|'))};
}

Result<const CoreCommand*> find_core_command(const std::vector<CoreGroup>& groups, std::string_view key) {
  CoreCommandName name = split_core_command(key);
  for (const auto& group : groups) {
    if (group.name != name.group) continue;
    for (const auto& command : group.commands)
      if (command.name == name.command) return &command;
    // The first group with the name decides; later ones are not searched.
    return Error{"Command " + std::string(name.command) + " not found"};
  }
  return Error{"plugin " + std::string(name.group) + " not found"};
}

}  // namespace lx::webapp
