/*
 * Finds the GTK window a command is about and turns logical pixels into physical ones.
 * target_window picks a handle from the call, and native_of checks on the main thread that its
 * window still exists.
 */
#include "webapp/core/native_window.h"

#include <cassert>
#include <cmath>

#include "webapp/core/command_table.h"

namespace lx::webapp::core {

Result<NativeWindow> native_of(const WindowHandle& handle) {
  assert(on_main_thread());
  const auto& state = handle.state();
  if (!state || !state->window) return Error{"the window `" + (state ? state->label : std::string()) + "` no longer exists"};
  // Only the window was checked: the view may be null here, so callers that need it must test it
  // themselves.
  return NativeWindow{state, state->window, state->view};
}

Result<NativeWindow> target_window(const Invoke& call) {
  auto label = maybe_string(call, "label");
  if (!label) return label.take_error();
  if (!*label) return native_of(call.window);
  auto found = call.app().get_window(**label);
  if (!found) return Error{"no window with label `" + **label + "`"};
  return native_of(*found);
}

int scale_of(GtkWidget* widget) { return std::max(1, gtk_widget_get_scale_factor(widget)); }

Json physical_position(double x, double y, int scale) {
  return Json{{"x", std::lround(x * scale)}, {"y", std::lround(y * scale)}};
}

Json physical_size(double width, double height, int scale) {
  return Json{{"width", std::lround(width * scale)}, {"height", std::lround(height * scale)}};
}

}  // namespace lx::webapp::core
