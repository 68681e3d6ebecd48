/*
 * Serves the page commands that build, change and show menus. Handlers turn the rids in a call
 * into MenuNode objects through the calling page's resource table, and check kinds and arguments
 * before they touch a node. A change is made in the node tree first and then passed on to what is
 * on screen, through live_items_inserted, live_item_removed or refresh_live. New nodes come from
 * make_node or create_default, which attach the children and then register the node to get its
 * rid.
 */
#include <cassert>

#include "webapp/core/command_table.h"
#include "webapp/core/groups.h"
#include "webapp/core/menu_bar.h"
#include "webapp/core/menu_gtk.h"
#include "webapp/core/menu_tree.h"

namespace lx::webapp::core {

namespace {

using NodePtr = std::shared_ptr<MenuNode>;

// The calling page's own table: it names only what that page made. Every command checks that
// there is one (own_table or node_arg) before it uses table_of.
Result<ResourceTable*> own_table(const Invoke& call) { return resources_of(call); }
// value() needs a result that holds a table, so a handler must have passed own_table or node_arg
// first; this one has no error path.
ResourceTable& table_of(const Invoke& call) { return *resources_of(call).value(); }

// Menus and their widgets are the main thread's alone, like every page call that reaches them.
Result<NodePtr> node_arg(const Invoke& call, std::string_view key = "rid") {
  // A debug check only: with NDEBUG defined it is compiled out, and the threading rule rests on
  // the callers.
  assert(on_main_thread());
  auto rid = need_u64(call, key);
  if (!rid) return rid.take_error();
  auto table = own_table(call);
  if (!table) return table.take_error();
  return (*table)->get_as<MenuNode>(*rid, "a menu or menu item");
}

// The shared refusal for a node of the wrong kind, for example "resource 7 (Menu) has no text".
Error lacks(const MenuNode& n, std::string_view what) {
  return Error{"resource " + std::to_string(n.rid) + " (" + std::string(n.kind()) + ") has no " + std::string(what)};
}

// The top-level Menu is the one kind without a label or an enabled state; a Submenu has both,
// since it is also an item in its parent.
bool has_text(const MenuNode& n) { return n.menu_kind != MenuKind::Menu; }
bool has_enabled(const MenuNode& n) { return n.menu_kind != MenuKind::Menu; }
// Submenu and Predefined are left out along with Menu, so set_accelerator refuses them.
bool has_accelerator(const MenuNode& n) {
  return n.menu_kind == MenuKind::MenuItem || n.menu_kind == MenuKind::Check || n.menu_kind == MenuKind::Icon;
}

// The node named by `rid` that holds items, for the list commands and popup.
Result<NodePtr> container_arg(const Invoke& call) {
  // A rid that names a plain item gets this far and is then refused, so the handlers behind this
  // one can use `children` without checking the kind again.
  auto node = node_arg(call);
  if (!node) return node;
  if (!(*node)->holds_items()) return lacks(**node, "items");
  return node;
}

// The items a page asks to put into a menu: known ids, no top-level Menu (menu_tree.h has the
// rest of the rules).
Result<std::vector<NodePtr>> items_for(const Invoke& call) {
  // The result keeps the order of the page's list, and the first bad id fails the whole call
  // before a menu is changed. It uses table_of directly, so callers must have checked the table
  // already.
  auto ids = need_ids(call, "items");
  if (!ids) return ids.take_error();
  std::vector<NodePtr> out;
  for (auto id : *ids) {
    auto item = table_of(call).get_as<MenuNode>(id, "a menu item");
    if (!item) return item.take_error();
    if ((*item)->menu_kind == MenuKind::Menu)
      return Error{"resource " + std::to_string(id) + " (Menu) cannot go inside another menu; use a Submenu"};
    out.push_back(std::move(*item));
  }
  return out;
}

// Reads the arguments that apply to `kind` and ignores the rest, so an accelerator given for a
// Submenu is not an error here. The node is registered last, after every step that can be refused,
// so a rejected call adds no new rid to the page's table. The caller must have checked that the
// table exists.
Result<NodePtr> make_node(const Invoke& call, MenuKind kind, const std::optional<std::string>& id) {
  auto node = std::make_shared<MenuNode>(kind);
  if (kind == MenuKind::Predefined) {
    auto which = need_string(call, "predefined");
    if (!which) return which.take_error();
    auto info = predefined_from(*which);
    if (!info) {
      std::string names;
      // Lists the accepted names from the same table that predefined_from is paired with,
      // separated by ", " with none before the first.
      for (const auto& p : predefined_items()) names += (names.empty() ? "" : ", ") + std::string(p.name);
      return Error{"unknown predefined item `" + *which + "`; expected one of " + names};
    }
    node->predefined = info->which;
    // The stock label is set first, so that the optional `text` read below can replace it and its
    // absence leaves this one.
    node->text = std::string(info->text);
  }
  if (kind != MenuKind::Menu) {
    if (kind == MenuKind::Predefined) {
      auto text = maybe_string(call, "text");
      if (!text) return text.take_error();
      if (*text) node->text = **text;
    } else {
      // The other item kinds have no stock label to fall back on, so for them a missing text is an
      // error.
      auto text = need_string(call, "text");
      if (!text) return text.take_error();
      node->text = std::move(*text);
    }
    auto enabled = maybe_bool(call, "enabled");
    if (!enabled) return enabled.take_error();
    node->enabled = enabled->value_or(true);
  }
  // This runs after `menu_kind` is fixed by the constructor. The accelerator is parsed now, so a
  // bad string is refused when the item is made and not when it is shown.
  if (has_accelerator(*node)) {
    auto accelerator = maybe_string(call, "accelerator");
    if (!accelerator) return accelerator.take_error();
    if (*accelerator) {
      auto parsed = parse_accelerator(**accelerator);
      if (!parsed) return parsed.take_error();
      node->accelerator = std::move(*parsed);
    }
  }
  if (kind == MenuKind::Check) {
    auto checked = maybe_bool(call, "checked");
    if (!checked) return checked.take_error();
    node->checked = checked->value_or(false);
  }
  if (kind == MenuKind::Icon) {
    // Read twice on purpose: the first read tells whether an icon was given at all, the second
    // demands that it be an integer rid. The rid is looked up in the page's own table and must
    // name an Image, not another kind of resource.
    auto icon = maybe_value(call, "icon");
    if (!icon) return icon.take_error();
    if (*icon) {
      auto rid = json::arg_u64(call.body, command_name(call), "icon");
      if (!rid) return rid.take_error();
      auto image = table_of(call).get_as<ImageResource>(*rid, "an Image");
      if (!image) return image.take_error();
      node->icon = std::move(*image);
    }
  }
  // Children go in before the node has a rid of its own. An absent list gives an empty menu, while
  // a refused one ends the call here, ahead of registration.
  if (node->holds_items()) {
    auto given = maybe_value(call, "items");
    if (!given) return given.take_error();
    if (*given) {
      auto items = items_for(call);
      if (!items) return items.take_error();
      if (auto put = insert_items(*node, 0, *items); !put) return put.take_error();
    }
  }
  // The rid has to exist before the default id can be made from it: a node stored as rid 12 with
  // no id given gets the id "12". A page's own id is taken as it is, with no check here that
  // another item does not use it.
  node->rid = table_of(call).add(node);
  node->id = id ? *id : std::to_string(node->rid);
  return node;
}

Reply make_new(Invoke& call) {
  // make_node and items_for use table_of, which needs this check to have passed.
  if (auto table = own_table(call); !table) return table.take_error();
  auto kind_name = need_string(call, "kind");
  if (!kind_name) return kind_name.take_error();
  auto kind = menu_kind_from(*kind_name);
  if (!kind)
    return Error{"unknown menu kind `" + *kind_name + "`; expected one of Menu, Submenu, MenuItem, Check, Icon, Predefined"};
  auto id = maybe_string(call, "id");
  if (!id) return id.take_error();
  auto node = make_node(call, *kind, *id);
  if (!node) return node.take_error();
  return (*node)->describe(table_of(call));
}

// Inserts the items at `position` (the end when absent).
Reply put_items(Invoke& call, std::optional<uint64_t> position) {
  // Shared by append, prepend and insert, which differ only in the position they pass.
  auto parent = container_arg(call);
  if (!parent) return parent.take_error();
  auto items = items_for(call);
  if (!items) return items.take_error();
  const auto& children = (*parent)->children;
  // Fixed before the insertion because `children` refers to the live list and grows with it.
  // Appending two items to a menu of three gives 3 here, which is still the right start for the
  // live update afterwards.
  size_t at = position ? size_t(*position) : children.size();
  // A position equal to the length is allowed and means the end: with three items, 3 appends and 4
  // is refused.
  if (at > children.size())
    return Error{"position " + std::to_string(at) + " is past the end of the menu (it holds " +
                 std::to_string(children.size()) + " items)"};
  if (auto put = insert_items(**parent, at, *items); !put) return put.take_error();
  // Comes after the tree has changed and only if insert_items accepted the items, so a refused
  // insertion is not announced. It names the run of new items by first index and count.
  live_items_inserted(**parent, at, items->size());
  return Json(nullptr);
}

Reply append(Invoke& call) { return put_items(call, std::nullopt); }
// The 0 here is a real position; only nullopt means the end.
Reply prepend(Invoke& call) { return put_items(call, 0); }
Reply insert(Invoke& call) {
  auto position = need_u64(call, "position");
  if (!position) return position.take_error();
  return put_items(call, *position);
}

// Takes the item by rid, where remove_at takes it by index and also returns its description.
Reply remove(Invoke& call) {
  auto parent = container_arg(call);
  if (!parent) return parent.take_error();
  auto item = node_arg(call, "item");
  if (!item) return item.take_error();
  const auto& children = (*parent)->children;
  // Compares node pointers among the direct children only, so an item inside a nested submenu has
  // to be removed through that submenu.
  auto it = std::find(children.begin(), children.end(), *item);
  if (it == children.end())
    return Error{"resource " + std::to_string((*item)->rid) + " is not an item of menu " + std::to_string((*parent)->rid)};
  // The iterator is turned into an index before take_item changes the list, since it may not be
  // used after that; the live update needs the same index.
  size_t at = size_t(it - children.begin());
  take_item(**parent, at);
  live_item_removed(**parent, at);
  return Json(nullptr);
}

Reply remove_at(Invoke& call) {
  auto parent = container_arg(call);
  if (!parent) return parent.take_error();
  auto position = need_u64(call, "position");
  if (!position) return position.take_error();
  const auto& children = (*parent)->children;
  // Stricter than the check for inserting, because an item must exist at the position: with three
  // items, 0 to 2 are valid. An empty menu refuses every position.
  if (*position >= children.size())
    return Error{"position " + std::to_string(*position) + " is past the end of the menu (it holds " +
                 std::to_string(children.size()) + " items)"};
  // Holding the returned pointer keeps the node alive for the description made after it has left
  // the menu.
  NodePtr removed = take_item(**parent, size_t(*position));
  live_item_removed(**parent, size_t(*position));
  return removed->describe(table_of(call));
}

Reply items(Invoke& call) {
  auto parent = container_arg(call);
  if (!parent) return parent.take_error();
  // Starts as an explicit array so that an empty menu answers [] and not null. Nested submenus
  // appear as single entries; their items need a call of their own.
  Json out = Json::array();
  for (const auto& child : (*parent)->children) out.push_back(child->describe(table_of(call)));
  return out;
}

Reply get(Invoke& call) {
  auto parent = container_arg(call);
  if (!parent) return parent.take_error();
  auto id = need_string(call, "id");
  if (!id) return id.take_error();
  // Searches by the item's string id, not its rid. Finding nothing is a normal answer, null, and
  // not an error.
  auto found = (*parent)->find(*id);
  return found ? found->describe(table_of(call)) : Json(nullptr);
}

Reply text(Invoke& call) {
  auto node = node_arg(call);
  if (!node) return node.take_error();
  if (!has_text(**node)) return lacks(**node, "text");
  return Json((*node)->text);
}

Reply set_text(Invoke& call) {
  auto node = node_arg(call);
  if (!node) return node.take_error();
  // The argument is read before the kind is checked, so a call that is wrong in both ways reports
  // the argument. The other setters keep the same order.
  auto text = need_string(call, "text");
  if (!text) return text.take_error();
  if (!has_text(**node)) return lacks(**node, "text");
  (*node)->text = std::move(*text);
  // The field must be set before this call, which is given only the node and so has nothing but
  // its fields to go by.
  refresh_live(**node);
  return Json(nullptr);
}

Reply is_enabled(Invoke& call) {
  auto node = node_arg(call);
  if (!node) return node.take_error();
  if (!has_enabled(**node)) return lacks(**node, "enabled state");
  return Json((*node)->enabled);
}

Reply set_enabled(Invoke& call) {
  auto node = node_arg(call);
  if (!node) return node.take_error();
  auto enabled = need_bool(call, "enabled");
  if (!enabled) return enabled.take_error();
  if (!has_enabled(**node)) return lacks(**node, "enabled state");
  (*node)->enabled = *enabled;
  refresh_live(**node);
  return Json(nullptr);
}

Reply is_checked(Invoke& call) {
  auto node = node_arg(call);
  if (!node) return node.take_error();
  // The `checked` field exists on every node but is only offered to pages for Check items.
  if ((*node)->menu_kind != MenuKind::Check) return lacks(**node, "checked state");
  return Json((*node)->checked);
}

Reply set_checked(Invoke& call) {
  auto node = node_arg(call);
  if (!node) return node.take_error();
  auto checked = need_bool(call, "checked");
  if (!checked) return checked.take_error();
  if ((*node)->menu_kind != MenuKind::Check) return lacks(**node, "checked state");
  (*node)->checked = *checked;
  refresh_live(**node);
  return Json(nullptr);
}

// Replaces the accelerator, or clears it when none is given.
Reply set_accelerator(Invoke& call) {
  auto node = node_arg(call);
  if (!node) return node.take_error();
  auto text = maybe_string(call, "accelerator");
  if (!text) return text.take_error();
  if (!has_accelerator(**node)) return lacks(**node, "accelerator");
  std::optional<Accelerator> accelerator;
  if (*text) {
    // Parsed into a local first, so a string that cannot be parsed leaves the node with the
    // accelerator it had.
    auto parsed = parse_accelerator(**text);
    if (!parsed) return parsed.take_error();
    accelerator = std::move(*parsed);
  }
  (*node)->accelerator = std::move(accelerator);
  refresh_live(**node);
  return Json(nullptr);
}

Reply set_icon(Invoke& call) {
  auto node = node_arg(call);
  if (!node) return node.take_error();
  auto icon = maybe_value(call, "icon");
  if (!icon) return icon.take_error();
  // The kind is checked before the rid is looked up, so a wrong item is reported ahead of a wrong
  // image.
  if ((*node)->menu_kind != MenuKind::Icon) return lacks(**node, "icon");
  // Stays null when no icon was given, and assigning that null is what removes the current icon.
  // When a rid was given, a failed lookup returns before the node is touched.
  std::shared_ptr<ImageResource> image;
  if (*icon) {
    auto rid = json::arg_u64(call.body, command_name(call), "icon");
    if (!rid) return rid.take_error();
    auto found = table_of(call).get_as<ImageResource>(*rid, "an Image");
    if (!found) return found.take_error();
    image = std::move(*found);
  }
  (*node)->icon = std::move(image);
  refresh_live(**node);
  return Json(nullptr);
}

Reply popup(Invoke& call) {
  auto menu = container_arg(call);
  if (!menu) return menu.take_error();
  auto w = target_window(call);
  if (!w) return w.take_error();
  auto x = maybe_f64(call, "x");
  if (!x) return x.take_error();
  auto y = maybe_f64(call, "y");
  if (!y) return y.take_error();
  // One coordinate alone is refused rather than filled in. The test is for presence, not value, so
  // x = 0 and y = 0 is a real position.
  if (x->has_value() != y->has_value()) return Error{"popup takes both `x` and `y`, or neither"};
  // Left empty when the page gave no coordinates, which tells popup_menu that there is no fixed
  // position.
  std::optional<std::pair<double, double>> at;
  if (*x) at.emplace(**x, **y);
  auto shown = popup_menu(*menu, *w, call.app(), at);
  if (!shown) return shown.take_error();
  return Json(nullptr);
}

// Builds the stock menu and registers every node in the calling page's table, 20 in all: the Menu,
// four submenus and 15 predefined items. The page can then address the parts by rid like items it
// made itself.
Reply create_default(Invoke& call) {
  using P = Predefined;
  auto own = own_table(call);
  if (!own) return own.take_error();
  ResourceTable& table = **own;
  // Same order as make_node: children first, then the rid, then the id made from it.
  auto add_node = [&](MenuKind kind, std::string text, std::vector<NodePtr> children = {}) {
    auto node = std::make_shared<MenuNode>(kind);
    node->text = std::move(text);
    // The insertion stands outside the assert because an assert's expression is not evaluated
    // under NDEBUG, and the menus would come out empty.
    [[maybe_unused]] auto put = insert_items(*node, 0, children);  // far within every limit
    assert(put);
    node->rid = table.add(node);
    node->id = std::to_string(node->rid);
    return node;
  };
  auto add_predefined = [&](Predefined which) {
    auto node = add_node(MenuKind::Predefined, std::string(predefined_info(which).text));
    node->predefined = which;
    return node;
  };
  // Arguments are evaluated before the call they belong to, and braced lists from left to right,
  // so nodes are registered from the inside out: CloseWindow, Quit, then File, and the Menu itself
  // last.
  auto menu = add_node(
      MenuKind::Menu, "",
      {add_node(MenuKind::Submenu, "File", {add_predefined(P::CloseWindow), add_predefined(P::Quit)}),
       add_node(MenuKind::Submenu, "Edit",
                {add_predefined(P::Undo), add_predefined(P::Redo), add_predefined(P::Separator), add_predefined(P::Cut),
                 add_predefined(P::Copy), add_predefined(P::Paste), add_predefined(P::Separator),
                 add_predefined(P::SelectAll)}),
       add_node(MenuKind::Submenu, "View", {add_predefined(P::Fullscreen)}),
       add_node(MenuKind::Submenu, "Window",
                {add_predefined(P::Minimize), add_predefined(P::Maximize), add_predefined(P::Separator),
                 add_predefined(P::CloseWindow)})});
  return menu->describe(table);
}

// The window's own menu bar: a later call replaces it, and it follows changes to the menu.
Reply set_as_window_menu(Invoke& call) {
  // Accepts a Submenu as well as a Menu, since the only test is that the node holds items.
  auto menu = container_arg(call);
  if (!menu) return menu.take_error();
  auto w = target_window(call);
  if (!w) return w.take_error();
  set_window_menu(*menu, *w, call.app());
  return Json(nullptr);
}

// The menu bar of every window, present and future, that has none of its own.
Reply set_as_app_menu(Invoke& call) {
  auto menu = container_arg(call);
  if (!menu) return menu.take_error();
  // Takes no window, unlike set_window_menu: the menu is handed over for the application as a
  // whole.
  set_app_menu(*menu, call.app());
  return Json(nullptr);
}

// These place a menu in the macOS application menu bar; there is none here.
Reply unsupported(Invoke& call) {
  // Two rows share this handler, so the text takes the name from the call to say which one was
  // refused.
  return Error{"`" + std::string(command_name(call)) + "` is not supported on this platform"};
}

// An item is described to pages as {rid, kind, id}. kind: Menu, Submenu, MenuItem, Check,
// Icon or Predefined. Activating a MenuItem, Check or Icon item sends the configured menu event
// on the bus with the item's id as its payload, whether it is clicked or its accelerator is
// pressed in the window that shows it; Predefined items act by themselves (edit commands on the
// page, window commands, quit) and send nothing.
constexpr CommandRow kRows[] = {
    {"new",
     "kind: string; id: string, optional (default: the rid); text: string (items; optional for Predefined); "
     "enabled: boolean, optional; accelerator: string, optional; checked: boolean, optional (Check); "
     "icon: integer, optional (an Image rid, Icon); predefined: string (Predefined: Separator, Copy, Cut, Paste, "
     "SelectAll, Undo, Redo, Minimize, Maximize, Fullscreen, CloseWindow, Quit); items: integer[], optional "
     "(Menu, Submenu) -> item",
     make_new},
    {"append", "rid: integer (Menu or Submenu); items: integer[] -> null", append},
    {"prepend", "rid: integer; items: integer[] -> null", prepend},
    {"insert", "rid: integer; items: integer[]; position: integer (0..length) -> null", insert},
    {"remove", "rid: integer; item: integer -> null", remove},
    {"remove_at", "rid: integer; position: integer -> item (the removed one)", remove_at},
    {"items", "rid: integer -> item[]", items},
    {"get", "rid: integer; id: string -> item or null (searched depth first)", get},
    {"popup", "rid: integer (Menu or Submenu); label: string, optional; x, y: number, optional (logical, in the web "
              "view; the pointer without them) -> null",
     popup},
    {"create_default", "none -> item (a Menu with File, Edit, View and Window)", create_default},
    {"set_as_app_menu", "rid: integer (Menu or Submenu) -> null (the bar of every window without its own)",
     set_as_app_menu},
    {"set_as_window_menu", "rid: integer (Menu or Submenu); label: string, optional (the calling window without it) "
                           "-> null",
     set_as_window_menu},
    {"text", "rid: integer -> string", text},
    {"set_text", "rid: integer; text: string -> null", set_text},
    {"is_enabled", "rid: integer -> boolean", is_enabled},
    {"set_enabled", "rid: integer; enabled: boolean -> null", set_enabled},
    {"set_accelerator", "rid: integer; accelerator: string or null (e.g. \"Ctrl+Shift+S\") -> null", set_accelerator},
    {"set_as_windows_menu_for_nsapp", "unsupported", unsupported},
    {"set_as_help_menu_for_nsapp", "unsupported", unsupported},
    {"is_checked", "rid: integer (Check) -> boolean", is_checked},
    {"set_checked", "rid: integer (Check); checked: boolean -> null", set_checked},
    {"set_icon", "rid: integer (Icon); icon: integer or null (an Image rid) -> null", set_icon},
};

}  // namespace

// The menu group's commands, one row each.
GroupTable menu_table() { return {"menu", kRows, {}}; }

}  // namespace lx::webapp::core
