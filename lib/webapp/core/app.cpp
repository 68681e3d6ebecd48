#include "webapp/core/groups.h"

namespace lx::webapp::core {

// The app group's commands, one row each.
std::vector<CoreCommand> app_commands() { return {}; }

}  // namespace lx::webapp::core
