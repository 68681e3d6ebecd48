// GTK widgets for the menu model: built when a menu pops up or becomes a menu bar, kept in step
// with the model while they live, and sending the menu event when an item is activated, by a
// click or by its accelerator. Main thread only.
#pragma once
#include <memory>
#include <optional>
#include <utility>

#include "webapp/core/menu_model.h"
#include "webapp/core/native_window.h"

namespace lx::webapp::core {

// Shows `menu` (a Menu or Submenu) over the window, with its top-left corner at `at` (logical
// pixels in the window's web view) or at the pointer. A window shows one such menu at a
// time: an earlier one is closed first.
Status popup_menu(const std::shared_ptr<MenuNode>& menu, const NativeWindow& window, const AppHandle& app,
                  std::optional<std::pair<double, double>> at);

// A GtkMenuBar showing `menu` (a Menu) in the window; the accelerators of its items are keys of
// the window while the bar lives. The caller places it.
GtkWidget* build_menu_bar(const std::shared_ptr<MenuNode>& menu, const std::shared_ptr<WindowHandle::State>& window,
                          const AppHandle& app);

// After a change to the node's text, state, accelerator or icon.
void refresh_live(MenuNode& node);
// After `count` items went into the node's list at position `at`.
void live_items_inserted(MenuNode& node, size_t at, size_t count);
// After the item at position `at` left the node's list.
void live_item_removed(MenuNode& node, size_t at);

}  // namespace lx::webapp::core
