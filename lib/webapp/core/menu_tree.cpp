#include "webapp/core/menu_tree.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace lx::webapp::core {

namespace {

struct Shape {
  size_t levels = 0, shown = 0;
};
using Shapes = std::unordered_map<MenuNode*, Shape>;

// A menu's shape from its items, with the new shapes of those already worked out.
Shape shape_from_items(const MenuNode& menu, const Shapes& changed) {
  Shape s{1, 0};
  for (const auto& item : menu.children) {
    auto it = changed.find(item.get());
    Shape of = it == changed.end() ? Shape{item->levels, item->shown} : it->second;
    s.levels = std::max(s.levels, of.levels + 1);
    s.shown += of.shown + 1;  // no overflow: at most `items` items, each within the limits
  }
  return s;
}

// The new shapes of `menu`, whose items changed, and of every menu holding it, worked out from
// the items up (each menu after all of its items) without recursion; or the rule one breaks.
Result<Shapes> reshape(MenuNode& menu) {
  // Each menu holding `menu`, with how many of its places hold a menu still to be worked out.
  std::unordered_map<MenuNode*, size_t> waiting{{&menu, 0}};
  std::vector<MenuNode*> found{&menu};
  for (size_t i = 0; i < found.size(); ++i)
    for (MenuNode* holder : found[i]->parents) {
      auto [it, fresh] = waiting.try_emplace(holder, 0);
      ++it->second;
      if (fresh) found.push_back(holder);
    }
  Shapes changed;
  std::vector<MenuNode*> ready{&menu};
  while (!ready.empty()) {
    MenuNode* next = ready.back();
    ready.pop_back();
    Shape s = shape_from_items(*next, changed);
    if (s.levels > MenuLimits::depth)
      return Error{"menus nest at most " + std::to_string(MenuLimits::depth) + " deep"};
    if (s.shown > MenuLimits::shown)
      return Error{"a menu shows at most " + std::to_string(MenuLimits::shown) +
                   " items, its submenus' included (an item in several places counts in each)"};
    changed[next] = s;
    for (MenuNode* holder : next->parents)
      if (--waiting[holder] == 0) ready.push_back(holder);
  }
  return changed;
}

void apply(const Shapes& shapes) {
  for (const auto& [node, s] : shapes) node->levels = s.levels, node->shown = s.shown;
}

// The menu itself and every menu that holds it, directly or not.
std::unordered_set<const MenuNode*> menus_holding(const MenuNode& menu) {
  std::unordered_set<const MenuNode*> out{&menu};
  std::vector<const MenuNode*> todo{&menu};
  while (!todo.empty()) {
    const MenuNode* n = todo.back();
    todo.pop_back();
    for (const MenuNode* holder : n->parents)
      if (out.insert(holder).second) todo.push_back(holder);
  }
  return out;
}

}  // namespace

Status insert_items(MenuNode& menu, size_t at, const std::vector<std::shared_ptr<MenuNode>>& items) {
  auto holding = menus_holding(menu);
  for (const auto& item : items)
    if (holding.contains(item.get())) return Error{"a menu cannot contain itself"};
  if (menu.children.size() + items.size() > MenuLimits::items)
    return Error{"a menu holds at most " + std::to_string(MenuLimits::items) + " items"};
  auto& children = menu.children;
  auto first = children.insert(children.begin() + std::ptrdiff_t(at), items.begin(), items.end());
  auto shapes = reshape(menu);
  if (!shapes) {
    children.erase(first, first + std::ptrdiff_t(items.size()));
    return shapes.take_error();
  }
  for (const auto& item : items) item->parents.push_back(&menu);
  apply(*shapes);
  return ok_status();
}

std::shared_ptr<MenuNode> take_item(MenuNode& menu, size_t at) {
  auto item = menu.children[at];
  menu.children.erase(menu.children.begin() + std::ptrdiff_t(at));
  auto& holders = item->parents;
  holders.erase(std::find(holders.begin(), holders.end(), &menu));
  // Fewer items break no rule.
  if (auto shapes = reshape(menu)) apply(*shapes);
  return item;
}

}  // namespace lx::webapp::core
