// The window commands: lumox_window_ctl and lumox_open_window run as tasks (every window
// operation is carried to the main loop by the layer); lumox_open_app_window runs inline.
#include "main/address_check.h"
#include "main/commands.h"
#include "main/trust_rules.h"
#include "main/window_rules.h"
#include "sys/spawn.h"

namespace lumox {

namespace {

using lx::json::arg_opt_f64;
using lx::json::arg_opt_string;
using lx::json::arg_string;
using lx::webapp::Json;
using lx::webapp::WindowConfig;
using lx::webapp::WindowUrl;

}  // namespace

Reply lumox_window_ctl(Invoke& call) {
  constexpr std::string_view kName = "lumox_window_ctl";
  const lx::webapp::WindowHandle& window = call.window;
  auto op = arg_string(call.body, kName, "op");
  if (!op) return op.take_error();
  auto width = arg_opt_f64(call.body, kName, "width");
  if (!width) return width.take_error();
  auto height = arg_opt_f64(call.body, kName, "height");
  if (!height) return height.take_error();

  auto which = window_op_named(*op);
  if (!which) return lx::Error{"lumox_window_ctl: unknown op"};
  if (auto done = run_window_op(*which, resize_target(*width, *height), window); !done) return done.take_error();
  return Json(nullptr);
}

Reply lumox_open_window(Invoke& call) {
  constexpr std::string_view kName = "lumox_open_window";
  lx::webapp::AppHandle app = call.app();
  auto url = arg_string(call.body, kName, "url");
  if (!url) return url.take_error();
  auto width = arg_opt_f64(call.body, kName, "width");
  if (!width) return width.take_error();
  auto height = arg_opt_f64(call.body, kName, "height");
  if (!height) return height.take_error();
  auto label = arg_opt_string(call.body, kName, "label");
  if (!label) return label.take_error();
  auto title = arg_opt_string(call.body, kName, "title");
  if (!title) return title.take_error();

  auto address = check_window_address(*url, panel_url(), kOpenWindowTexts);
  if (!address) return address.take_error();

  std::string window_label = opened_window_label(*label);
  // A label in use is raised as it is: not navigated, resized or renamed.
  if (auto existing = app.get_window(window_label)) {
    (void)existing->show();
    (void)existing->set_focus();
    return Json(nullptr);
  }

  WindowConfig config;
  config.label = std::move(window_label);
  config.url = WindowUrl{WindowUrl::Kind::External, address->target.href()};
  config.title = opened_window_title(*title);
  config.inner_size = opened_window_size(*width, *height);
  config.min_inner_size = std::nullopt;
  config.focused = true;
  // The launcher guard sends this window back to the panel, never to the address it opened.
  config.init_scripts = {opened_window_init_script(address->panel.href())};

  auto built = app.build_window(std::move(config));
  if (!built) return built.take_error();
  (void)built->set_focus();
  return Json(nullptr);
}

Reply lumox_open_app_window(Invoke& call) {
  auto url = arg_string(call.body, "lumox_open_app_window", "url");
  if (!url) return url.take_error();
  auto address = check_window_address(*url, panel_url(), kOpenAppWindowTexts);
  if (!address) return address.take_error();

  auto program = lx::sys::own_executable();
  if (!program) return program.take_error();
  auto child = lx::sys::spawn({*program, address->target.href()});
  if (!child) return child.take_error();
  // An independent shell: not waited for, only reaped so that it leaves no zombie behind.
  lx::sys::reap_when_done(*child);
  return Json(nullptr);
}

}  // namespace lumox
