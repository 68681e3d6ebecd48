// The own-page commands: the panel tells the shell it may show its window, or that it is ready.
#include "main/commands.h"
#include "main/trust_rules.h"

namespace lumox {

namespace {
using lx::webapp::Json;

Reply show_own_window(Invoke& call) {
  if (!is_own_page(call.window)) return lx::Error{"gate: not the application's own page"};
  if (auto shown = call.window.show(); !shown) return shown.take_error();
  return Json(nullptr);
}
}  // namespace

Reply lumox_gate_open(Invoke& call) { return show_own_window(call); }
Reply lumox_gate_show(Invoke& call) { return show_own_window(call); }

lx::Status image_file_gate(const Invoke& call) {
  if (!is_update_page(call.window)) return lx::Error{"image: not the application's own page"};
  return lx::ok_status();
}

Reply lumox_app_ready(Invoke& call) {
  using lx::webapp::Json;
  if (!is_own_page(call.window)) return lx::Error{"ready: not the application's own page"};
  return Json(nullptr);
}

}  // namespace lumox
