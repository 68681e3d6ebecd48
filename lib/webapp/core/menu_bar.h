// Menu bars: a window's own menu, or the application's menu shown by every window that has none
// of its own, as a GtkMenuBar above the web view. Main thread only.
#pragma once
#include <memory>

#include "webapp/core/menu_model.h"
#include "webapp/core/native_window.h"

namespace lx::webapp::core {

// Makes `menu` the window's own menu bar, in place of the one it shows.
void set_window_menu(const std::shared_ptr<MenuNode>& menu, const NativeWindow& window, const AppHandle& app);

// Makes `menu` the application's menu bar: shown now by every window without its own, and by
// every window built later.
void set_app_menu(const std::shared_ptr<MenuNode>& menu, const AppHandle& app);

// For a window just built: shows the application's menu bar, if there is one.
void show_app_menu_in(const std::shared_ptr<WindowHandle::State>& window);

}  // namespace lx::webapp::core
