#include "harness/app_run.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <deque>

#include "webapp/acl.h"

namespace webview_test {

namespace {
// Compressed pages stay for the whole process: the table only points at them.
std::deque<std::vector<uint8_t>>& compressed_store() {
  static std::deque<std::vector<uint8_t>> store;
  return store;
}

std::vector<uint8_t> compress(const std::string& text) {
  size_t size = BrotliEncoderMaxCompressedSize(text.size());
  std::vector<uint8_t> out(size);
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}
}  // namespace

lx::webapp::GrantTable local_grants(const std::vector<std::string>& commands,
                                    const std::vector<std::string>& window_globs) {
  lx::webapp::GrantTable table;
  for (const auto& c : commands) {
    lx::webapp::CommandGrant grant;
    grant.origin.kind = lx::webapp::OriginRule::Kind::Local;
    for (const auto& g : window_globs) grant.window_globs.push_back(lx::webapp::LabelGlob::compile(g).value());
    table.allowed[c].push_back(std::move(grant));
  }
  return table;
}

lx::webapp::EmbeddedAssetTable asset_table(const Pages& pages) {
  std::vector<lx::webapp::EmbeddedAssetTable::Entry> entries;
  for (const auto& [path, text] : pages) {
    auto& stored = compressed_store().emplace_back(compress(text));
    entries.push_back({path, std::span<const uint8_t>(stored)});
  }
  return lx::webapp::EmbeddedAssetTable(std::move(entries));
}

lx::webapp::BuiltinContext make_context(const Pages& pages, lx::webapp::GrantTable grants) {
  lx::webapp::BuiltinContext context;
  // The shell's names, which the pages and assertions of these tests use.
  context.configuration.names = {"lumox-asset", "__LX_SHELL__", "__lx_ipc", "lumox://menu-event"};
  context.configuration.product_name = "webapp test";
  context.configuration.identifier = "example.lumox.test.webapp";
  context.assets = std::make_unique<lx::webapp::EmbeddedAssetTable>(asset_table(pages));
  context.permission_authority.grants = std::move(grants);
  return context;
}

std::string page(const std::string& script, const std::string& body) {
  return "<!doctype html><html><head><meta charset=\"utf-8\"></head><body>" + body + "<script>" + kPageHelpers +
         "\n(async () => {\n" + script + "\n})().catch(e => report('page-error', String(e)).then(done));\n</script></body></html>";
}

int run_with_watchdog(lx::webapp::Builder& builder, lx::webapp::BuiltinContext context, int watchdog_seconds,
                      lx::webapp::SetupHook setup, const std::map<std::string, Json>& reports,
                      std::string* run_error) {
  guint watchdog = 0;
  builder.setup([&](AppHandle& app) -> lx::Status {
    watchdog = g_timeout_add_full(
        G_PRIORITY_DEFAULT, guint(watchdog_seconds) * 1000,
        [](gpointer data) {
          (void)static_cast<AppHandle*>(data)->exit(99);
          return G_SOURCE_REMOVE;
        },
        std::make_unique<AppHandle>(app).release(), [](gpointer data) { delete static_cast<AppHandle*>(data); });
    return setup ? setup(app) : lx::ok_status();
  });
  auto app = builder.build(std::move(context));
  if (!app.ok()) {
    ADD_FAILURE() << "build failed: " << app.error();
    return -1;
  }
  auto code = app->run();
  if (watchdog) g_source_remove(watchdog);
  if (getenv("LX_TEST_SHOW_REPORTS"))
    for (const auto& [name, value] : reports) fprintf(stderr, "report %s = %s\n", name.c_str(), value.dump().c_str());
  if (!code) {
    if (run_error) *run_error = code.error();
    else ADD_FAILURE() << code.error();
    return -1;
  }
  return *code;
}

int Harness::run(lx::webapp::BuiltinContext context) {
  lx::webapp::Builder builder;
  builder.invoke_handler([this](Invoke& call) {
    ++calls[call.command];
    if (call.command == "report") {
      const Json& b = *call.body.json();
      reports[b.value("name", "")] = b.contains("value") ? b["value"] : Json();
      call.resolve(nullptr);
      return true;
    }
    if (call.command == "done") {
      call.resolve(nullptr);
      AppHandle app = call.app();
      if (on_done) on_done(app);
      else (void)app.exit(0);
      return true;
    }
    auto it = commands.find(call.command);
    return it != commands.end() && it->second(call);
  });
  return run_with_watchdog(builder, std::move(context), watchdog_seconds, setup, reports, &run_error);
}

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
    auto then = std::move(p->then);
    delete p;
    then(ok);
    return G_SOURCE_REMOVE;
  }, p);
}

}  // namespace webview_test
