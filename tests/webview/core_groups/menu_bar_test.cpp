// Menu bars in real windows: a window's own menu above its web view, the application's menu in
// every window without one, live changes, and accelerators pressed as keys of the window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "harness/core_run.h"
#include "menu_widgets.h"

namespace webview_test {
namespace {

// The reply of a successful page call, for comparing a whole report at once: ok(true) is {"ok":
// true, "value": true}.
Json ok(Json v) { return Json{{"ok", true}, {"value", std::move(v)}}; }

// The texts of a menu bar's items, or of the submenu of its item `under`.
Json bar_texts(GtkWidget* bar, const char* under = nullptr) {
  // A missing bar or submenu gives a text instead of an array, so a comparison fails with a
  // readable reason and the callers need no null checks of their own.
  if (!bar) return "no menu bar";
  GtkWidget* shell = bar;
  if (under) {
    GtkWidget* item = item_with_text(bar, under);
    shell = item ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) : nullptr;
    if (!shell) return std::string("no submenu ") + under;
  }
  Json texts = Json::array();
  // A row that is not an object goes into the list unchanged, so it keeps its place among the
  // texts.
  for (const auto& row : describe_items(shell)) texts.push_back(row.is_object() ? row["text"] : row);
  return texts;
}

// The page drives the menu through plugin calls and reports after the steps that matter. At each
// report the native side measures the window and, for certain names, sends a key or a click. The
// expectations are checked after the run, against both the page's reports and the GTK snapshots.
TEST(CoreMenuBar, AWindowMenuSitsAboveTheViewFollowsChangesAndBindsItsKeys) {
  CoreRun run;
  std::vector<std::string> bus_events;
  // Keyed by report name, so gtk["shrunk"] holds the sizes and menu texts as they were when the
  // page sent "shrunk".
  Json gtk;  // what GTK showed at each step
  run.after_setup = [&](AppHandle& app) {
    app.listen("lumox://menu-event", [&](const Json& payload) { bus_events.push_back(payload.get<std::string>()); });
  };
  run.on_report = [&](AppHandle& app, const std::string& name, Json& entry) {
    GtkWindow* window = gtk_window_of(app, "main");
    GtkWidget* bar = menu_bar_of(app, "main");
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    // The bar is looked up anew for every report because a later call replaces it. A pointer kept
    // from an earlier step could belong to a bar that is gone.
    Json step{{"inner", {width, height}}, {"bar", bar_texts(bar)}};
    auto view = GTK_WIDGET(app.get_window("main")->state()->view);
    step["view"] = allocation_in_window(view);
    // Left out when the window has no bar, as in the "before" step, and "file" is likewise present
    // only while the bar has a File item.
    if (bar) step["bar_at"] = allocation_in_window(bar);
    if (bar && item_with_text(bar, "File")) step["file"] = describe_items(gtk_menu_item_get_submenu(GTK_MENU_ITEM(item_with_text(bar, "File"))));
    gtk[name] = step;
    // The same Ctrl+P is sent in three situations: with the item enabled, with it disabled, and
    // after its bar was replaced. Only the first may produce an event.
    if (name == "press-open" || name == "press-disabled" || name == "press-replaced")
      press_key_later(window, GDK_KEY_p, GDK_CONTROL_MASK);
    if (name == "press-wrap") press_key_later(window, GDK_KEY_w, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    // About has no accelerator, so it is activated as an item, which covers the way to an event
    // that does not go through the keys.
    if (name == "click-help") activate_later(item_with_text(gtk_menu_item_get_submenu(GTK_MENU_ITEM(item_with_text(bar, "Help"))), "About"));
    (void)entry;
  };
  // Expected events are awaited by the length of `seen`, which also fixes their order. An event
  // that must not come cannot be awaited, so those steps sleep 300 ms instead. The Open item is
  // enabled again before the bar is replaced; otherwise the silence after the last key press could
  // be due to the disabled item and would prove nothing about the old bar's keys.
  run.script = R"JS(
    const seen = [];
    await shell.event.listen('lumox://menu-event', (e) => seen.push(e.payload));
    const rid = async (args) => (await call('plugin:menu|new', args)).value.rid;
    const open = await rid({kind: 'MenuItem', id: 'open', text: 'Open', accelerator: 'Ctrl+O'});
    const wrap = await rid({kind: 'Check', id: 'wrap', text: 'Wrap', accelerator: 'Ctrl+Shift+W'});
    const file = await rid({kind: 'Submenu', text: 'File', items: [open, wrap]});
    const about = await rid({kind: 'MenuItem', id: 'about', text: 'About'});
    const help = await rid({kind: 'Submenu', text: 'Help', items: [about]});
    const menu = await rid({kind: 'Menu', items: [file, help]});
    const before = window.innerHeight;
    await report('before', {ok: true});
    await report('set', await call('plugin:menu|set_as_window_menu', {rid: menu}));
    // The page sees its view lose the bar's height.
    await report('shrunk', {ok: true, value: await until(() => window.innerHeight < before)});
    await report('heights', {ok: true, value: [before, window.innerHeight]});
    // Changes reach the bar while it is shown.
    await call('plugin:menu|set_text', {rid: open, text: 'Open…'});
    await call('plugin:menu|set_accelerator', {rid: open, accelerator: 'Ctrl+P'});
    const view = await rid({kind: 'Submenu', text: 'View', items: []});
    await call('plugin:menu|append', {rid: menu, items: [view]});
    await report('press-open', {ok: true});
    await until(() => seen.length >= 1);
    await report('press-wrap', {ok: true});
    await until(() => seen.length >= 2);
    await report('wrap-checked', await call('plugin:menu|is_checked', {rid: wrap}));
    await report('click-help', {ok: true});
    await until(() => seen.length >= 3);
    // A disabled item's key does nothing.
    await call('plugin:menu|set_enabled', {rid: open, enabled: false});
    await report('press-disabled', {ok: true});
    await sleep(300);
    // A later call replaces the bar, and the keys of the old one go with it.
    await call('plugin:menu|set_enabled', {rid: open, enabled: true});
    const tool = await rid({kind: 'MenuItem', id: 'tool', text: 'Tool'});
    const tools = await rid({kind: 'Submenu', text: 'Tools', items: [tool]});
    const other = await rid({kind: 'Menu', items: [tools]});
    await report('replaced', await call('plugin:menu|set_as_window_menu', {rid: other}));
    await report('press-replaced', {ok: true});
    await sleep(300);
    await report('seen', {ok: true, value: seen});
    // The other platform's menu bar stays unsupported.
    await report('nsapp', await call('plugin:menu|set_as_windows_menu_for_nsapp', {rid: menu}));
    await report('help_menu', await call('plugin:menu|set_as_help_menu_for_nsapp', {rid: menu}));
    await report('not_a_menu', await call('plugin:menu|set_as_window_menu', {rid: open}));
    await report('no_window', await call('plugin:menu|set_as_window_menu', {rid: menu, label: 'nope'}));
  )JS";
  ASSERT_EQ(run.run(), 0);
  // Checked apart from the exit code, and as an assertion, because after a script error the later
  // reports would be missing and every following comparison would only add noise.
  ASSERT_TRUE(run.result("page-error").is_null()) << run.result("page-error").dump();
  EXPECT_EQ(run.result("set"), ok(nullptr));
  EXPECT_EQ(run.result("shrunk"), ok(true)) << run.result("heights").dump();

  // Geometry: the bar across the top, the view below it with the rest of the unchanged inner size.
  Json before = gtk["before"], set = gtk["shrunk"];
  EXPECT_EQ(before["bar"], "no menu bar");
  EXPECT_EQ(before["view"], (Json{{"x", 0}, {"y", 0}, {"width", before["inner"][0]}, {"height", before["inner"][1]}}));
  // These figures come from the "shrunk" step and not from "set", since by then the page has seen
  // its height drop and the new layout is in effect.
  EXPECT_EQ(set["inner"], before["inner"]) << "the window keeps its inner size";
  EXPECT_EQ(set["bar"], (Json{"File", "Help"}));
  int bar_height = set["bar_at"]["height"].get<int>();
  EXPECT_GT(bar_height, 10);
  EXPECT_EQ(set["bar_at"], (Json{{"x", 0}, {"y", 0}, {"width", set["inner"][0]}, {"height", bar_height}}));
  // The bar and the view share the inner height without gap or overlap: with an inner height of
  // 600 and a bar of 25, the view starts at y 25 and is 575 high.
  EXPECT_EQ(set["view"], (Json{{"x", 0}, {"y", bar_height}, {"width", set["inner"][0]},
                               {"height", set["inner"][1].get<int>() - bar_height}}));
  // The page's own innerHeight has to drop by exactly the bar's height, which ties what the web
  // content sees to what GTK laid out.
  EXPECT_EQ(run.result("heights")["value"][0].get<int>() - run.result("heights")["value"][1].get<int>(), bar_height);

  // Live changes, then the keys.
  Json changed = gtk["press-open"];
  // View was appended while the bar was already showing, so it comes last. It has no items and
  // still appears.
  EXPECT_EQ(changed["bar"], (Json{"File", "Help", "View"}));
  // An assertion, because the next lines index into the array, and "file" is null if the File item
  // was not found.
  ASSERT_TRUE(changed["file"].is_array()) << changed.dump();
  // Both changes made after the bar was shown are visible here: the new text, and Ctrl+P in place
  // of Ctrl+O, which GTK writes as <Primary>p.
  EXPECT_EQ(changed["file"][0], (Json{{"text", "Open…"}, {"sensitive", true}, {"submenu", false}, {"accel", "<Primary>p"}}));
  EXPECT_EQ(changed["file"][1]["accel"], "<Primary><Shift>w");
  EXPECT_EQ(run.result("wrap-checked"), ok(true)) << "the key checked the item as a click does";
  EXPECT_EQ(bus_events, (std::vector<std::string>{"open", "wrap", "about"}))
      << "no event from a disabled item's key, nor from the keys of a replaced bar";
  // The page's listener must have received the same three events in the same order as the native
  // listener above.
  EXPECT_EQ(run.result("seen"), ok({"open", "wrap", "about"}));
  EXPECT_EQ(gtk["replaced"]["bar"], (Json{"Tools"}));
  EXPECT_EQ(bar_texts(nullptr), "no menu bar");

  auto fail = [](std::string e) { return Json{{"ok", false}, {"error", std::move(e)}}; };
  EXPECT_EQ(run.result("nsapp"), fail("`set_as_windows_menu_for_nsapp` is not supported on this platform"));
  EXPECT_EQ(run.result("help_menu"), fail("`set_as_help_menu_for_nsapp` is not supported on this platform"));
  // The rid passed here belongs to a single item and not to a menu. Just the failure is checked,
  // so the wording of this error is left open.
  EXPECT_EQ(run.result("not_a_menu")["ok"], false);
  EXPECT_EQ(run.result("no_window"), fail("no window with label `nope`"));
}

// Two windows start without menus and both take the app menu. The second then sets its own, the
// app menu is replaced, and a third window is built afterwards. Snapshots of the bars at each
// report show which menu every existing window has at that point.
TEST(CoreMenuBar, TheAppMenuIsInEveryWindowWithoutItsOwnNowAndLater) {
  CoreRun run;
  std::vector<std::string> bus_events;
  Json bars;
  run.after_setup = [&](AppHandle& app) {
    app.listen("lumox://menu-event", [&](const Json& payload) { bus_events.push_back(payload.get<std::string>()); });
  };
  run.on_report = [&](AppHandle& app, const std::string& name, Json&) {
    Json step;
    // Windows that do not exist yet are skipped, so the snapshots contain no "private-later" key
    // and the expected objects below can leave it out.
    for (const char* label : {"main", "lumox-battle-1", "private-later"})
      if (app.get_window(label)) step[label] = bar_texts(menu_bar_of(app, label));
    bars[name] = step;
    if (name == "app-menu-again") {
      // A window built after the app menu was set shows it too, and its keys work there.
      lx::webapp::WindowConfig later;
      later.label = "private-later";
      // The second window's page is used again, so its script runs here too. The main page has
      // stopped sending "main:set-own" by this report, so this copy is not asked to set a menu of
      // its own.
      later.url = {lx::webapp::WindowUrl::Kind::Asset, "lumox-battle-1.html"};
      later.title = "Later";
      later.inner_size = {400, 300};
      auto built = app.build_window(later);
      ASSERT_TRUE(built.ok()) << built.error();
      // Read in the same callback as the build, so the bar has to be there as soon as build_window
      // returns.
      bars["built"] = bar_texts(menu_bar_of(app, "private-later"));
      // The key goes to the new window alone. Its event is what the main page waits for before it
      // reports "seen" and finishes.
      press_key_later(gtk_window_of(app, "private-later"), GDK_KEY_r, GDK_CONTROL_MASK);
    }
  };
  ExtraWindow second;
  second.label = "lumox-battle-1";
  // The menu is built on the first ask, and later asks send the stored result again. Without the
  // null check, repeated asks would create and set a new menu each time.
  second.script = R"JS(
    // Either page may load first: answer every ask of the main page once the own menu is set.
    const mine = (await call('plugin:menu|new', {kind: 'MenuItem', id: 'mine', text: 'Mine'})).value.rid;
    let own = null;
    await shell.event.listen('main:set-own', async () => {
      if (own === null) {
        const sub = (await call('plugin:menu|new', {kind: 'Submenu', text: 'Own', items: [mine]})).value.rid;
        const menu = (await call('plugin:menu|new', {kind: 'Menu', items: [sub]})).value.rid;
        own = await call('plugin:menu|set_as_window_menu', {rid: menu});
      }
      await shell.core.invoke('plugin:event|emit', {event: 'second:own-set', payload: own});
    });
  )JS";
  run.extra.push_back(second);
  // An emit sent before the second page listens would be lost, so the main page repeats it,
  // pausing 50 ms between tries for up to 20 seconds, until the answer arrives. The same Reload
  // item is put into both app menus, so its accelerator has to work from the second one as well.
  run.script = R"JS(
    const seen = [];
    await shell.event.listen('lumox://menu-event', (e) => seen.push(e.payload));
    const rid = async (args) => (await call('plugin:menu|new', args)).value.rid;
    const reload = await rid({kind: 'MenuItem', id: 'reload', text: 'Reload', accelerator: 'Ctrl+R'});
    const app = await rid({kind: 'Submenu', text: 'App', items: [reload]});
    const menu = await rid({kind: 'Menu', items: [app]});
    await report('app-menu', await call('plugin:menu|set_as_app_menu', {rid: menu}));
    let own = null;
    await shell.event.listen('second:own-set', (e) => { own = e.payload; });
    await until(async () => {
      await shell.core.invoke('plugin:event|emit', {event: 'main:set-own'});
      await sleep(50);
      return own !== null;
    }, 20000);
    await report('own-set', own);
    // Setting the app menu again leaves a window's own menu alone.
    const again = await rid({kind: 'Submenu', text: 'App 2', items: [reload]});
    const menu2 = await rid({kind: 'Menu', items: [again]});
    await report('app-menu-again', await call('plugin:menu|set_as_app_menu', {rid: menu2}));
    await until(() => seen.length >= 1);
    await report('seen', {ok: true, value: seen});
  )JS";
  ASSERT_EQ(run.run(), 0);
  ASSERT_TRUE(run.result("page-error").is_null()) << run.result("page-error").dump();
  EXPECT_EQ(run.result("app-menu"), ok(nullptr));
  EXPECT_EQ(run.result("own-set"), ok(nullptr));
  // Neither window has its own menu at this point, so both show the app's.
  EXPECT_EQ(bars["app-menu"], (Json{{"main", {"App"}}, {"lumox-battle-1", {"App"}}}));
  EXPECT_EQ(bars["own-set"], (Json{{"main", {"App"}}, {"lumox-battle-1", {"Own"}}}));
  // Replacing the app menu changes the main window, which follows it, and leaves the second
  // window's Own menu in place.
  EXPECT_EQ(bars["app-menu-again"], (Json{{"main", {"App 2"}}, {"lumox-battle-1", {"Own"}}}));
  EXPECT_EQ(bars["built"], (Json{"App 2"}));
  // One key press gives one event, although the item is in two submenus and the main window shows
  // the same app menu.
  EXPECT_EQ(bus_events, (std::vector<std::string>{"reload"}));
  EXPECT_EQ(run.result("seen"), ok({"reload"}));
}

}  // namespace
}  // namespace webview_test
