#pragma once
#include "webapp/app.h"

namespace lumox {
// True when the window is labelled "main" and shows an https page on the panel's host,
// judged by the web view's current URL at the time of the check.
bool is_own_page(const lx::webapp::WindowHandle& window);
}  // namespace lumox
