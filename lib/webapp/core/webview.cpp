#include "webapp/core/groups.h"

namespace lx::webapp::core {

// The webview group's commands, one row each.
std::vector<CoreCommand> webview_commands() { return {}; }

}  // namespace lx::webapp::core
