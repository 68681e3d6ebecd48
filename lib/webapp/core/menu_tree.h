// The shape of the menus a page builds: which menus hold an item, how deep a tree nests and how
// many item widgets it takes to show it. An item may sit in several menus, so a tree can show
// far more items than the page made; the limits keep every menu within what a real one never
// reaches, and so also bound every walk over a tree and the widgets a shown menu builds.
// Main thread only.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "webapp/core/menu_model.h"

namespace lx::webapp::core {

struct MenuLimits {
  static constexpr size_t depth = 16;     // menus nested in one another, the outermost one included
  static constexpr size_t items = 1000;   // items of one menu
  static constexpr size_t shown = 10000;  // items a tree shows, an item counted at each of its places
};

// Puts the items into `menu` (one that holds items) before position `at` (at most its item
// count), or changes nothing and answers the text of the rule they would break.
Status insert_items(MenuNode& menu, size_t at, const std::vector<std::shared_ptr<MenuNode>>& items);

// Takes the item at position `at` (below its item count) out of `menu`.
std::shared_ptr<MenuNode> take_item(MenuNode& menu, size_t at);

}  // namespace lx::webapp::core
