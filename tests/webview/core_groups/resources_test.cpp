// Images and menus belong to the web view whose page made them: other views cannot name them,
// and a view's new document or its end frees them, except what a window still shows (a popup,
// a menu bar).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>

#include "harness/core_run.h"
#include "menu_widgets.h"

namespace webview_test {
namespace {

// Follows resources from the page calls that make them to the moment they are freed, checking both
// what pages are told and what the tables hold. The page scripts report at chosen moments, and
// on_report then runs on the application side, where it counts table entries, keeps weak pointers
// to the objects, or acts on the GTK widgets. What it learns goes into local variables or back
// into the report entry, and is compared after the run. The scripts and the handler therefore
// depend on the same report names and on their order.
Json ok(Json v) { return Json{{"ok", true}, {"value", std::move(v)}}; }
Json fail(std::string e) { return Json{{"ok", false}, {"error", std::move(e)}}; }

// Builds the expected text from an id as JSON, so a numeric id 7 gives "resource id 7 not found".
std::string not_found(const Json& rid) { return "resource id " + rid.dump() + " not found"; }

size_t resources_held(AppHandle& app, const std::string& label) {
  auto w = app.get_window(label);
  // A missing window gives the largest size_t, so it cannot be mistaken for a window that holds
  // nothing.
  return w ? w->state()->resources.size() : size_t(-1);
}

TEST(CoreResources, AnotherViewsIdsAreUnknownThere) {
  CoreRun run;
  // Weak pointers watch the objects without keeping them alive; a shared one would make the final
  // expired() check fail.
  std::vector<std::weak_ptr<lx::webapp::core::Resource>> second_made;
  // Starts at a value other than the expected 0, so the check fails if the handler never gets to
  // set it.
  size_t held_after_destroy = 99;
  // Holding the state keeps its resource table readable after the window has been destroyed.
  std::shared_ptr<lx::webapp::WindowHandle::State> second_state;
  run.on_report = [&](AppHandle& app, const std::string& name, Json& entry) {
    if (name == "second-made") {
      auto w = app.get_window("lumox-battle-1");
      ASSERT_TRUE(w);
      for (const char* key : {"image", "menu"})
        second_made.push_back(w->state()->resources.get(entry["r"]["value"][key].get<uint64_t>()));
      // Stored in the report entry and checked after the run: the image, the item and the menu
      // make 3.
      entry["gtk"] = resources_held(app, "lumox-battle-1");
    } else if (name == "second-after") {
      // The view ends: what its page made goes with it.
      auto w = app.get_window("lumox-battle-1");
      ASSERT_TRUE(w);
      // The state has to be taken before the destroy call, since both the window pointer and the
      // later count are read through it. The count follows at once, so the table must be emptied
      // during the destruction itself, not some time later.
      second_state = w->state();
      gtk_widget_destroy(GTK_WIDGET(second_state->window));
      held_after_destroy = second_state->resources.size();
    }
  };
  ExtraWindow second;
  second.label = "lumox-battle-1";
  // The page listens for main:tried before it gives out its ids, so the signal cannot slip past
  // it. Afterwards it reads its own objects again, which shows whether any of the other page's
  // attempts changed or closed them.
  second.script = R"JS(
    const image = (await call('plugin:image|new', {rgba: [1, 2, 3, 4], width: 1, height: 1})).value;
    const item = (await call('plugin:menu|new', {kind: 'MenuItem', id: 'theirs', text: 'Theirs'})).value.rid;
    const menu = (await call('plugin:menu|new', {kind: 'Menu', items: [item]})).value.rid;
    let tried = false;
    await shell.event.listen('main:tried', () => { tried = true; });
    await report('second-made', {ok: true, value: {image, item, menu}});
    // Either page may load first: answer every ask of the main page.
    await shell.event.listen('main:ask', () =>
        shell.core.invoke('plugin:event|emit', {event: 'second:ids', payload: {image, item, menu}}));
    await until(() => tried, 20000);
    const r = {};
    r.image = await call('plugin:image|size', {rid: image});
    r.item = await call('plugin:menu|text', {rid: item});
    r.items = {ok: true, value: (await call('plugin:menu|items', {rid: menu})).value.length};
    await report('second-after', {ok: true, value: r});
  )JS";
  run.extra.push_back(second);
  // The main page asks again and again until the ids arrive, then tries them in each role: read,
  // changed, appended to its own menu, used as a child or icon of a new one, shown and closed. It
  // listens for the second-after report before sending main:tried, so that the report cannot come
  // too early to be noticed.
  run.script = R"JS(
    let theirs = null;
    await shell.event.listen('second:ids', e => { theirs = e.payload; });
    await until(async () => {
      await shell.core.invoke('plugin:event|emit', {event: 'main:ask'});
      await sleep(50);
      return theirs !== null;
    }, 20000);
    const own = (await call('plugin:menu|new', {kind: 'Menu'})).value.rid;
    const r = {};
    r.size = await call('plugin:image|size', {rid: theirs.image});
    r.rgba = await call('plugin:image|rgba', {rid: theirs.image});
    r.text = await call('plugin:menu|text', {rid: theirs.item});
    r.set_text = await call('plugin:menu|set_text', {rid: theirs.item, text: 'Mine now'});
    r.items = await call('plugin:menu|items', {rid: theirs.menu});
    r.append_theirs = await call('plugin:menu|append', {rid: own, items: [theirs.item]});
    r.new_with_theirs = await call('plugin:menu|new', {kind: 'Menu', items: [theirs.item]});
    r.icon_theirs = await call('plugin:menu|new', {kind: 'Icon', text: 'Pic', icon: theirs.image});
    r.popup_theirs = await call('plugin:menu|popup', {rid: theirs.menu});
    r.close_image = await call('plugin:resources|close', {rid: theirs.image});
    r.close_menu = await call('plugin:resources|close', {rid: theirs.menu});
    for (const [k, v] of Object.entries(r)) await report(k, v);
    let after = false;
    await shell.event.listen('test:report', e => { if (e.payload.name === 'second-after') after = true; });
    await shell.core.invoke('plugin:event|emit', {event: 'main:tried'});
    await until(() => after, 20000);
  )JS";
  ASSERT_EQ(run.run(), 0);
  ASSERT_TRUE(run.result("page-error").is_null()) << run.result("page-error").dump();
  Json theirs = run.result("second-made")["value"];
  ASSERT_TRUE(theirs.is_object()) << run.result("second-made").dump();
  // Each refusal must name the foreign id, even where the call also involves an object of the
  // page's own: append_theirs fails on the item, not on the menu it was to be added to.
  struct Case {
    const char* name;
    Json want;
  } cases[] = {
      {"size", fail(not_found(theirs["image"]))},          {"rgba", fail(not_found(theirs["image"]))},
      {"text", fail(not_found(theirs["item"]))},           {"set_text", fail(not_found(theirs["item"]))},
      {"items", fail(not_found(theirs["menu"]))},          {"append_theirs", fail(not_found(theirs["item"]))},
      {"new_with_theirs", fail(not_found(theirs["item"]))}, {"icon_theirs", fail(not_found(theirs["image"]))},
      {"popup_theirs", fail(not_found(theirs["menu"]))},   {"close_image", fail(not_found(theirs["image"]))},
      {"close_menu", fail(not_found(theirs["menu"]))},
  };
  for (const auto& c : cases) EXPECT_EQ(run.result(c.name), c.want) << c.name;
  // The refusals left the maker's objects as they were.
  EXPECT_EQ(run.result("second-after"),
            ok({{"image", ok({{"width", 1}, {"height", 1}})}, {"item", ok("Theirs")}, {"items", ok(1)}}));
  EXPECT_EQ(run.reports["second-made"]["gtk"], 3);
  EXPECT_EQ(held_after_destroy, 0u);
  // Without this check an empty vector would let the loop below pass without testing anything.
  ASSERT_EQ(second_made.size(), 2u);
  for (const auto& made : second_made) EXPECT_TRUE(made.expired()) << "freed when its view was destroyed";
}

TEST(CoreResources, ANewDocumentStartsEmptyWhileAShownMenuLivesOn) {
  CoreRun run;
  std::vector<std::string> bus_events;
  std::weak_ptr<lx::webapp::core::Resource> shown_item, image;
  Json held;
  // Both start as false, so a report that never arrives makes the checks fail.
  bool item_alive_after_reload = false, item_gone_after_close = false;
  run.after_setup = [&](AppHandle& app) {
    app.listen("lumox://menu-event", [&](const Json& payload) { bus_events.push_back(payload.get<std::string>()); });
  };
  run.on_report = [&](AppHandle& app, const std::string& name, Json& entry) {
    // Counted at each report and kept under its name, before the branches below do anything.
    held[name] = resources_held(app, "main");
    auto& table = app.get_window("main")->state()->resources;
    if (name == "made") {
      shown_item = table.get(entry["r"]["value"]["item"].get<uint64_t>());
      image = table.get(entry["r"]["value"]["image"].get<uint64_t>());
    } else if (name == "reloaded") {
      // The popup of the earlier document is still up, and its item still works.
      item_alive_after_reload = !shown_item.expired();
      GtkWidget* popup = our_popup(app);
      ASSERT_NE(popup, nullptr);
      entry["gtk"] = describe_items(popup);
      // The activation is put off to the main loop, so this handler returns first. The resulting
      // menu event is what the new document waits for before it reports "closing".
      activate_later(item_with_text(popup, "Old item"));
    } else if (name == "closing") {
      // Activating the item directly does not close the popup, so it is closed here. The script
      // then sleeps 300 ms before "closed", which gives GTK time to let go of the menu.
      gtk_menu_shell_deactivate(GTK_MENU_SHELL(our_popup(app)));
    } else if (name == "closed") {
      item_gone_after_close = shown_item.expired();
      // The menu bar of the earlier document is still shown, and its keys still work (they
      // could not while the popup had the keyboard).
      entry["bar"] = describe_items(menu_bar_of(app, "main"));
      press_key_later(gtk_window_of(app, "main"), GDK_KEY_b, GDK_CONTROL_MASK);
    }
  };
  // The script runs twice, told apart by location.hash, which survives the reload while variables
  // do not. The first pass makes the objects, shows them and stores the ids in the hash; its
  // endless promise keeps it from running on into the second half before the reload takes over.
  // The second pass tries the old ids, then waits for two menu events: one from the popup item,
  // one from the key.
  run.script = R"JS(
    if (!location.hash) {
      const image = (await call('plugin:image|new', {rgba: [1, 2, 3, 4], width: 1, height: 1})).value;
      const item = (await call('plugin:menu|new', {kind: 'MenuItem', id: 'old', text: 'Old item'})).value.rid;
      const menu = (await call('plugin:menu|new', {kind: 'Menu', items: [item]})).value.rid;
      await until(async () => (await call('plugin:window|is_focused')).value === true, 4000);
      const barItem = (await call('plugin:menu|new', {kind: 'MenuItem', id: 'bar', text: 'Bar', accelerator: 'Ctrl+B'})).value.rid;
      const bar = (await call('plugin:menu|new', {kind: 'Menu', items: [barItem]})).value.rid;
      await report('bar', await call('plugin:menu|set_as_window_menu', {rid: bar}));
      await report('popup', await call('plugin:menu|popup', {rid: menu, x: 10, y: 10}));
      const ids = {image, item, menu};
      await report('made', {ok: true, value: ids});
      location.hash = encodeURIComponent(JSON.stringify(ids));
      location.reload();
      await new Promise(() => {});  // this document ends here
    }
    const old = JSON.parse(decodeURIComponent(location.hash.slice(1)));
    const seen = [];
    await shell.event.listen('lumox://menu-event', (e) => seen.push(e.payload));
    const r = {};
    r.image = await call('plugin:image|size', {rid: old.image});
    r.item = await call('plugin:menu|text', {rid: old.item});
    r.menu = await call('plugin:menu|items', {rid: old.menu});
    r.close = await call('plugin:resources|close', {rid: old.image});
    for (const [k, v] of Object.entries(r)) await report(k, v);
    await report('reloaded', {ok: true});
    await until(() => seen.length >= 1);
    await report('closing', {ok: true});
    await sleep(300);
    await report('closed', {ok: true});
    await until(() => seen.length >= 2);
    await report('seen', {ok: true, value: seen});
    await report('ids', {ok: true, value: old});
  )JS";
  ASSERT_EQ(run.run(), 0);
  ASSERT_TRUE(run.result("page-error").is_null()) << run.result("page-error").dump();
  Json old = run.result("ids")["value"];
  ASSERT_TRUE(old.is_object());
  EXPECT_EQ(run.result("popup"), ok(nullptr));
  for (const char* key : {"image", "item", "menu"}) EXPECT_EQ(run.result(key), fail(not_found(old[key]))) << key;
  EXPECT_EQ(run.result("close"), fail(not_found(old["image"])));
  EXPECT_EQ(run.result("bar"), ok(nullptr));
  EXPECT_EQ(run.reports["closed"]["bar"][0]["text"], "Bar");
  // The image, the popup's item and menu, and the menu bar's item and menu make 5.
  EXPECT_EQ(held["made"], 5) << held.dump();
  EXPECT_EQ(held["reloaded"], 0) << "the new document starts with nothing: " << held.dump();
  // The image is the counterpart to the popup's item: both came from the same document, but no
  // widget shows the image.
  EXPECT_TRUE(image.expired()) << "nothing shows the image, so it went with its document";
  EXPECT_TRUE(item_alive_after_reload) << "the popup still shows the item";
  EXPECT_EQ(run.reports["reloaded"]["gtk"][0]["text"], "Old item");
  // The order shows which way each event came: "old" from the activated popup item, then "bar"
  // from Ctrl+B after the popup had closed.
  EXPECT_EQ(bus_events, (std::vector<std::string>{"old", "bar"}));
  // The new document receives both events although the menus were made by the document before it.
  EXPECT_EQ(run.result("seen"), ok({"old", "bar"}));
  EXPECT_TRUE(item_gone_after_close) << "closing the popup let the item go";
}

}  // namespace
}  // namespace webview_test
