// Menus and menu items that pages build and keep by resource id. The model is the truth; GTK
// widgets are made from it when a menu pops up and follow later changes while they live.
// Main thread only (the widgets), except where noted.
#pragma once
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webapp/app.h"
#include "webapp/core/image_resource.h"
#include "webapp/core/resource_table.h"

namespace lx::webapp::core {

enum class MenuKind { Menu, Submenu, MenuItem, Check, Icon, Predefined };
std::string_view menu_kind_name(MenuKind kind);
std::optional<MenuKind> menu_kind_from(std::string_view name);

// Items that do their own work when activated (and send no menu event).
enum class Predefined { Separator, Copy, Cut, Paste, SelectAll, Undo, Redo, Minimize, Maximize, Fullscreen, CloseWindow, Quit };
struct PredefinedInfo {
  Predefined which;
  std::string_view name;  // as pages name it
  std::string_view text;  // the default label
  std::string_view accelerator;
};
const std::vector<PredefinedInfo>& predefined_items();
std::optional<PredefinedInfo> predefined_from(std::string_view name);
const PredefinedInfo& predefined_info(Predefined which);

struct Accelerator {
  std::string text;  // as the page gave it
  guint key = 0;
  GdkModifierType mods = GdkModifierType(0);
};
// "Ctrl+Shift+S", "CmdOrCtrl+Q", "Alt+F4", "F5", or GTK's own "<Control>s".
Result<Accelerator> parse_accelerator(std::string_view text);

struct MenuBinding;  // a live widget showing a node (menu_gtk.cpp)

class MenuNode : public Resource, public std::enable_shared_from_this<MenuNode> {
 public:
  const MenuKind menu_kind;
  ResourceId rid = 0;
  std::string id;  // what the menu event carries
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<Accelerator> accelerator;
  std::shared_ptr<ImageResource> icon;
  Predefined predefined = Predefined::Separator;
  // Menu and Submenu. Changed only through menu_tree.h, which keeps the three below in step.
  std::vector<std::shared_ptr<MenuNode>> children;
  std::vector<MenuNode*> parents;  // the menus holding this node, once per place it has there
  size_t levels = 0;               // menus nested at and below this node: 0 for an item
  size_t shown = 0;                // item widgets that show everything below this node
  std::vector<MenuBinding*> live;  // widgets showing this node now

  std::string_view kind() const override { return menu_kind_name(menu_kind); }
  bool holds_items() const { return menu_kind == MenuKind::Menu || menu_kind == MenuKind::Submenu; }
  // {rid, kind, id}; a node whose id the page closed gets a new one, as a closed id stays unknown.
  Json describe(ResourceTable& table);
  // The first node below this one (depth first) with the id.
  std::shared_ptr<MenuNode> find(std::string_view item_id) const;

  explicit MenuNode(MenuKind k) : menu_kind(k), levels(holds_items() ? 1 : 0) {}
  ~MenuNode() override;
  MenuNode(const MenuNode&) = delete;
  MenuNode& operator=(const MenuNode&) = delete;
};

}  // namespace lx::webapp::core
