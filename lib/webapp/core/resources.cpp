#include "webapp/core/groups.h"

namespace lx::webapp::core {

// The resources group's commands, one row each.
std::vector<CoreCommand> resources_commands() { return {}; }

}  // namespace lx::webapp::core
