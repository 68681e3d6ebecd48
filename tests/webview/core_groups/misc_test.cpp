// The app, path, image, resources and event groups through the page road.
#include <gtest/gtest.h>
#include <glib.h>

#include <cstdlib>

#include "harness/core_run.h"
#include "webapp/context.h"

namespace webview_test {
namespace {

// Runs page scripts inside a CoreRun and compares the answers they report with expected JSON
// written here. A test builds a script, runs it to its end, then looks results up by the name the
// script reported them under. Plain one-call cases come from a table that serves both as script
// input and as expectation; cases that depend on an earlier answer, such as an id, have a script
// of their own. The two helpers build the shape the page's call() answers with, and whole objects
// are compared, so an extra or lacking key fails too.
Json ok(Json v) { return Json{{"ok", true}, {"value", std::move(v)}}; }
Json fail(std::string e) { return Json{{"ok", false}, {"error", std::move(e)}}; }

// One row is used twice: name, cmd and args go into the script, while want stays on this side for
// the comparison. Names must differ within a run, since a result is found by its name alone.
struct Case {
  std::string name;
  std::string cmd;
  // Empty braces here give a JSON null, not an empty object; a row that needs an object without
  // keys has to say Json::object().
  Json args;
  Json want;
};

// Cases whose answer the page reports as it came.
std::string cases_js(const std::vector<Case>& cases) {
  Json list = Json::array();
  // The inner braces become a three-element array, in the order the script's loop destructures it.
  for (const auto& c : cases) list.push_back({c.name, c.cmd, c.args});
  // JSON text is a valid JavaScript expression, so the dumped list is pasted in as a literal with
  // its quotes already escaped. Each call is awaited and reported before the next one starts, so
  // rows run in table order, and further script can be appended after the loop.
  return "for (const [name, cmd, args] of " + list.dump() + ") await report(name, await call(cmd, args));";
}

void expect_cases(const CoreRun& run, const std::vector<Case>& cases) {
  // EXPECT rather than ASSERT lets the remaining rows be checked after a mismatch; the command and
  // arguments in the message tell which row it was.
  for (const auto& c : cases) EXPECT_EQ(run.result(c.name), c.want) << c.name << " " << c.cmd << " " << c.args.dump();
}

TEST(CoreMisc, AppAnswersFromTheBuiltInContext) {
  // The last three rows keep two refusals apart: the listener commands are answered as not found,
  // with the bare command name, while app_hide is stopped by the ACL, whose message carries the
  // full plugin name. The bundle row expects success with a null value, which is not the same as a
  // failure.
  std::vector<Case> cases = {
      {"version", "plugin:app|version", {}, ok("1.0.0")},
      {"name", "plugin:app|name", {}, ok("Lumox-task-league")},
      {"identifier", "plugin:app|identifier", {}, ok("example.lumox.desktop.task-league")},
      {"framework", "plugin:app|framework_version", {}, ok(std::string(lx::webapp::kFrameworkVersion))},
      {"bundle", "plugin:app|bundle_type", {}, ok(nullptr)},
      {"multi", "plugin:app|supports_multiple_windows", {}, ok(true)},
      {"register", "plugin:app|register_listener", {}, fail("Command register_listener not found")},
      {"remove", "plugin:app|remove_listener", {}, fail("Command remove_listener not found")},
      {"hide", "plugin:app|app_hide", {}, fail("Command plugin:app|app_hide not allowed by ACL")},
  };
  CoreRun run;
  run.script = cases_js(cases);
  // A run that did not end well would leave results unset, so the test stops here instead of
  // reporting a mismatch for each row.
  ASSERT_EQ(run.run(), 0);
  expect_cases(run, cases);
}

TEST(CoreMisc, PathTable) {
  // Both variables must be set before this test runs: unlike HOME on the next line, they have no
  // fallback here.
  const std::string data = getenv("XDG_DATA_HOME"), config = getenv("XDG_CONFIG_HOME");
  const std::string home = getenv("HOME") ? getenv("HOME") : g_get_home_dir();
  const std::string id = "example.lumox.desktop.task-league";
  // GLib returns a newly allocated string that the caller frees, hence the copy before g_free. The
  // resolve row needs it, because relative parts are resolved against the working directory, which
  // the test expects to share with the commands.
  gchar* cwd_raw = g_get_current_dir();
  const std::string cwd = cwd_raw;
  g_free(cwd_raw);
  // Some rows traced: in "../x/../../y" the second ".." cancels x and the third has nothing left
  // to cancel, so "../../y" remains, whereas above the root ".." is dropped and "/../.." gives
  // "/". An absolute part discards what came before it, so a, /b, c joins to "/b/c". Normalize
  // keeps a trailing slash ("a/b/"), but resolve removes it ("/etc/" gives "/etc"). Directory
  // names are case-sensitive: "Home" is unknown although "home" works.
  std::vector<Case> cases = {
      {"base", "plugin:path|basename", {{"path", "/a/b/c.txt"}}, ok("c.txt")},
      {"base-ext", "plugin:path|basename", {{"path", "/a/b/c.txt"}, {"ext", ".txt"}}, ok("c")},
      {"base-slash", "plugin:path|basename", {{"path", "a/b/"}}, ok("b")},
      {"base-root", "plugin:path|basename", {{"path", "/"}}, fail("path `/` has no base name")},
      {"dir", "plugin:path|dirname", {{"path", "/a/b/c"}}, ok("/a/b")},
      {"dir-top", "plugin:path|dirname", {{"path", "/a"}}, ok("/")},
      {"dir-rel", "plugin:path|dirname", {{"path", "a"}}, ok(".")},
      {"dir-root", "plugin:path|dirname", {{"path", "/"}}, fail("path `/` has no parent directory")},
      {"ext", "plugin:path|extname", {{"path", "x.tar.gz"}}, ok("gz")},
      {"ext-dotfile", "plugin:path|extname", {{"path", "/h/.profile"}}, fail("path `/h/.profile` has no extension")},
      {"abs", "plugin:path|is_absolute", {{"path", "/x"}}, ok(true)},
      {"rel", "plugin:path|is_absolute", {{"path", "x/y"}}, ok(false)},
      {"join", "plugin:path|join", {{"paths", {"/a", "b", "../c"}}}, ok("/a/c")},
      {"join-abs", "plugin:path|join", {{"paths", {"a", "/b", "c"}}}, ok("/b/c")},
      {"join-none", "plugin:path|join", {{"paths", Json::array()}}, ok(".")},
      {"norm", "plugin:path|normalize", {{"path", "/a//b/./c/.."}}, ok("/a/b")},
      {"norm-up", "plugin:path|normalize", {{"path", "../x/../../y"}}, ok("../../y")},
      {"norm-root", "plugin:path|normalize", {{"path", "/../.."}}, ok("/")},
      {"norm-trail", "plugin:path|normalize", {{"path", "a/b/"}}, ok("a/b/")},
      {"norm-empty", "plugin:path|normalize", {{"path", ""}}, ok(".")},
      {"resolve", "plugin:path|resolve", {{"paths", {"x", "y/../z"}}}, ok(cwd + "/x/z")},
      {"resolve-abs", "plugin:path|resolve", {{"paths", {"x", "/etc/"}}}, ok("/etc")},
      {"home", "plugin:path|resolve_directory", {{"directory", "home"}}, ok(home)},
      {"data", "plugin:path|resolve_directory", {{"directory", "data"}}, ok(data)},
      {"app-data", "plugin:path|resolve_directory", {{"directory", "appData"}}, ok(data + "/" + id)},
      {"app-config", "plugin:path|resolve_directory", {{"directory", "appConfig"}, {"path", "a/b.json"}},
       ok(config + "/" + id + "/a/b.json")},
      {"app-log", "plugin:path|resolve_directory", {{"directory", "appLog"}}, ok(data + "/" + id + "/logs")},
      {"desktop", "plugin:path|resolve_directory", {{"directory", "desktop"}}, ok(home + "/Desktop")},
      {"music", "plugin:path|resolve_directory", {{"directory", "audio"}},
       fail("the audio directory is not set for this user")},
      {"unknown", "plugin:path|resolve_directory", {{"directory", "Home"}},
       fail("unknown directory `Home`; expected one of home, data, localData, config, cache, runtime, temp, "
            "executable, font, resource, desktop, document, download, picture, video, audio, public, template, "
            "appData, appLocalData, appConfig, appCache, appLog")},
      {"missing", "plugin:path|basename", Json::object(),
       fail("invalid args `path` for command `basename`: command basename missing required key path")},
      {"mistyped", "plugin:path|join", {{"paths", {"a", 1}}},
       fail("invalid args `paths` for command `join`: invalid type: integer `1`, expected a string")},
      {"not-a-list", "plugin:path|join", {{"paths", "a"}},
       fail("invalid args `paths` for command `join`: invalid type: string \"a\", expected a sequence")},
      {"unknown-cmd", "plugin:path|Basename", {{"path", "a"}}, fail("Command plugin:path|Basename not allowed by ACL")},
  };
  CoreRun run;
  // user-dirs.dirs names a music directory only if one is written; this home has none.
  run.script = cases_js(cases) + R"JS(
    await report('bytes', await call('plugin:path|basename', new Uint8Array([1, 2])));
  )JS";
  ASSERT_EQ(run.run(), 0);
  expect_cases(run, cases);
  // This case stands outside the table because table arguments travel as JSON, which cannot
  // express a Uint8Array. The message must differ from that of the "missing" row: here the payload
  // has no keys to look in at all.
  EXPECT_EQ(run.result("bytes"), fail("invalid args `path` for command `basename`: command basename expected a value "
                                      "for key path but the IPC call used a bytes payload"));
}

TEST(CoreMisc, ImagesAndResources) {
  CoreRun run;
  // This names a PNG under the source tree, while the script's other path names nothing. Both must
  // get the same refusal, so the answer does not tell a page whether a file exists.
  std::string icon = std::string(LX_SOURCE_DIR) + "/config/icons/32x32.png";
  // Dumping the path as JSON quotes and escapes it into a JavaScript string literal. The order of
  // the script matters: size and rgba are read while the first image is open, and only then is the
  // same id closed, used again and closed again. The answers are gathered in r and reported
  // together at the end.
  run.script = "const iconPath = " + Json(icon).dump() + ";" + R"JS(
    const r = {};
    const made = await call('plugin:image|new', {rgba: [255, 0, 0, 255, 0, 0, 255, 128], width: 1, height: 2});
    r.made = {ok: made.ok, value: typeof made.value};
    r.size = await call('plugin:image|size', {rid: made.value});
    r.rgba = await call('plugin:image|rgba', {rid: made.value});
    r.short = await call('plugin:image|new', {rgba: [1, 2, 3], width: 1, height: 1});
    r.zero = await call('plugin:image|new', {rgba: [], width: 0, height: 1});
    r.byte_range = await call('plugin:image|new', {rgba: [1, 2, 3, 256], width: 1, height: 1});
    r.negative = await call('plugin:image|new', {rgba: [1, 2, 3, 4], width: -1, height: 1});
    // A real PNG, made by the page's canvas.
    const canvas = document.createElement('canvas');
    canvas.width = 3; canvas.height = 2;
    const g = canvas.getContext('2d');
    g.fillStyle = 'rgb(0, 255, 0)'; g.fillRect(0, 0, 3, 2);
    const blob = await new Promise(res => canvas.toBlob(res, 'image/png'));
    const png = Array.from(new Uint8Array(await blob.arrayBuffer()));
    const decoded = await call('plugin:image|from_bytes', {bytes: png});
    r.png_size = await call('plugin:image|size', {rid: decoded.value});
    r.png_first = {ok: true, value: (await call('plugin:image|rgba', {rid: decoded.value})).value.slice(0, 4)};
    r.garbage = await call('plugin:image|from_bytes', {bytes: [1, 2, 3, 4]});
    // Without the application's gate no page has local files read (tests/webview/windows/trust_test.cpp
    // has the shell's gate).
    r.file = await call('plugin:image|from_path', {path: iconPath});
    r.no_file = await call('plugin:image|from_path', {path: '/nonexistent/x.png'});
    const file = made;
    r.close = await call('plugin:resources|close', {rid: file.value});
    r.after_close = await call('plugin:image|size', {rid: file.value});
    r.close_again = await call('plugin:resources|close', {rid: file.value});
    r.no_rid = await call('plugin:resources|close', {});
    for (const [k, v] of Object.entries(r)) await report(k, v);
    await report('file_rid', {ok: true, value: file.value});
  )JS";
  ASSERT_EQ(run.run(), 0);
  ASSERT_TRUE(run.result("page-error").is_null()) << run.result("page-error").dump();
  // The id is handed out at run time, so the page reports it and the expected "not found" messages
  // are built from it.
  std::string rid = run.result("file_rid")["value"].dump();
  // The first image is 1 x 2 pixels at 4 bytes each, which is why its 8 bytes are accepted, while
  // 3 bytes for 1 x 1 fall short of 4. The values 256 and -1 fail earlier, as arguments that do
  // not fit u8 and u32. The canvas is filled with opaque green, so the first decoded pixel is 0,
  // 255, 0, 255.
  std::vector<std::pair<std::string, Json>> want = {
      {"made", ok("number")},
      {"size", ok({{"width", 1}, {"height", 2}})},
      {"rgba", ok({255, 0, 0, 255, 0, 0, 255, 128})},
      {"short", fail("image data has 3 bytes, but 1 x 1 RGBA pixels need 4")},
      {"zero", fail("image width and height must be at least 1")},
      {"byte_range", fail("invalid args `rgba` for command `new`: invalid value: integer `256`, expected u8")},
      {"negative", fail("invalid args `width` for command `new`: invalid value: integer `-1`, expected u32")},
      {"png_size", ok({{"width", 3}, {"height", 2}})},
      {"png_first", ok({0, 255, 0, 255})},
      {"file", fail(lx::webapp::kNoLocalFiles)},
      {"no_file", fail(lx::webapp::kNoLocalFiles)},
      {"close", ok(nullptr)},
      {"after_close", fail("resource id " + rid + " not found")},
      {"close_again", fail("resource id " + rid + " not found")},
      {"no_rid", fail("invalid args `rid` for command `close`: command close missing required key rid")},
  };
  for (const auto& [name, w] : want) EXPECT_EQ(run.result(name), w) << name;
  EXPECT_EQ(run.result("garbage")["ok"], false);
  // Only the prefix is compared; the text after it is left open.
  EXPECT_TRUE(run.result("garbage")["error"].get<std::string>().starts_with("failed to decode image: "));
}

TEST(CoreMisc, EventsReachListenersPagesAndLabelledWindows) {
  CoreRun run;
  std::vector<Json> in_process;
  // A listener on the application side, registered during setup, shows that an event emitted by a
  // page arrives there as well as in other pages.
  run.after_setup = [&](AppHandle& app) {
    app.listen("core:ping", [&](const Json& p) { in_process.push_back(p); });
  };
  ExtraWindow second;
  second.label = "lumox-battle-1";
  // The listeners for ping and direct are in place before the one that answers hello, so once the
  // main page sees second:ready neither event can be missed. The report goes out when both have
  // arrived, or after the timeout with whatever came.
  second.script = R"JS(
    const got = [];
    await shell.event.listen('core:ping', e => got.push(['ping', e.payload]));
    await shell.event.listen('core:direct', e => got.push(['direct', e.payload]));
    // Either page may load first: answer every hello of the main page.
    await shell.event.listen('main:hello', () => shell.core.invoke('plugin:event|emit', {event: 'second:ready'}));
    await until(() => got.length >= 2, 20000);
    await report('second-got', {ok: true, value: got});
  )JS";
  run.extra.push_back(second);
  // The main page repeats its hello until it is answered, since a hello sent before the second
  // page listens is lost. It also listens for core:direct itself, and the half-second wait gives a
  // wrongly delivered event time to show up in mine. The last wait keeps this script going until
  // the second page has reported.
  run.script = R"JS(
    const mine = [];
    let secondDone = false;
    await shell.event.listen('test:report', e => { if (e.payload.name === 'second-got') secondDone = true; });
    await shell.event.listen('core:direct', e => mine.push(e.payload));
    let ready = false;
    await shell.event.listen('second:ready', () => { ready = true; });
    const r = {};
    r.ready = {ok: true, value: await until(async () => {
      await shell.core.invoke('plugin:event|emit', {event: 'main:hello'});
      await sleep(50);
      return ready;
    }, 20000)};
    const id = await call('plugin:event|listen', {event: 'core:ping'});
    r.listen = {ok: id.ok, value: typeof id.value};
    r.emit = await call('plugin:event|emit', {event: 'core:ping', payload: {n: 1}});
    r.emit_to = await call('plugin:event|emit_to', {target: 'lumox-battle-1', event: 'core:direct', payload: 'only you'});
    r.emit_to_none = await call('plugin:event|emit_to', {target: 'nope', event: 'core:direct'});
    r.bad_name = await call('plugin:event|emit', {event: 'bad name!'});
    r.empty_name = await call('plugin:event|listen', {event: ''});
    r.unlisten = await call('plugin:event|unlisten', {id: id.value});
    r.unlisten_again = await call('plugin:event|unlisten', {id: id.value});
    r.unlisten_foreign = await call('plugin:event|unlisten', {id: 1});
    await until(() => false, 500);  // time for a stray event to the wrong window
    r.mine = {ok: true, value: mine};
    for (const [k, v] of Object.entries(r)) await report(k, v);
    await report('unlisten_id', {ok: true, value: id.value});
    await until(() => secondDone, 20000);
  )JS";
  ASSERT_EQ(run.run(), 0);
  ASSERT_TRUE(run.result("page-error").is_null()) << run.result("page-error").dump();
  std::string id = run.result("unlisten_id")["value"].dump();
  // The second-got row spells out Json::array because a braced list of pairs that each begin with
  // a string would turn into an object, losing the order of ping before direct. The mine row
  // expects an empty array: the event addressed to the other window must not arrive here.
  std::vector<std::pair<std::string, Json>> want = {
      {"ready", ok(true)},
      {"listen", ok("number")},
      {"emit", ok(nullptr)},
      {"emit_to", ok(nullptr)},
      {"emit_to_none", fail("no window with label `nope`")},
      {"bad_name", fail("invalid event name `bad name!`: only letters, digits, '-', '/', ':' and '_' are allowed")},
      {"empty_name", fail("invalid event name ``: only letters, digits, '-', '/', ':' and '_' are allowed")},
      {"unlisten", ok(nullptr)},
      {"unlisten_again", fail("no event listener with id " + id + " in this window")},
      {"unlisten_foreign", fail("no event listener with id 1 in this window")},
      {"mine", ok(Json::array())},
      {"second-got", ok(Json::array({Json::array({"ping", {{"n", 1}}}), Json::array({"direct", "only you"})}))},
  };
  for (const auto& [name, w] : want) EXPECT_EQ(run.result(name), w) << name;
  // Comparing the whole vector also checks the count: the single emit of core:ping must reach the
  // application exactly once.
  EXPECT_EQ(in_process, (std::vector<Json>{{{"n", 1}}}));
}

}  // namespace
}  // namespace webview_test
