// Which pages the shell trusts with installers, local files and media, in real windows judged
// by the real grant table: pages shown as if served from platform hosts (no network is asked).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lumox/settings.h>

#include "shell_app.h"
#include "main/media_permissions.h"

namespace {

using namespace webview_test;

constexpr const char* kPanelPage = "https://app.lumox.example/app/task-league";
constexpr const char* kNotOwnUpdate = "update: not the application's own page";
constexpr const char* kNotOwnImage = "image: not the application's own page";

std::string reply_text(const lx::Result<Json>& r) { return r.ok() ? "<ok> " + r->dump() : r.error(); }

struct Page {
  const char* what;
  const char* label;
  const char* address;  // nullptr: the embedded start page
};

// Pages the grant table admits, none of them on the panel's host over https.
const Page kForeignPages[] = {
    {"the embedded page in main", "main", nullptr},
    {"another host of the platform in main", "main", "https://accounts.lumox.example/profile"},
    {"a deep sub-host in main", "main", "https://cdn.app.lumox.example/x.html"},
};

TEST(UpdateCommands, AnswerOnlyPagesOnThePanelHost) {
  int code = run_app(asset_window("main"), [](AppHandle app) {
    auto main = app.get_window("main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_for_page(*main, "lumox-asset:"));
    for (const Page& p : kForeignPages) {
      if (p.address) {
        ASSERT_TRUE(show_page_at(*main, p.address)) << p.what;
      }
      // Refused before the arguments are read: a bad or missing argument gets the same text.
      EXPECT_EQ(reply_text(invoke_from_page(*main, "lumox_update_begin", {{"filename", "x.AppImage"}})), kNotOwnUpdate)
          << p.what;
      EXPECT_EQ(reply_text(invoke_from_page(*main, "lumox_update_begin", Json::object())), kNotOwnUpdate) << p.what;
      EXPECT_EQ(reply_text(invoke_from_page(*main, "lumox_update_chunk", {{"data", "-"}})), kNotOwnUpdate) << p.what;
      EXPECT_EQ(reply_text(invoke_from_page(*main, "lumox_update_install", Json::object())), kNotOwnUpdate) << p.what;
    }

    // The panel's host over https, in any admitted window: the refused calls left no download.
    auto battle = app.build_window(asset_window("lumox-battle-2"));
    ASSERT_TRUE(battle.ok()) << battle.error();
    ASSERT_TRUE(show_page_at(*battle, std::string(kPanelPage) + "?battle=2"));
    EXPECT_EQ(reply_text(invoke_from_page(*battle, "lumox_update_chunk", {{"data", "aGk="}})), "no download in progress");
    auto begun = invoke_from_page(*battle, "lumox_update_begin", {{"filename", "trust-test.deb"}});
    ASSERT_TRUE(begun.ok()) << begun.error();
    EXPECT_TRUE(begun->get<std::string>().ends_with("/lumox-update/trust-test.deb")) << *begun;
    ASSERT_TRUE(show_page_at(*main, kPanelPage));
    EXPECT_EQ(reply_text(invoke_from_page(*main, "lumox_update_chunk", {{"data", "aGk="}})), "<ok> 2");
  });
  EXPECT_EQ(code, 0);
}

TEST(ImageFromPath, ReadsFilesOnlyForPagesOnThePanelHost) {
  const std::string icon = std::string(LX_SOURCE_DIR) + "/config/icons/32x32.png";
  int code = run_app(asset_window("main"), [&](AppHandle app) {
    auto main = app.get_window("main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_for_page(*main, "lumox-asset:"));
    for (const Page& p : kForeignPages) {
      if (p.address) {
        ASSERT_TRUE(show_page_at(*main, p.address)) << p.what;
      }
      // The same answer whether the file exists or not.
      EXPECT_EQ(reply_text(invoke_from_page(*main, "plugin:image|from_path", {{"path", icon}})), kNotOwnImage) << p.what;
      EXPECT_EQ(reply_text(invoke_from_page(*main, "plugin:image|from_path", {{"path", "/nonexistent/x.png"}})),
                kNotOwnImage)
          << p.what;
      // The rest of the group is unchanged.
      auto made = invoke_from_page(*main, "plugin:image|new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}});
      EXPECT_TRUE(made.ok()) << p.what << ": " << made.error();
    }
    ASSERT_TRUE(show_page_at(*main, kPanelPage));
    auto rid = invoke_from_page(*main, "plugin:image|from_path", {{"path", icon}});
    ASSERT_TRUE(rid.ok()) << rid.error();
    const Json size = {{"width", 32}, {"height", 32}};
    EXPECT_EQ(reply_text(invoke_from_page(*main, "plugin:image|size", {{"rid", *rid}})), "<ok> " + size.dump());
    auto missing = invoke_from_page(*main, "plugin:image|from_path", {{"path", "/nonexistent/x.png"}});
    EXPECT_TRUE(!missing.ok() && missing.error().starts_with("failed to read image `/nonexistent/x.png`: "))
        << reply_text(missing);
  });
  EXPECT_EQ(code, 0);
}

// A scheme whose requests are never answered: a load of it stays provisional.
void hold_request(WebKitURISchemeRequest* request, gpointer data) {
  static_cast<std::vector<WebKitURISchemeRequest*>*>(data)->push_back(
      static_cast<WebKitURISchemeRequest*>(g_object_ref(request)));
}

constexpr const char* kAskForPosition = R"js(
return await new Promise(resolve => navigator.geolocation.getCurrentPosition(
    () => resolve("allowed"), e => resolve(e.code === e.PERMISSION_DENIED ? "denied" : "allowed"),
    { timeout: 3000 }));
)js";

// WebKit's own URI names the target of a load as soon as it starts, while the old document
// still runs; the handler must judge by the page that is committed.
TEST(PermissionRequests, AreJudgedByTheCommittedPage) {
  static std::vector<WebKitURISchemeRequest*> held;
  int code = run_app(asset_window("main"), [](AppHandle app) {
    auto main = app.get_window("main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_for_page(*main, "lumox-asset:"));
    auto wired = on_native(*main, [main = *main](GtkWindow*, WebKitWebView* view) {
      webkit_web_context_register_uri_scheme(webkit_web_view_get_context(view), "lxpending", hold_request, &held,
                                             nullptr);
      lumox::connect_permission_handler(view, lumox::trusted_host_for(kPanelPage),
                                        [main]() -> std::optional<std::string> {
                                          auto page = main.url();
                                          return page ? std::optional<std::string>(*page) : std::nullopt;
                                        });
      return true;
    });
    ASSERT_TRUE(wired);

    // A load towards the trusted host starts and never commits.
    auto active = on_native(*main, [](GtkWindow*, WebKitWebView* view) {
      webkit_web_view_load_uri(view, "lxpending://app.lumox.example/app/task-league");
      return true;
    });
    ASSERT_TRUE(active);
    ASSERT_TRUE(eventually([&] {
      auto uri = on_native(*main, [](GtkWindow*, WebKitWebView* view) {
        const char* u = webkit_web_view_get_uri(view);
        return std::string(u ? u : "");
      });
      return uri && uri->starts_with("lxpending://app.lumox.example/") && !held.empty();
    })) << "the pending load never became the view's URI";
    EXPECT_EQ(reply_text(run_js(*main, kAskForPosition)), "<ok> \"denied\"");

    // Once a page of the trusted host has committed, the same request is allowed.
    ASSERT_TRUE(show_page_at(*main, kPanelPage));
    EXPECT_EQ(reply_text(run_js(*main, kAskForPosition)), "<ok> \"allowed\"");
  });
  for (auto* r : held) g_object_unref(r);
  EXPECT_EQ(code, 0);
}

}  // namespace
