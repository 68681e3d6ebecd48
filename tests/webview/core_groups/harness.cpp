/*
 * Runs a real application around test pages and collects what they report. A run wraps the scripts
 * in HTML, compresses them into an asset table, builds the app and opens the extra windows before
 * the main one. Pages then talk back through events: "test:report" passes through the on_report
 * hook into the reports map, and "test:done" ends the main loop with code 0. A watchdog ends a run
 * that hangs. The compressed pages live in a static store because the table holds only spans.
 * Polling helps tests wait for a state without blocking the main loop.
 */
#include "harness.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <deque>

#include "config/generated_context.h"

namespace core_test {

namespace {

// A deque leaves existing elements in place when it grows at the end, so spans handed out earlier,
// also by previous runs in the same process, stay valid.
std::deque<std::vector<uint8_t>>& compressed_store() {
  static std::deque<std::vector<uint8_t>> store;  // the asset table only points at these
  return store;
}

// The size variable goes in as the buffer's capacity and comes back as the encoded length, which
// the resize then cuts the buffer to.
std::vector<uint8_t> compress(const std::string& text) {
  size_t size = BrotliEncoderMaxCompressedSize(text.size());
  std::vector<uint8_t> out(size);
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

// The script's exceptions become a "page-error" report. The done call is chained after that catch,
// so a failing main page still ends the run instead of waiting for the watchdog.
std::string page(const std::string& script, bool finish) {
  std::string tail = finish ? ".then(done)" : "";
  return "<!doctype html><html><head><meta charset=\"utf-8\"></head><body><script>" + std::string(kPageHelpers) +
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

// Gives null both for a name that was never reported and for a report without a value, so a null
// "page-error" means that no script error arrived.
Json CoreRun::result(const std::string& name) const {
  auto it = reports.find(name);
  return it == reports.end() ? Json() : it->second.value("r", Json());
}

int CoreRun::run() {
  std::vector<lx::webapp::EmbeddedAssetTable::Entry> entries;
  auto add_page = [&](std::string path, const std::string& html) {
    auto& stored = compressed_store().emplace_back(compress(html));
    entries.push_back({std::move(path), std::span<const uint8_t>(stored)});
  };
  add_page("/index.html", page(script, true));
  for (const auto& w : extra) add_page("/" + w.label + ".html", page(w.script, false));
  auto context = lumox::build_generated_context(lx::webapp::EmbeddedAssetTable(std::move(entries)));
  if (!context) {
    ADD_FAILURE() << "context: " << context.error();
    return -1;
  }

  lx::webapp::Builder builder;
  builder.invoke_handler([](lx::webapp::Invoke&) { return false; });
  guint watchdog = 0;
  builder.setup([&](AppHandle& app) -> lx::Status {
    // When the time is up the loop ends with code 99, which a test expecting 0 sees as a failure.
    // The source owns its copy of the handle and deletes it when the source is destroyed.
    watchdog = g_timeout_add_full(
        G_PRIORITY_DEFAULT, guint(watchdog_seconds) * 1000,
        [](gpointer data) {
          (void)static_cast<AppHandle*>(data)->exit(99);
          return G_SOURCE_REMOVE;
        },
        std::make_unique<AppHandle>(app).release(), [](gpointer data) { delete static_cast<AppHandle*>(data); });
    app.listen("test:report", [this, app](const Json& payload) mutable {
      std::string name = payload.value("name", "");
      Json entry{{"r", payload.value("r", Json())}};
      // The hook runs before the entry is stored, so it can still change it. A second report under
      // the same name replaces the first.
      if (on_report) on_report(app, name, entry);
      reports[name] = std::move(entry);
    });
    app.listen("test:done", [app](const Json&) { (void)app.exit(0); });
    // The extra windows are built first, so they exist by the time the main page's script runs.
    // The first window that fails to open ends the setup with its error.
    for (const auto& w : extra)
      if (auto s = open(app, w.label, w.label + ".html", w.title, w.decorations, w.resizable); !s) return s;
    if (auto s = open(app, "main", "index.html", title, true, true); !s) return s;
    if (after_setup) after_setup(app);
    return lx::ok_status();
  });
  auto app = builder.build(std::move(context.value()));
  if (!app) {
    ADD_FAILURE() << "build: " << app.error();
    return -1;
  }
  int code = app->run();
  if (watchdog) g_source_remove(watchdog);
  if (getenv("LX_TEST_SHOW_REPORTS"))
    for (const auto& [name, value] : reports) fprintf(stderr, "report %s = %s\n", name.c_str(), value.dump().c_str());
  return code;
}

// Needs a running main loop and returns at once. The condition is tested about every 20 ms, first
// after one interval, and `then` is called once with the last result. As the test comes before the
// clock check, a condition that turns true on the final tick still counts as met.
void poll_until(std::function<bool()> pred, std::function<void(bool)> then, int limit_ms) {
  struct Poll {
    std::function<bool()> pred;
    std::function<void(bool)> then;
    gint64 deadline;
  };
  auto* p = new Poll{std::move(pred), std::move(then), g_get_monotonic_time() + gint64(limit_ms) * 1000};
  g_timeout_add(20, [](gpointer data) -> gboolean {
    auto* p = static_cast<Poll*>(data);
    bool ok = p->pred();
    if (!ok && g_get_monotonic_time() < p->deadline) return G_SOURCE_CONTINUE;
    // Ownership is taken on the last tick only, so the state is freed after the callback, and
    // returning G_SOURCE_REMOVE ensures that no later tick uses it.
    std::unique_ptr<Poll> owned(p);
    owned->then(ok);
    return G_SOURCE_REMOVE;
  }, p);
}

}  // namespace core_test
