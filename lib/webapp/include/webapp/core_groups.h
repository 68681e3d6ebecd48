// The layer's core command groups, reached as "plugin:<group>|<command>".
#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include "sys/result.h"
#include "webapp/app.h"

namespace lx::webapp {

struct CoreCommand {
  std::string_view name;
  // Answers the call (resolve or reject), now or later from any thread.
  std::function<void(Invoke&)> run;
};

struct CoreGroup {
  std::string_view name;
  std::vector<CoreCommand> commands;
};

// The registered groups, in registration order: path, event, window, webview, app, resources,
// image, menu. There is no tray group.
const std::vector<CoreGroup>& core_groups();

// One group's commands as its table lists them, for the permission catalogue: those its default
// set admits, in the set's stored order, and the rest of its manifest.
struct CoreGroupCatalogue {
  std::string_view group;
  std::vector<std::string_view> admitted;
  std::vector<std::string_view> not_admitted;
};

// Every catalogued group, tray included, in the order the "core" default set names them: path,
// event, window, webview, app, image, resources, menu, tray.
const std::vector<CoreGroupCatalogue>& core_catalogue();

// A "plugin:<group>|<command>" key taken apart: the group is the text between "plugin:" and the
// first "|", the command the text after that bar up to a further bar or the end.
struct CoreCommandName {
  std::string_view group;
  std::string_view command;
};
CoreCommandName split_core_command(std::string_view key);

// The command that serves a "plugin:" key among `groups`, or the text that rejects the call.
Result<const CoreCommand*> find_core_command(const std::vector<CoreGroup>& groups, std::string_view key);

// Routes an admitted "plugin:" call: "plugin {} not found" for an unregistered group,
// "Command {} not found" for a command its group does not serve.
void route_core_command(Invoke& call);

}  // namespace lx::webapp
