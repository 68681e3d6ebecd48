// Keys pressed in a window with a menu bar while its web view has the focus: the page gets each
// key first, and an accelerator fires only for a key the page did not take.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

#include "harness/core_run.h"
#include "menu_widgets.h"

namespace webview_test {
namespace {

struct Key {
  guint keyval;
  GdkModifierType mods = GdkModifierType(0);
};
constexpr GdkModifierType kCtrl = GDK_CONTROL_MASK;

// Each case sets up the page (a text field focused with a value and a selection, or nothing
// focused), presses its keys, then F2, whose item fires everywhere and so marks the end: every
// menu event the case's keys cause comes before it.
struct KeyCase {
  const char* name;
  Json page;  // {field: value, select: [from, to]} or {} for the page body; prevent: keys the page cancels
  std::vector<Key> keys;
  Json want;  // {value: the field's, events: the menu events, page_saw: keydowns and copy events}
};

const std::vector<KeyCase>& key_cases() {
  static const std::vector<KeyCase> cases = {
      {"typing reaches the field, K among it",
       {{"field", ""}, {"select", {0, 0}}},
       {{GDK_KEY_x}, {GDK_KEY_k}, {GDK_KEY_y}, {GDK_KEY_z}},
       {{"value", "xkyz"}, {"events", Json::array()}, {"page_saw", {"x", "k", "y", "z"}}}},
      {"Space types a space",
       {{"field", "ab"}, {"select", {2, 2}}},
       {{GDK_KEY_space}},
       {{"value", "ab "}, {"events", Json::array()}, {"page_saw", {" "}}}},
      {"Delete deletes",
       {{"field", "abc"}, {"select", {0, 0}}},
       {{GDK_KEY_Delete}},
       {{"value", "bc"}, {"events", Json::array()}, {"page_saw", {"Delete"}}}},
      {"Ctrl+A selects the field's text",
       {{"field", "abc"}, {"select", {1, 1}}},
       {{GDK_KEY_a, kCtrl}, {GDK_KEY_q}},
       {{"value", "q"}, {"events", Json::array()}, {"page_saw", {"Ctrl+a", "q"}}}},
      {"Ctrl+C copies the selection",
       {{"field", "copy me"}, {"select", {0, 7}}},
       {{GDK_KEY_c, kCtrl}},
       {{"value", "copy me"}, {"events", Json::array()}, {"page_saw", {"Ctrl+c", "copy event"}}}},
      // What the case before copied.
      {"Ctrl+V pastes",
       {{"field", ""}, {"select", {0, 0}}},
       {{GDK_KEY_v, kCtrl}},
       {{"value", "copy me"}, {"events", Json::array()}, {"page_saw", {"Ctrl+v"}}}},
      {"the page's own Ctrl+H in the field",
       {{"field", "abc"}, {"select", {3, 3}}, {"prevent", {"Ctrl+h"}}},
       {{GDK_KEY_h, kCtrl}},
       {{"value", "abc"}, {"events", Json::array()}, {"page_saw", {"Ctrl+h"}}}},
      {"on the page body the accelerators fire",
       Json::object(),
       {{GDK_KEY_k}, {GDK_KEY_space}, {GDK_KEY_Delete}, {GDK_KEY_h, kCtrl}},
       {{"value", ""}, {"events", {"k", "space", "delete", "history"}}, {"page_saw", {"k", " ", "Delete", "Ctrl+h"}}}},
      // WebKit copies on the body too: the page gets its copy event, with nothing selected.
      {"Ctrl+C on the page body is the page's copy",
       Json::object(),
       {{GDK_KEY_c, kCtrl}},
       {{"value", ""}, {"events", Json::array()}, {"page_saw", {"Ctrl+c", "copy event"}}}},
      {"a key the page cancels fires nothing",
       {{"prevent", {"k", " ", "Ctrl+h"}}},
       {{GDK_KEY_k}, {GDK_KEY_space}, {GDK_KEY_h, kCtrl}, {GDK_KEY_Delete}},
       {{"value", ""}, {"events", {"delete"}}, {"page_saw", {"k", " ", "Ctrl+h", "Delete"}}}},
  };
  return cases;
}

TEST(CoreMenuKeys, ThePageGetsEachKeyFirstAndAcceleratorsOnlyWhatItLeaves) {
  CoreRun run;
  Json page_cases = Json::array();
  std::map<std::string, const KeyCase*> by_name;
  for (const auto& c : key_cases()) {
    page_cases.push_back(Json{{"name", c.name}, {"page", c.page}});
    by_name[c.name] = &c;
  }
  std::map<std::string, std::string> focus_at_press;
  run.on_report = [&](AppHandle& app, const std::string& name, Json&) {
    if (!name.starts_with("press:")) return;
    const KeyCase& c = *by_name.at(name.substr(6));
    GtkWindow* window = gtk_window_of(app, "main");
    GtkWidget* focus = gtk_window_get_focus(window);
    focus_at_press[c.name] = focus ? G_OBJECT_TYPE_NAME(focus) : "none";
    for (const Key& k : c.keys) press_key_later(window, k.keyval, k.mods);
    press_key_later(window, GDK_KEY_F2, GdkModifierType(0));
  };
  run.script = "const cases = " + page_cases.dump() + ";\n" + R"JS(
    document.body.insertAdjacentHTML('beforeend', '<input id=field>');
    const field = document.getElementById('field');
    const seen = [];
    await shell.event.listen('lumox://menu-event', (e) => seen.push(e.payload));
    let page_saw = [], prevent = [];
    addEventListener('keydown', (e) => {
      const key = (e.ctrlKey ? 'Ctrl+' : '') + e.key;
      if (key !== 'F2') page_saw.push(key);
      if (prevent.includes(key)) e.preventDefault();
    });
    document.addEventListener('copy', () => page_saw.push('copy event'));
    const rid = async (args) => (await call('plugin:menu|new', args)).value.rid;
    const items = [];
    for (const [id, accelerator] of [['k', 'K'], ['space', 'Space'], ['delete', 'Delete'], ['history', 'Ctrl+H'],
                                     ['copy', 'Ctrl+C'], ['paste', 'Ctrl+V'], ['all', 'Ctrl+A'], ['end', 'F2']])
      items.push(await rid({kind: 'MenuItem', id, text: id, accelerator}));
    const edit = await rid({kind: 'Submenu', text: 'Edit', items});
    await report('set', await call('plugin:menu|set_as_window_menu', {rid: await rid({kind: 'Menu', items: [edit]})}));
    await until(async () => (await call('plugin:window|is_focused')).value === true, 4000);
    for (const c of cases) {
      seen.length = 0, page_saw = [], prevent = c.page.prevent || [];
      if ('field' in c.page) {
        field.value = c.page.field;
        field.focus();
        field.setSelectionRange(...c.page.select);
      } else {
        field.value = '';
        field.blur();
      }
      await report('press:' + c.name, {ok: true});
      const ended = await until(() => seen.includes('end'), 10000);
      await report('after:' + c.name, {ok: ended, value: {value: field.value, events: seen.filter((e) => e !== 'end'),
                                                          page_saw}});
    }
  )JS";
  ASSERT_EQ(run.run(), 0);
  ASSERT_TRUE(run.result("page-error").is_null()) << run.result("page-error").dump();
  ASSERT_EQ(run.result("set"), (Json{{"ok", true}, {"value", nullptr}}));
  for (const auto& c : key_cases()) {
    EXPECT_EQ(focus_at_press[c.name], "WebKitWebView") << c.name;
    Json got = run.result(std::string("after:") + c.name);
    EXPECT_EQ(got, (Json{{"ok", true}, {"value", c.want}})) << c.name;
  }
}

}  // namespace
}  // namespace webview_test
