// Menus through the page road: the model commands, then a real popup whose GTK items are
// activated, with the menu event seen on the bus and by the page.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "harness/core_run.h"
#include "menu_widgets.h"

namespace webview_test {
namespace {

// One script walks a single set of menus through the commands, so each reply depends on the calls
// before it. The menu starts as hello, sep; append adds more; prepend puts toggle in front, which
// makes the 4 items that the refused insert at 99 reports. Then remove_at takes toggle out again
// and remove takes sep, leaving hello, more. The check item sits in the submenu and in the menu at
// once, so removing it from one leaves the other alone.
TEST(CoreMenu, ModelCommandsAnswerAndRejectClearly) {
  CoreRun run;
  run.script = R"JS(
    const r = {};
    const val = (v) => ({ok: true, value: v});
    const rid = async (args) => (await call('plugin:menu|new', args)).value.rid;
    const hello = await rid({kind: 'MenuItem', id: 'hello', text: 'Hello', accelerator: 'Ctrl+H'});
    const check = await rid({kind: 'Check', id: 'toggle', text: 'Toggle', checked: true});
    const sep = await rid({kind: 'Predefined', predefined: 'Separator'});
    const sub = await rid({kind: 'Submenu', id: 'more', text: 'More', items: [check]});
    const menu = await rid({kind: 'Menu', items: [hello, sep]});
    r.new_item = await call('plugin:menu|new', {kind: 'MenuItem', id: 'x', text: 'X'});
    r.items = await call('plugin:menu|items', {rid: menu});
    r.append = await call('plugin:menu|append', {rid: menu, items: [sub]});
    r.items_after = val((await call('plugin:menu|items', {rid: menu})).value.map(i => i.id));
    r.get_deep = val((await call('plugin:menu|get', {rid: menu, id: 'toggle'})).value.rid === check);
    r.get_none = await call('plugin:menu|get', {rid: menu, id: 'absent'});
    r.text = await call('plugin:menu|text', {rid: hello});
    r.set_text = await call('plugin:menu|set_text', {rid: hello, text: 'Hi'});
    r.text_after = await call('plugin:menu|text', {rid: hello});
    r.enabled = await call('plugin:menu|is_enabled', {rid: hello});
    await call('plugin:menu|set_enabled', {rid: hello, enabled: false});
    r.enabled_after = await call('plugin:menu|is_enabled', {rid: hello});
    r.checked = await call('plugin:menu|is_checked', {rid: check});
    await call('plugin:menu|set_checked', {rid: check, checked: false});
    r.checked_after = await call('plugin:menu|is_checked', {rid: check});
    r.checked_wrong_kind = await call('plugin:menu|is_checked', {rid: hello});
    r.menu_text = await call('plugin:menu|text', {rid: menu});
    r.prepend = await call('plugin:menu|prepend', {rid: menu, items: [check]});
    r.insert_far = await call('plugin:menu|insert', {rid: menu, items: [check], position: 99});
    r.remove_at = val((await call('plugin:menu|remove_at', {rid: menu, position: 0})).value.id);
    r.remove = await call('plugin:menu|remove', {rid: menu, item: sep});
    r.remove_again = await call('plugin:menu|remove', {rid: menu, item: sep});
    r.order = val((await call('plugin:menu|items', {rid: menu})).value.map(i => i.id));
    r.loop = await call('plugin:menu|append', {rid: sub, items: [sub]});
    r.menu_inside = await call('plugin:menu|append', {rid: sub, items: [menu]});
    r.not_a_menu = await call('plugin:menu|append', {rid: hello, items: [check]});
    r.bad_accel = await call('plugin:menu|set_accelerator', {rid: hello, accelerator: 'Ctrl+Nope'});
    r.accel = await call('plugin:menu|set_accelerator', {rid: hello, accelerator: 'CmdOrCtrl+Shift+S'});
    r.bad_kind = await call('plugin:menu|new', {kind: 'Tray'});
    r.no_text = await call('plugin:menu|new', {kind: 'MenuItem'});
    r.bad_predefined = await call('plugin:menu|new', {kind: 'Predefined', predefined: 'Launch'});
    r.unknown_rid = await call('plugin:menu|text', {rid: 999999});
    const image = (await call('plugin:image|new', {rgba: [1, 2, 3, 4], width: 1, height: 1})).value;
    r.image_as_menu = await call('plugin:menu|text', {rid: image});
    const icon = await rid({kind: 'Icon', id: 'pic', text: 'Picture', icon: image});
    r.set_icon = await call('plugin:menu|set_icon', {rid: icon, icon: null});
    r.set_icon_wrong = await call('plugin:menu|set_icon', {rid: hello, icon: image});
    r.app_menu = await call('plugin:menu|set_as_app_menu', {rid: menu});
    r.window_menu = await call('plugin:menu|set_as_window_menu', {rid: menu});
    r.nsapp = await call('plugin:menu|set_as_windows_menu_for_nsapp', {rid: menu});
    r.help = await call('plugin:menu|set_as_help_menu_for_nsapp', {rid: menu});
    const def = (await call('plugin:menu|create_default')).value;
    r.default_kind = val(def.kind);
    r.default_items = val(await Promise.all((await call('plugin:menu|items', {rid: def.rid})).value.map(
        async i => (await call('plugin:menu|text', {rid: i.rid})).value)));
    // A closed item that a menu still holds is listed under a new id; the closed one stays unknown.
    await call('plugin:resources|close', {rid: hello});
    r.closed_text = await call('plugin:menu|text', {rid: hello});
    const listed = (await call('plugin:menu|items', {rid: menu})).value.find(i => i.id === 'hello');
    r.listed_anew = val(listed.rid !== hello);
    r.closed_after_listing = await call('plugin:menu|text', {rid: hello});
    r.closed_set_text = await call('plugin:menu|set_text', {rid: hello, text: 'Gone'});
    r.listed_text = await call('plugin:menu|text', {rid: listed.rid});
    r.listed_again = val((await call('plugin:menu|items', {rid: menu})).value.find(i => i.id === 'hello').rid === listed.rid);
    r.got_anew = val((await call('plugin:menu|get', {rid: menu, id: 'hello'})).value.rid === listed.rid);
    for (const [k, v] of Object.entries(r)) await report(k, v);
    await report('ids', {ok: true, value: {hello, check, sep, sub, menu, image}});
  )JS";
  ASSERT_EQ(run.run(), 0);
  ASSERT_TRUE(run.result("page-error").is_null()) << run.result("page-error").dump();
  // Resource ids are handed out during the run, so the page reports them under names and the
  // expected replies are built from them only now.
  Json ids = run.result("ids")["value"];
  auto ok = [](Json v) { return Json{{"ok", true}, {"value", std::move(v)}}; };
  auto fail = [](std::string e) { return Json{{"ok", false}, {"error", std::move(e)}}; };
  // The shape of one entry in the reply to items: the id of the resource, its kind, and the menu
  // id that events and get use.
  auto item = [&](const char* name, const char* kind, const char* id) {
    return Json{{"rid", ids[name]}, {"kind", kind}, {"id", id}};
  };
  // The ids as text, the way the error messages print them. The separator's is also its menu id:
  // it was made without one, and the list is expected to show its resource id as a string.
  std::string hello = ids["hello"].dump(), menu = ids["menu"].dump(),
              image = ids["image"].dump(), sep = ids["sep"].dump();
  // The names are keys of r. The cases from closed_text on belong together: hello is closed while
  // the menu still holds it, so the old id fails for reading and for writing, while listing the
  // menu gives the item a new id. That id stays the same in a second listing and in get, and the
  // item still has the text `Hi` set earlier, which shows that the refused set_text changed
  // nothing.
  struct Case {
    const char* name;
    Json want;
  } cases[] = {
      {"items", ok({item("hello", "MenuItem", "hello"), item("sep", "Predefined", sep.c_str())})},
      {"append", ok(nullptr)},
      {"items_after", ok({"hello", sep, "more"})},
      {"get_deep", ok(true)},
      {"get_none", ok(nullptr)},
      {"text", ok("Hello")},
      {"set_text", ok(nullptr)},
      {"text_after", ok("Hi")},
      {"enabled", ok(true)},
      {"enabled_after", ok(false)},
      {"checked", ok(true)},
      {"checked_after", ok(false)},
      {"checked_wrong_kind", fail("resource " + hello + " (MenuItem) has no checked state")},
      {"menu_text", fail("resource " + menu + " (Menu) has no text")},
      {"prepend", ok(nullptr)},
      {"insert_far", fail("position 99 is past the end of the menu (it holds 4 items)")},
      {"remove_at", ok("toggle")},
      {"remove", ok(nullptr)},
      {"remove_again", fail("resource " + sep + " is not an item of menu " + menu)},
      {"order", ok({"hello", "more"})},
      {"loop", fail("a menu cannot contain itself")},
      {"menu_inside", fail("resource " + menu + " (Menu) cannot go inside another menu; use a Submenu")},
      {"not_a_menu", fail("resource " + hello + " (MenuItem) has no items")},
      {"bad_accel", fail("invalid accelerator `Ctrl+Nope`")},
      {"accel", ok(nullptr)},
      {"bad_kind", fail("unknown menu kind `Tray`; expected one of Menu, Submenu, MenuItem, Check, Icon, Predefined")},
      {"no_text", fail("invalid args `text` for command `new`: command new missing required key text")},
      {"bad_predefined", fail("unknown predefined item `Launch`; expected one of Separator, Copy, Cut, Paste, SelectAll, "
                              "Undo, Redo, Minimize, Maximize, Fullscreen, CloseWindow, Quit")},
      {"unknown_rid", fail("resource id 999999 not found")},
      {"image_as_menu", fail("resource " + image + " (Image) is not a menu or menu item")},
      {"set_icon", ok(nullptr)},
      {"set_icon_wrong", fail("resource " + hello + " (MenuItem) has no icon")},
      {"app_menu", ok(nullptr)},
      {"window_menu", ok(nullptr)},
      {"nsapp", fail("`set_as_windows_menu_for_nsapp` is not supported on this platform")},
      {"help", fail("`set_as_help_menu_for_nsapp` is not supported on this platform")},
      {"default_kind", ok("Menu")},
      {"default_items", ok({"File", "Edit", "View", "Window"})},
      {"closed_text", fail("resource id " + hello + " not found")},
      {"listed_anew", ok(true)},
      {"closed_after_listing", fail("resource id " + hello + " not found")},
      {"closed_set_text", fail("resource id " + hello + " not found")},
      {"listed_text", ok("Hi")},
      {"listed_again", ok(true)},
      {"got_anew", ok(true)},
  };
  // EXPECT goes on after a mismatch, so one run shows every reply that differs, each with its
  // name.
  for (const auto& c : cases) EXPECT_EQ(run.result(c.name), c.want) << c.name;
}

// The page and the native side take turns: the script changes the model, then awaits a report, and
// the handler for that report looks at the GTK widgets or acts on them. Moving a report in the
// script therefore changes what the handler finds. Menu events are collected twice, in bus_events
// on the native side and in seen by the page, and the script waits on seen before it goes on to a
// step that needs the events.
TEST(CoreMenu, PopupItemsActivateAndSendTheMenuEvent) {
  CoreRun run;
  std::vector<std::string> bus_events;
  Json live_before, live_after, live_appended;
  // Neither start value equals the expected count, 1 after the second popup and 0 after the close,
  // so a report that never arrives fails the test.
  guint popups_after_second = 0, popups_after_close = 99;
  run.after_setup = [&](AppHandle& app) {
    // Listening from setup catches events from the start of the page. The payload is kept as
    // dumped JSON, which is why the expected strings carry their own quotes.
    app.listen("lumox://menu-event", [&](const Json& payload) { bus_events.push_back(payload.dump()); });
  };
  // An ASSERT in this handler leaves only the handler, not the test; the failure is still recorded
  // and the script runs on.
  run.on_report = [&](AppHandle& app, const std::string& name, Json& entry) {
    // Looked up anew for each report, because the second popup replaces the first and a closed one
    // is gone, so a pointer kept from an earlier report could be stale. Reports also come when no
    // popup is up, so only the branches that need the menu may use it.
    GtkWidget* menu = our_popup(app);
    if (name == "popped") {
      ASSERT_NE(menu, nullptr);
      live_before = describe_items(menu);
      // Stored in the report itself, to be read back after the run through run.reports.
      entry["mapped"] = bool(gtk_widget_get_mapped(menu));
    } else if (name == "renamed") {
      ASSERT_NE(menu, nullptr);
      // By now the page has renamed hello, given it another accelerator, and checked and unchecked
      // toggle, so this shows whether those changes reached the widgets that are already up.
      live_after = describe_items(menu);
      // Activate the real items, as a click would, from the main loop.
      g_idle_add(
          [](gpointer data) {
            // The callback is a plain C function pointer and can capture nothing, so the menu
            // comes in as its data. The pointer stays good because the script waits for two events
            // before it does anything else to the popup.
            auto* m = static_cast<GtkWidget*>(data);
            // Finding the item by `Say hi` works only if the new text has reached the widget. This
            // call just emits the activation and does not close the popup as a real click does, so
            // the menu is still up for the second item and for the key press later.
            gtk_menu_item_activate(GTK_MENU_ITEM(item_with_text(m, "Say hi")));
            gtk_menu_item_activate(GTK_MENU_ITEM(item_with_text(m, "Toggle")));
            // Runs once only; a callback that stayed installed would toggle the check item again
            // and send more events.
            return G_SOURCE_REMOVE;
          },
          menu);
    } else if (name == "press") {
      // The popup has the keyboard while it is up; its items' keys work there.
      press_key_later(GTK_WINDOW(gtk_widget_get_toplevel(menu)), GDK_KEY_F4, GDK_MOD1_MASK);
    } else if (name == "appended") {
      // Taken while the first popup is still up, so the appended item has to show in the live
      // menu, as the sixth after the five it opened with.
      live_appended = describe_items(menu);
    } else if (name == "again") {
      auto w = app.get_window("main");
      // GTK lists the menus attached to the window, and that list belongs to the widget, so it is
      // counted and not freed.
      popups_after_second = g_list_length(gtk_menu_get_for_attach_widget(GTK_WIDGET(w->state()->window)));
    } else if (name == "closing") {
      gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu));  // as a click outside the menu would
    } else if (name == "closed") {
      // Counted in a report of its own, 200 ms after the closing one, so the main loop has had
      // time to take the popup down.
      auto w = app.get_window("main");
      popups_after_close = g_list_length(gtk_menu_get_for_attach_widget(GTK_WIDGET(w->state()->window)));
    }
  };
  run.script = R"JS(
    const seen = [];
    await shell.event.listen('lumox://menu-event', (e) => seen.push(e.payload));
    const rid = async (args) => (await call('plugin:menu|new', args)).value.rid;
    const hello = await rid({kind: 'MenuItem', id: 'hello', text: 'Say hello', accelerator: 'Ctrl+H'});
    const check = await rid({kind: 'Check', id: 'toggle', text: 'Toggle'});
    const off = await rid({kind: 'MenuItem', id: 'off', text: 'Disabled', enabled: false});
    const sep = await rid({kind: 'Predefined', predefined: 'Separator'});
    const copy = await rid({kind: 'Predefined', predefined: 'Copy'});
    const sub = await rid({kind: 'Submenu', text: 'More', items: [copy]});
    const menu = await rid({kind: 'Menu', items: [hello, check, off, sep, sub]});
    await until(async () => (await call('plugin:window|is_focused')).value === true, 4000);
    await report('popup', await call('plugin:menu|popup', {rid: menu, x: 20, y: 30}));
    await report('popped', {ok: true});
    // Changes reach the menu while it is shown.
    await call('plugin:menu|set_text', {rid: hello, text: 'Say hi'});
    await call('plugin:menu|set_accelerator', {rid: hello, accelerator: 'Alt+F4'});
    await call('plugin:menu|set_checked', {rid: check, checked: true});
    await call('plugin:menu|set_checked', {rid: check, checked: false});
    await report('renamed', {ok: true});
    await until(() => seen.length >= 2);
    await report('seen', {ok: true, value: seen});
    await report('checked', await call('plugin:menu|is_checked', {rid: check}));
    await report('press', {ok: true});
    await until(() => seen.length >= 3);
    const late = await rid({kind: 'MenuItem', text: 'Late'});
    await report('appended', await call('plugin:menu|append', {rid: menu, items: [late]}));
    await call('plugin:menu|popup', {rid: menu});
    await report('again', {ok: true});
    await report('closing', {ok: true});
    await sleep(200);
    await report('closed', {ok: true});
    // The model goes on without widgets.
    await report('after_close', await call('plugin:menu|set_text', {rid: hello, text: 'After'}));
    await report('bad_popup', await call('plugin:menu|popup', {rid: hello}));
    await report('hello_rid', {ok: true, value: hello});
    await report('half_point', await call('plugin:menu|popup', {rid: menu, x: 3}));
    await report('popup_other', await call('plugin:menu|popup', {rid: menu, label: 'nope'}));
  )JS";
  // From here on the handlers have done their work, and what they stored is compared with the
  // replies the page reported.
  ASSERT_EQ(run.run(), 0);
  ASSERT_TRUE(run.result("page-error").is_null()) << run.result("page-error").dump();
  EXPECT_EQ(run.result("popup"), (Json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(run.reports["popped"]["mapped"], true);
  // The submenu's own entry; its Copy item lies one level down and is not part of the list.
  Json more = {{"text", "More"}, {"sensitive", true}, {"submenu", true}, {"accel", ""}};
  // Entries follow the order of the menu. Only a check item has the checked key, a separator is
  // the string `---`, and GTK writes Ctrl as `<Primary>`.
  EXPECT_EQ(live_before, (Json{{{"text", "Say hello"}, {"sensitive", true}, {"submenu", false}, {"accel", "<Primary>h"}},
                               {{"text", "Toggle"}, {"sensitive", true}, {"submenu", false}, {"accel", ""}, {"checked", false}},
                               {{"text", "Disabled"}, {"sensitive", false}, {"submenu", false}, {"accel", ""}},
                               "---", more}));
  // Text and accelerator both changed on the shown widget. The third event below comes from
  // Alt+F4, so the new accelerator also works as a key.
  EXPECT_EQ(live_after[0], (Json{{"text", "Say hi"}, {"sensitive", true}, {"submenu", false}, {"accel", "<Alt>F4"}}));
  // Checks set by the page sent no event; only the two activations and the key did.
  EXPECT_EQ(bus_events, (std::vector<std::string>{"\"hello\"", "\"toggle\"", "\"hello\""}));
  // Reported once two events had come and before the key was pressed, so the second hello on the
  // bus is not in it.
  EXPECT_EQ(run.result("seen")["value"], (Json{"hello", "toggle"}));
  // The page left the item unchecked, so true here means that activating the widget also changed
  // the model.
  EXPECT_EQ(run.result("checked")["value"], true);
  EXPECT_EQ(run.result("appended"), (Json{{"ok", true}, {"value", nullptr}}));
  // Stops here on a wrong size, since the next lines index into the list.
  ASSERT_EQ(live_appended.size(), 6u) << live_appended.dump();
  EXPECT_EQ(live_appended[5]["text"], "Late");
  EXPECT_EQ(live_appended[1]["checked"], true) << "the activation checked the item";
  EXPECT_EQ(popups_after_second, 1u) << "a second popup replaces the first";
  EXPECT_EQ(popups_after_close, 0u) << "a closed popup is gone";
  EXPECT_EQ(run.result("after_close"), (Json{{"ok", true}, {"value", nullptr}}));
  // The message names the resource id, which the page reported as hello_rid for this purpose.
  EXPECT_EQ(run.result("bad_popup")["error"], "resource " + run.result("hello_rid")["value"].dump() + " (MenuItem) has no items");
  EXPECT_EQ(run.result("half_point")["error"], "popup takes both `x` and `y`, or neither");
  EXPECT_EQ(run.result("popup_other")["error"], "no window with label `nope`");
}

// Marks each item widget of a shown menu, to tell later whether the widget is still the same one.
constexpr const char* kMark = "test-mark";
// Numbers the widgets from 1 in menu order. Unset object data reads back as null, which converts
// to 0, so 0 is left to mean that a widget was never marked. The mark sits on the widget, not in
// the model, so a widget built anew for the same item loses it.
void mark_items(GtkWidget* menu) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  int n = 0;
  for (GList* l = children; l; l = l->next) g_object_set_data(G_OBJECT(l->data), kMark, GINT_TO_POINTER(++n));
  // The list is a fresh copy that the caller frees; the widgets in it stay with the menu.
  g_list_free(children);
}

// [text, mark] of each item widget: mark 0 for a widget made after the marking.
Json marked_items(GtkWidget* menu) {
  // Starts as an array so that a menu without items gives [] and not null.
  Json out = Json::array();
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* l = children; l; l = l->next) {
    // An item without a label, such as a separator, is listed with an empty text.
    GtkWidget* label = find_label(GTK_WIDGET(l->data));
    out.push_back({label ? gtk_label_get_text(GTK_LABEL(label)) : "",
                   GPOINTER_TO_INT(g_object_get_data(G_OBJECT(l->data), kMark))});
  }
  g_list_free(children);
  return out;
}

// Null when the menu has no item with this text, and also when the item has no submenu.
GtkWidget* submenu_of(GtkWidget* menu, const char* text) {
  GtkWidget* item = item_with_text(menu, text);
  return item ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) : nullptr;
}

// Marks the widgets of a shown menu, changes the model in six steps, and reads the marks again, so
// a rebuilt menu would show up as zeros. The steps go from A B Sub to A B Sub C, D A B Sub C, D A
// E F B Sub C, D A E F Sub C, and A E F Sub C. The sixth adds Y to the submenu.
TEST(CoreMenu, AShownMenuChangesByTheItemsThatChanged) {
  CoreRun run;
  Json changed;
  run.on_report = [&](AppHandle& app, const std::string& name, Json&) {
    GtkWidget* menu = our_popup(app);
    // Holds for every report, so the script must not report anything before the popup is up.
    ASSERT_NE(menu, nullptr) << name;
    GtkWidget* sub = submenu_of(menu, "Sub");
    ASSERT_NE(sub, nullptr) << name;
    if (name == "shown") {
      // Both menus are numbered separately, each from 1.
      mark_items(menu);
      mark_items(sub);
    } else if (name == "changed") {
      changed = {{"menu", marked_items(menu)}, {"sub", marked_items(sub)}};
    }
  };
  run.script = R"JS(
    const rid = async (args) => (await call('plugin:menu|new', args)).value.rid;
    const item = (text) => rid({kind: 'MenuItem', id: text, text});
    const a = await item('A'), b = await item('B'), x = await item('X');
    const sub = await rid({kind: 'Submenu', text: 'Sub', items: [x]});
    const menu = await rid({kind: 'Menu', items: [a, b, sub]});
    await until(async () => (await call('plugin:window|is_focused')).value === true, 4000);
    await report('popup', await call('plugin:menu|popup', {rid: menu, x: 20, y: 30}));
    await report('shown', {ok: true});
    const steps = [
      await call('plugin:menu|append', {rid: menu, items: [await item('C')]}),
      await call('plugin:menu|prepend', {rid: menu, items: [await item('D')]}),
      await call('plugin:menu|insert', {rid: menu, items: [await item('E'), await item('F')], position: 2}),
      await call('plugin:menu|remove', {rid: menu, item: b}),
      await call('plugin:menu|remove_at', {rid: menu, position: 0}),
      await call('plugin:menu|append', {rid: sub, items: [await item('Y')]}),
    ];
    await report('steps', {ok: true, value: steps.map(s => s.ok)});
    await report('changed', {ok: true});
  )JS";
  ASSERT_EQ(run.run(), 0);
  ASSERT_TRUE(run.result("page-error").is_null()) << run.result("page-error").dump();
  EXPECT_EQ(run.result("popup"), (Json{{"ok", true}, {"value", nullptr}}));
  // A refused step would leave the widgets as they were, so the steps are checked before the
  // marks.
  EXPECT_EQ(run.result("steps")["value"], (Json{true, true, true, true, true, true}));
  // A, B, Sub were marked 1, 2, 3 and X 1; only the new items have new widgets.
  EXPECT_EQ(changed["menu"], Json::parse(R"([["A", 1], ["E", 0], ["F", 0], ["Sub", 3], ["C", 0]])")) << changed.dump();
  // Parsed from text because nested braces would not do: a braced list made up only of pairs that
  // start with a string becomes a JSON object, not an array of arrays.
  EXPECT_EQ(changed["sub"], Json::parse(R"([["X", 1], ["Y", 0]])")) << changed.dump();
}

}  // namespace
}  // namespace webview_test
