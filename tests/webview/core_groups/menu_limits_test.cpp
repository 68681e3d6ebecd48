// Menus a page builds stay within limits a real menu never reaches: how deep they nest, how
// many items one menu holds, how many items a whole tree shows (an item may sit in several
// menus, so a tree can show far more than the page made). A refused change changes nothing,
// and an error quotes only the start of a long text the page gave.
#include <gtest/gtest.h>

#include "harness/core_run.h"

namespace webview_test {
namespace {

// Replies are compared whole, so these two build exactly the keys a call resolves to. Braces
// holding only name and value pairs make a JSON object, not an array.
Json ok(Json v) { return Json{{"ok", true}, {"value", std::move(v)}}; }
Json fail(std::string e) { return Json{{"ok", false}, {"error", std::move(e)}}; }

// The page gets these texts word for word and the table below compares them in full, so a changed
// limit or wording has to change here too.
const std::string kTooDeep = "menus nest at most 16 deep";
const std::string kTooMany = "a menu holds at most 1000 items";
const std::string kShowsTooMuch =
    "a menu shows at most 10000 items, its submenus' included (an item in several places counts in each)";

// The script gathers its replies in r and reports them at the end, so the order of its calls fixes
// the state each one meets. chain[0] is S1, the innermost submenu, and chain[14] is S15: a Menu
// around S15 makes 16 levels, while S16 and then S17 around it would make 17. Appending an empty
// submenu to S1 is refused because of the menus above S1, which would grow to 17 levels. A plain
// item adds no level, so prepending leaf to S1 still works.
TEST(CoreMenuLimits, TreesStayWithinLimitsAndARefusedChangeChangesNothing) {
  CoreRun run;
  run.script = R"JS(
    const r = {};
    const val = (v) => ({ok: true, value: v});
    const rid = async (args) => (await call('plugin:menu|new', args)).value.rid;
    const count = async (menu) => val((await call('plugin:menu|items', {rid: menu})).value.length);
    const leaf = await rid({kind: 'MenuItem', id: 'leaf', text: 'Leaf'});

    // Depth: a chain of submenus, the outermost menu counted.
    const chain = [await rid({kind: 'Submenu', text: 'S1', items: [leaf]})];
    for (let i = 2; i <= 15; ++i) chain.push(await rid({kind: 'Submenu', text: 'S' + i, items: [chain[chain.length - 1]]}));
    const top = (await call('plugin:menu|new', {kind: 'Menu', items: [chain[14]]}));
    r.sixteen_deep = val(top.ok);
    r.seventeen_deep = await call('plugin:menu|new', {kind: 'Submenu', text: 'S17',
        items: [await rid({kind: 'Submenu', text: 'S16', items: [chain[14]]})]});
    const empty = await rid({kind: 'Submenu', text: 'Empty'});
    // Deepening the bottom of the chain would put the top menu past the limit.
    r.deepen_below = await call('plugin:menu|append', {rid: chain[0], items: [empty]});
    r.deepen_below_left = await count(chain[0]);
    r.deepen_other_way = await call('plugin:menu|prepend', {rid: chain[0], items: [leaf]});
    r.get_deepest = val((await call('plugin:menu|get', {rid: top.value.rid, id: 'leaf'})).value.rid === leaf);

    // Items of one menu.
    const full = await rid({kind: 'Menu'});
    r.thousand = await call('plugin:menu|append', {rid: full, items: Array(1000).fill(leaf)});
    r.one_more = await call('plugin:menu|insert', {rid: full, items: [leaf], position: 3});
    r.one_more_left = await count(full);
    r.new_too_many = await call('plugin:menu|new', {kind: 'Menu', items: Array(1001).fill(leaf)});
    await call('plugin:menu|remove_at', {rid: full, position: 0});
    r.after_remove = await call('plugin:menu|append', {rid: full, items: [leaf]});

    // Items shown: each level holds the one below twice.
    const levels = [await rid({kind: 'Submenu', text: 'D1', items: [leaf, leaf]})];
    let refused = null;
    for (let i = 2; i <= 16 && !refused; ++i) {
      const next = await call('plugin:menu|new', {kind: 'Submenu', text: 'D' + i, items: [levels[i - 2], levels[i - 2]]});
      if (next.ok) levels.push(next.value.rid); else refused = next;
    }
    r.doubling_levels = val(levels.length);
    r.doubling_refused = refused;
    // Growing the shared bottom grows every place that shows it.
    const shows = await rid({kind: 'Menu', items: [levels[levels.length - 1]]});
    r.grow_shared = await call('plugin:menu|append', {rid: levels[0], items: Array(3).fill(leaf)});
    r.grow_shared_left = await count(levels[0]);
    r.grow_unshared = await call('plugin:menu|append', {rid: levels[levels.length - 1], items: [leaf]});
    // Taking a place of the shared level out makes room again.
    await call('plugin:menu|remove_at', {rid: levels[levels.length - 1], position: 0});
    r.after_shrink = await call('plugin:menu|append', {rid: levels[0], items: Array(3).fill(leaf)});
    r.loop = await call('plugin:menu|append', {rid: levels[0], items: [levels[levels.length - 1]]});
    for (const [k, v] of Object.entries(r)) await report(k, v);
  )JS";
  // Both checks stop the test early: after a script that broke off, the table would only list
  // replies that were never reported.
  ASSERT_EQ(run.run(), 0);
  ASSERT_TRUE(run.result("page-error").is_null()) << run.result("page-error").dump();
  // Each name is a key of r. The full menu holds the same leaf 1000 times, so repeats count, and
  // after one removal 999 + 1 fits again. A doubling level shows two submenus plus what each of
  // them shows: D1 shows 2, D2 shows 2 + 2 * 2 = 6, D12 shows 8190. D13 is refused and ends the
  // loop, leaving 12 levels.
  struct Case {
    const char* name;
    Json want;
  } cases[] = {
      {"sixteen_deep", ok(true)},
      {"seventeen_deep", fail(kTooDeep)},
      {"deepen_below", fail(kTooDeep)},
      {"deepen_below_left", ok(1)},
      {"deepen_other_way", ok(nullptr)},
      {"get_deepest", ok(true)},
      {"thousand", ok(nullptr)},
      {"one_more", fail(kTooMany)},
      {"one_more_left", ok(1000)},
      {"new_too_many", fail(kTooMany)},
      {"after_remove", ok(nullptr)},
      // 2, 6, 14, ... 8190 items shown; 16382 would be too many.
      {"doubling_levels", ok(12)},
      {"doubling_refused", fail(kShowsTooMuch)},
      // The bottom level shows 2048 times: 3 more items there would be 6144 more.
      {"grow_shared", fail(kShowsTooMuch)},
      {"grow_shared_left", ok(2)},
      {"grow_unshared", ok(nullptr)},
      // Now it shows 1024 times: 3072 more, 7169 in all.
      {"after_shrink", ok(nullptr)},
      {"loop", fail("a menu cannot contain itself")},
  };
  // The last case puts D12 into D1, which D12 still reaches through its remaining D11. The
  // expected reply names the loop, not the depth or the number of items.
  for (const auto& c : cases) EXPECT_EQ(run.result(c.name), c.want) << c.name;
}

// The expected quotes keep at most 32 bytes of the given text and add an ellipsis only when
// something was cut. `Ctrl+` is 5 bytes and leaves room for 27 of x; `<Control>` is 9 and leaves
// 23. `Ctrl+Shift+` with 21 of k is 11 + 21 = 32 bytes, so it is quoted whole.
TEST(CoreMenuLimits, ABadAcceleratorIsQuotedByItsStartOnly) {
  CoreRun run;
  run.script = R"JS(
    const r = {};
    const item = (await call('plugin:menu|new', {kind: 'MenuItem', text: 'Item'})).value.rid;
    r.long_new = await call('plugin:menu|new', {kind: 'MenuItem', text: 'X', accelerator: 'Ctrl+' + 'x'.repeat(1 << 20)});
    r.long_set = await call('plugin:menu|set_accelerator', {rid: item, accelerator: 'Ctrl+' + 'é'.repeat(100000)});
    r.gtk_form = await call('plugin:menu|set_accelerator', {rid: item, accelerator: '<Control>' + 'q'.repeat(5000)});
    r.exactly_short = await call('plugin:menu|set_accelerator', {rid: item, accelerator: 'Ctrl+Shift+' + 'k'.repeat(21)});
    for (const [k, v] of Object.entries(r)) await report(k, v);
  )JS";
  ASSERT_EQ(run.run(), 0);
  ASSERT_TRUE(run.result("page-error").is_null()) << run.result("page-error").dump();
  // An é takes two bytes in UTF-8: 5 + 13 * 2 = 31 bytes fit, and a fourteenth would end at byte
  // 33, past the limit.
  std::string e13;
  for (int i = 0; i < 13; ++i) e13 += "é";
  struct Case {
    const char* name;
    Json want;
  } cases[] = {
      {"long_new", fail("invalid accelerator `Ctrl+" + std::string(27, 'x') + "…`")},
      // Cut where a whole character ends.
      {"long_set", fail("invalid accelerator `Ctrl+" + e13 + "…`")},
      {"gtk_form", fail("invalid accelerator `<Control>" + std::string(23, 'q') + "…`")},
      {"exactly_short", fail("invalid accelerator `Ctrl+Shift+" + std::string(21, 'k') + "`")},
  };
  for (const auto& c : cases) EXPECT_EQ(run.result(c.name), c.want) << c.name;
}

}  // namespace
}  // namespace webview_test
