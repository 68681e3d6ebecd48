/*
 * Turns the names and accelerator strings that pages use into menu kinds, predefined items and GDK
 * keys, and gives menu nodes their lookup and cleanup. For an accelerator in the "Ctrl+S" style,
 * parse_accelerator sends the modifier words to modifier_from and the last part to key_from_name.
 * Nodes form a graph rather than a strict tree, since one item may sit in several menus: children
 * are owned, while parents are plain back pointers that the destructor must take out.
 */
#include "webapp/core/menu_model.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>
#include <utility>

namespace lx::webapp::core {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Key names pages commonly use that differ from GDK's.
guint key_from_name(std::string_view token) {
  struct Alias {
    std::string_view name, gdk;
  };
  // The left names must be lower case, as they are compared with the lowered token.
  static constexpr Alias kAliases[] = {
      {"enter", "Return"},   {"return", "Return"},       {"esc", "Escape"},      {"escape", "Escape"},
      {"space", "space"},    {"plus", "plus"},           {"minus", "minus"},     {"tab", "Tab"},
      {"backspace", "BackSpace"}, {"delete", "Delete"},  {"insert", "Insert"},   {"home", "Home"},
      {"end", "End"},        {"pageup", "Page_Up"},      {"pagedown", "Page_Down"}, {"up", "Up"},
      {"down", "Down"},      {"left", "Left"},           {"right", "Right"},     {"arrowup", "Up"},
      {"arrowdown", "Down"}, {"arrowleft", "Left"},      {"arrowright", "Right"},
  };
  // Letters are lowered, so "S" and "s" name the same key and Shift comes from the modifiers
  // alone. Bytes outside printable ASCII give VoidSymbol, which parse_accelerator refuses.
  if (token.size() == 1) {
    unsigned char c = static_cast<unsigned char>(token[0]);
    if (c < 0x20 || c > 0x7e) return GDK_KEY_VoidSymbol;
    return gdk_unicode_to_keyval(std::tolower(c));
  }
  std::string l = lower(token);
  for (const auto& a : kAliases)
    if (a.name == l) return gdk_keyval_from_name(std::string(a.gdk).c_str());
  if (l.size() >= 2 && l[0] == 'f' && std::isdigit(static_cast<unsigned char>(l[1])))
    return gdk_keyval_from_name(("F" + l.substr(1)).c_str());
  // The token keeps its own case here because GDK's key names are case sensitive.
  return gdk_keyval_from_name(std::string(token).c_str());
}

std::optional<GdkModifierType> modifier_from(std::string_view token) {
  std::string l = lower(token);
  if (l == "ctrl" || l == "control" || l == "cmdorctrl" || l == "commandorcontrol" || l == "cmdorcontrol" ||
      l == "commandorctrl")
    return GDK_CONTROL_MASK;
  if (l == "shift") return GDK_SHIFT_MASK;
  if (l == "alt" || l == "option") return GDK_MOD1_MASK;
  // Cmd alone means the Super key, whereas the CmdOrCtrl spellings above mean Control.
  if (l == "super" || l == "meta" || l == "cmd" || l == "command") return GDK_SUPER_MASK;
  return std::nullopt;
}

// An error quotes what it refuses, but only the start of something long: the whole text may
// be as long as the page likes.
std::string quoted_prefix(std::string_view text) {
  constexpr size_t kQuoted = 32;
  if (text.size() <= kQuoted) return std::string(text);
  // If a three-byte character fills bytes 31 to 33, byte 32 is a continuation byte, so the cut
  // moves back to 31 and drops that character whole.
  size_t cut = kQuoted;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
  return std::string(text.substr(0, cut)) + "…";
}

}  // namespace

std::string_view menu_kind_name(MenuKind kind) {
  switch (kind) {
    case MenuKind::Menu: return "Menu";
    case MenuKind::Submenu: return "Submenu";
    case MenuKind::MenuItem: return "MenuItem";
    case MenuKind::Check: return "Check";
    case MenuKind::Icon: return "Icon";
    case MenuKind::Predefined: return "Predefined";
  }
  return "MenuItem";
}

std::optional<MenuKind> menu_kind_from(std::string_view name) {
  for (auto k : {MenuKind::Menu, MenuKind::Submenu, MenuKind::MenuItem, MenuKind::Check, MenuKind::Icon,
                 MenuKind::Predefined})
    if (menu_kind_name(k) == name) return k;
  return std::nullopt;
}

const std::vector<PredefinedInfo>& predefined_items() {
  // The string views point at literals and the table lives until exit, so references into it stay
  // valid.
  static const std::vector<PredefinedInfo> items = {
      {Predefined::Separator, "Separator", "", ""},
      {Predefined::Copy, "Copy", "Copy", "Ctrl+C"},
      {Predefined::Cut, "Cut", "Cut", "Ctrl+X"},
      {Predefined::Paste, "Paste", "Paste", "Ctrl+V"},
      {Predefined::SelectAll, "SelectAll", "Select All", "Ctrl+A"},
      {Predefined::Undo, "Undo", "Undo", "Ctrl+Z"},
      {Predefined::Redo, "Redo", "Redo", "Ctrl+Shift+Z"},
      {Predefined::Minimize, "Minimize", "Minimize", ""},
      {Predefined::Maximize, "Maximize", "Maximize", ""},
      {Predefined::Fullscreen, "Fullscreen", "Toggle Full Screen", "F11"},
      {Predefined::CloseWindow, "CloseWindow", "Close Window", "Ctrl+W"},
      {Predefined::Quit, "Quit", "Quit", "Ctrl+Q"},
  };
  return items;
}

std::optional<PredefinedInfo> predefined_from(std::string_view name) {
  for (const auto& p : predefined_items())
    if (p.name == name) return p;
  return std::nullopt;
}

const PredefinedInfo& predefined_info(Predefined which) {
  for (const auto& p : predefined_items())
    if (p.which == which) return p;
  // A value absent from the table gets the first entry, Separator.
  return predefined_items().front();
}

Result<Accelerator> parse_accelerator(std::string_view text) {
  auto invalid = [&] { return Error{"invalid accelerator `" + quoted_prefix(text) + "`"}; };
  Accelerator out;
  out.text = std::string(text);
  if (text.starts_with("<")) {
    gtk_accelerator_parse(out.text.c_str(), &out.key, &out.mods);
    // GTK reports text it cannot parse by setting the key to 0.
    if (out.key == 0) return invalid();
    return out;
  }
  // "Ctrl++" names the plus key itself.
  std::string spec(text);
  std::string key_token;
  if (spec.ends_with("++")) {
    key_token = "plus";
    spec.resize(spec.size() - 2);
  } else {
    // A lone "+" leaves the key token empty and is refused below.
    size_t last = spec.rfind('+');
    key_token = last == std::string::npos ? spec : spec.substr(last + 1);
    spec = last == std::string::npos ? "" : spec.substr(0, last);
  }
  size_t start = 0;
  // "Ctrl+Shift+S" leaves "Ctrl+Shift": the words start at 0 and 5, then start becomes 11, past
  // the size of 10. Allowing start to equal the size catches an empty last word, so "Ctrl++S" is
  // refused.
  while (!spec.empty() && start <= spec.size()) {
    size_t plus = spec.find('+', start);
    if (plus == std::string::npos) plus = spec.size();
    auto mod = modifier_from(std::string_view(spec).substr(start, plus - start));
    if (!mod) return invalid();
    out.mods = GdkModifierType(out.mods | *mod);
    start = plus + 1;
  }
  if (key_token.empty()) return invalid();
  out.key = key_from_name(key_token);
  if (out.key == 0 || out.key == GDK_KEY_VoidSymbol) return invalid();
  return out;
}

MenuNode::~MenuNode() {
  for (const auto& child : children) {
    // Items may outlive this menu, so its raw pointer must leave their lists. An item held twice
    // is visited twice, and each visit removes one entry.
    auto& ps = child->parents;
    if (auto it = std::find(ps.begin(), ps.end(), this); it != ps.end()) ps.erase(it);
  }
}

// The node must already be owned by a shared_ptr, or shared_from_this throws.
Json MenuNode::describe(ResourceTable& table) {
  // Ids are never reused, so a node still under its id is under it in this table.
  if (table.get(rid).get() != this) rid = table.add(shared_from_this());
  return Json{{"rid", rid}, {"kind", std::string(kind())}, {"id", id}};
}

std::shared_ptr<MenuNode> MenuNode::find(std::string_view item_id) const {
  // A node's own items first, then each item's tree in turn. Iterative, and a menu that sits in
  // several places is searched once.
  auto among_items = [&](const MenuNode& n) -> std::shared_ptr<MenuNode> {
    for (const auto& c : n.children)
      if (c->id == item_id) return c;
    return nullptr;
  };
  if (auto f = among_items(*this)) return f;
  // Each entry pairs a menu with the index of its next item to visit. The walk ends because
  // insert_items refuses cycles.
  std::vector<std::pair<const MenuNode*, size_t>> path{{this, 0}};
  std::unordered_set<const MenuNode*> searched;
  while (!path.empty()) {
    auto& [node, next] = path.back();
    if (next == node->children.size()) {
      // A match returns at once, so a menu finished here has no match anywhere below it and can be
      // skipped when met again.
      searched.insert(node);
      path.pop_back();
      continue;
    }
    // The index advances before emplace_back, which may reallocate path and leave node and next
    // dangling.
    const MenuNode* child = node->children[next++].get();
    if (child->children.empty() || searched.contains(child)) continue;
    if (auto f = among_items(*child)) return f;
    path.emplace_back(child, 0);
  }
  return nullptr;
}

}  // namespace lx::webapp::core
