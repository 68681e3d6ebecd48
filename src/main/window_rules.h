// The rules of the window commands that need no window: operations, sizes, labels, titles and
// the init script of opened windows.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "sys/result.h"
#include "webapp/app.h"

namespace lumox {

inline constexpr std::string_view kDefaultWindowLabel = "lumox-game";
inline constexpr size_t kLongestWindowLabel = 48;
// The platform name in Persian script.
inline constexpr std::string_view default_window_title = "لوموکس";

enum class WindowOp { Size, Close, Front, Framed, Frameless, Maximize, Fullscreen };

// The operation named exactly (case-sensitive) by `op`, or nothing.
std::optional<WindowOp> window_op_named(std::string_view op);

// The inner size "size" asks for: 1280 × 800 unless given, clamped to 320..7680 × 240..4320.
lx::webapp::Size resize_target(std::optional<double> width, std::optional<double> height);
// The inner size of an opened window: 1280 × 800 unless given, clamped to 480..7680 × 360..4320.
lx::webapp::Size opened_window_size(std::optional<double> width, std::optional<double> height);

// ASCII letters, digits, "_" and "-" of the label, at most 48 of them; "lumox-game" when
// none is given or none remains.
std::string opened_window_label(const std::optional<std::string>& label);

// The given title, even an empty one; else the default title.
std::string opened_window_title(const std::optional<std::string>& title);

// "window.__LX_PANEL_URL=<literal>;\n" followed by the bridge script.
std::string opened_window_init_script(std::string_view panel_href);

// Runs one operation on a window. Steps whose failure does not matter go on regardless; the
// first failing step that matters ends it with its error.
template <class Window>
lx::Status run_window_op(WindowOp op, lx::webapp::Size size, const Window& window) {
  switch (op) {
    case WindowOp::Size: {
      (void)window.set_fullscreen(false);
      (void)window.unmaximize();
      lx::Status resized = window.set_inner_size(size);
      if (!resized) return resized;
      // A maximized window still has its old size here; centre the one it is about to take.
      (void)window.center(size);
      return lx::ok_status();
    }
    case WindowOp::Close:
      return window.close();
    case WindowOp::Front:
      (void)window.show();
      return window.set_focus();
    case WindowOp::Framed:
      return window.set_decorations(true);
    case WindowOp::Frameless:
      return window.set_decorations(false);
    case WindowOp::Maximize:
      return window.maximize();
    case WindowOp::Fullscreen:
      return window.set_fullscreen(true);
  }
  return lx::ok_status();
}

}  // namespace lumox
