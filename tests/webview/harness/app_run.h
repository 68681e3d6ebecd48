// Running a real application of the web-view layer inside a test: pages served from the asset
// scheme, a grant table of local grants, a page-to-test report channel and a watchdog. The main
// loop runs on the test's thread and the test acts from its callbacks.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webapp/app.h"

namespace webview_test {

using lx::webapp::AppHandle;
using lx::webapp::Invoke;
using Json = nlohmann::json;

// path ("/index.html") -> page text
using Pages = std::map<std::string, std::string>;

// Every command in `commands` admitted from local pages in windows whose label matches a glob.
lx::webapp::GrantTable local_grants(const std::vector<std::string>& commands,
                                    const std::vector<std::string>& window_globs = {"main", "w-*"});

// `pages` compressed into an asset table; the compressed bytes stay for the whole process.
lx::webapp::EmbeddedAssetTable asset_table(const Pages& pages);

// A context whose assets are `pages` (compressed here) and whose grant table is `grants`.
lx::webapp::BuiltinContext make_context(const Pages& pages, lx::webapp::GrantTable grants);

// Builds the app from `builder` and `context`, arms a watchdog (exit 99 after `watchdog_seconds`)
// before `setup` runs, and runs the app to its end; gives run()'s code, or -1 when the build
// failed or run() gave an error (kept in `run_error` when given, a test failure otherwise). With
// LX_TEST_SHOW_REPORTS set, `reports` are printed afterwards.
int run_with_watchdog(lx::webapp::Builder& builder, lx::webapp::BuiltinContext context, int watchdog_seconds,
                      lx::webapp::SetupHook setup, const std::map<std::string, Json>& reports,
                      std::string* run_error = nullptr);

// The page's side: `report(name, value)` and `done()` over the page API.
inline constexpr const char* kPageHelpers = R"JS(
const shell = window.__LX_SHELL__;
const invoke = (cmd, args) => shell.core.invoke(cmd, args);
const report = (name, value) => invoke('report', {name, value});
const done = () => invoke('done');
const waitFor = (pred) => new Promise(r => { const t = () => pred() ? r() : setTimeout(t, 10); t(); });
)JS";

// Wraps a page body script into an HTML document with the helpers.
std::string page(const std::string& script, const std::string& body = "");

struct Harness {
  // Named values the page reported, and how often each command reached the handler.
  std::map<std::string, Json> reports;
  std::map<std::string, int> calls;
  // Extra commands; "report" and "done" (exit 0) are built in.
  std::map<std::string, std::function<bool(Invoke&)>> commands;
  std::function<lx::Status(AppHandle&)> setup;
  std::function<void(AppHandle&)> on_done;  // instead of exit(0) when set
  int watchdog_seconds = 20;

  // The error with which run() ended start-up, if it did.
  std::string run_error;

  // Builds and runs the app to its end; gives run()'s code (99 when the watchdog fired, -1 when
  // start-up failed).
  int run(lx::webapp::BuiltinContext context);
};

// Calls `then` on the main loop once `pred` holds, checking every 20 ms (false after `limit_ms`).
void poll_until(std::function<bool()> pred, std::function<void(bool)> then, int limit_ms = 5000);

}  // namespace webview_test
