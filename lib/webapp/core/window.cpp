#include "webapp/core/groups.h"

namespace lx::webapp::core {

// The window group's commands, one row each.
std::vector<CoreCommand> window_commands() { return {}; }

}  // namespace lx::webapp::core
