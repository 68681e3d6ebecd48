#include "webapp/core/groups.h"

namespace lx::webapp::core {

// The menu group's commands, one row each.
std::vector<CoreCommand> menu_commands() { return {}; }

}  // namespace lx::webapp::core
