#include "webapp/core/groups.h"

namespace lx::webapp::core {

// The path group's commands, one row each.
std::vector<CoreCommand> path_commands() { return {}; }

}  // namespace lx::webapp::core
