// Runs the real web-view layer with the shell's built-in context (its real grant table) and
// test pages served from the embedded asset scheme. Pages talk back over the event bus, since
// the grant table admits no test commands: report(name, result) emits "test:report".
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness/app_run.h"
#include "webapp/app.h"

namespace webview_test {

// The page side. call() never throws: it gives {ok: true, value} or {ok: false, error}.
inline constexpr const char* kCorePageHelpers = R"JS(
const shell = window.__LX_SHELL__;
const call = (cmd, args) => shell.core.invoke(cmd, args).then(v => ({ok: true, value: v}),
                                                              e => ({ok: false, error: e}));
const report = (name, r) => shell.core.invoke('plugin:event|emit', {event: 'test:report', payload: {name, r}});
const done = () => shell.core.invoke('plugin:event|emit', {event: 'test:done'});
const sleep = (ms) => new Promise(r => setTimeout(r, ms));
const until = async (pred, ms = 4000) => { const end = Date.now() + ms;
  while (!(await pred())) { if (Date.now() > end) return false; await sleep(20); } return true; };
)JS";

struct ExtraWindow {
  std::string label;
  std::string script;  // the page's script; it does not call done()
  bool decorations = true;
  bool resizable = true;
  std::string title;
};

struct CoreRun {
  std::string script;  // the main window's page script; done() is called after it
  std::string title = "Core Groups Test";
  std::vector<ExtraWindow> extra;
  // On the main thread, as each report arrives; may add what GTK itself says under "gtk".
  std::function<void(AppHandle&, const std::string& name, Json& entry)> on_report;
  // Once every window exists, before any page runs far.
  std::function<void(AppHandle&)> after_setup;
  std::map<std::string, Json> reports;  // name -> {r, gtk?}
  int watchdog_seconds = 40;

  // 0 when the main page finished, 99 when the watchdog fired.
  int run();
  // The reported result of `name` ({ok, value|error}); null when it never came.
  Json result(const std::string& name) const;
};

}  // namespace webview_test
