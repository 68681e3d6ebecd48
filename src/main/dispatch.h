#pragma once
#include "webapp/app.h"

namespace lumox {
// The shell's one invoke handler: false when no command of that name is handled.
bool app_invoke_handler(lx::webapp::Invoke& call);
}  // namespace lumox
