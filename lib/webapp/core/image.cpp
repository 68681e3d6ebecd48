#include "webapp/core/groups.h"

namespace lx::webapp::core {

// The image group's commands, one row each.
std::vector<CoreCommand> image_commands() { return {}; }

}  // namespace lx::webapp::core
