#include "harness/core_run.h"

#include <gtest/gtest.h>

#include "config/generated_context.h"

namespace webview_test {

namespace {

std::string core_page(const std::string& script, bool finish) {
  std::string tail = finish ? ".then(done)" : "";
  return "<!doctype html><html><head><meta charset=\"utf-8\"></head><body><script>" + std::string(kCorePageHelpers) +
         "\n(async () => {\n" + script + "\n})().catch(e => report('page-error', {ok: false, error: String(e)}))" +
         tail + ";\n</script></body></html>";
}

lx::Status open(AppHandle& app, std::string label, std::string path, std::string title, bool decorations,
                bool resizable) {
  lx::webapp::WindowConfig c;
  c.label = std::move(label);
  c.url = {lx::webapp::WindowUrl::Kind::Asset, std::move(path)};
  c.title = std::move(title);
  c.inner_size = {640, 480};
  c.decorations = decorations;
  c.resizable = resizable;
  auto w = app.build_window(std::move(c));
  return w ? lx::ok_status() : w.take_error();
}

}  // namespace

Json CoreRun::result(const std::string& name) const {
  auto it = reports.find(name);
  return it == reports.end() ? Json() : it->second.value("r", Json());
}

int CoreRun::run() {
  Pages pages{{"/index.html", core_page(script, true)}};
  for (const auto& w : extra) pages["/" + w.label + ".html"] = core_page(w.script, false);
  auto context = lumox::build_generated_context(asset_table(pages));
  if (!context) {
    ADD_FAILURE() << "context: " << context.error();
    return -1;
  }

  lx::webapp::Builder builder;
  builder.invoke_handler([](lx::webapp::Invoke&) { return false; });
  auto setup = [this](AppHandle& app) -> lx::Status {
    app.listen("test:report", [this, app](const Json& payload) mutable {
      std::string name = payload.value("name", "");
      Json entry{{"r", payload.value("r", Json())}};
      if (on_report) on_report(app, name, entry);
      reports[name] = std::move(entry);
    });
    app.listen("test:done", [app](const Json&) { (void)app.exit(0); });
    for (const auto& w : extra)
      if (auto s = open(app, w.label, w.label + ".html", w.title, w.decorations, w.resizable); !s) return s;
    if (auto s = open(app, "main", "index.html", title, true, true); !s) return s;
    if (after_setup) after_setup(app);
    return lx::ok_status();
  };
  return run_with_watchdog(builder, std::move(context.value()), watchdog_seconds, setup, reports);
}

}  // namespace webview_test
