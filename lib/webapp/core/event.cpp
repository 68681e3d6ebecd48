#include "webapp/core/groups.h"

namespace lx::webapp::core {

// The event group's commands, one row each.
std::vector<CoreCommand> event_commands() { return {}; }

}  // namespace lx::webapp::core
