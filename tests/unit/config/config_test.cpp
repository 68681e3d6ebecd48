// The built-in context: configuration, start page, icon, package details, permissions.
#include <lumox/settings.h>

#include <gtest/gtest.h>

#include "config/embedded_data.h"
#include "config/generated_context.h"
#include "config/permission_manifests.h"

namespace {

using namespace lx::webapp;

// Built on first use and then shared by the tests. A failed build is reported and replaced by an
// empty context, so the tests that follow fail on their own checks. ADD_FAILURE is used because
// the ASSERT macros cannot return from a function that yields a value.
const BuiltinContext& context() {
  static const BuiltinContext ctx = [] {
    auto r = lumox::build_generated_context();
    if (!r.ok()) ADD_FAILURE() << r.error();
    return r.ok() ? std::move(r.value()) : BuiltinContext{};
  }();
  return ctx;
}

TEST(BuiltinContext, Configuration) {
  const auto& c = context().configuration;
  EXPECT_EQ(c.product_name, "Lumox-task-league");
  EXPECT_EQ(c.version, "1.0.0");
  EXPECT_EQ(c.identifier, lumox::settings::bundle_identifier);
  // The check above ties the identifier to the settings constant; this one pins its ending, so a
  // change to the constant is noticed as well.
  EXPECT_TRUE(c.identifier.ends_with(".desktop.task-league"));
  EXPECT_EQ(c.frontend_directory, "../dist-stub");
  EXPECT_EQ(c.bundle_icons,
            (std::vector<std::string>{"32x32.png", "128x128.png", "128x128@2x.png", "icon.png", "icon.ico"}));
  // Unset, which is not the same as an empty policy.
  EXPECT_FALSE(c.content_security_policy.has_value());
  EXPECT_TRUE(c.inject_global_api);
}

TEST(BuiltinContext, PlaceholderStartPage) {
  ASSERT_NE(context().assets, nullptr);
  const auto& assets = *context().assets;
  ASSERT_EQ(assets.entries().size(), 1u);
  EXPECT_EQ(assets.entries()[0].path, "/index.html");
  // 472 is the size of the page once decompressed, as checked below.
  EXPECT_LT(assets.entries()[0].brotli.size(), 472u) << "stored compressed";
  auto page = assets.get("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->size(), 472u);
  std::string html(page->begin(), page->end());
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<!--")) << html;
  EXPECT_NE(html.find("<body></body></html>"), std::string::npos) << "the body is empty";
  // Paths match as a whole: no index page is assumed for "/", and a query is not stripped.
  for (const char* other : {"index.html", "/index.htm", "/", "/INDEX.HTML", "/index.html?x"})
    EXPECT_FALSE(assets.get(other).has_value()) << other;
  EXPECT_TRUE(assets.global_csp_hashes().empty());
  EXPECT_TRUE(assets.page_csp_hashes().empty());
}

TEST(BuiltinContext, WindowIcon) {
  const auto& icon = context().default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 * 32 pixels of 4 bytes each make 4096.
  EXPECT_EQ(icon.rgba.size(), 4096u);
  EXPECT_EQ(icon.rgba.data(), lumox::embedded::window_icon_rgba) << "refers to the constant, not a copy";
  // The drawing leaves its corners clear and fills its middle.
  EXPECT_EQ(icon.rgba[3], 0) << "top-left alpha";
  // Row 16, column 16 is pixel 528; its alpha is the fourth of its bytes, at 528 * 4 + 3 = 2115.
  EXPECT_EQ(icon.rgba[(16 * 32 + 16) * 4 + 3], 255) << "centre alpha";
}

TEST(BuiltinContext, PackageDetails) {
  const auto& p = context().package;
  EXPECT_EQ(p.name, "Lumox-task-league");
  EXPECT_EQ(p.version, (SemVer{1, 0, 0, "", ""}));
  EXPECT_EQ(p.version.to_string(), "1.0.0");
  EXPECT_EQ(p.authors, "Lumox");
  // The escapes are the UTF-8 bytes of an em dash.
  EXPECT_EQ(p.description, "Lumox desktop standalone \xE2\x80\x94 task-league");
  EXPECT_EQ(p.internal_name, "lumox_task_league");
}

TEST(BuiltinContext, PermissionsAndScripts) {
  const auto& a = context().permission_authority;
  EXPECT_EQ(a.manifests.size(), 11u);
  EXPECT_TRUE(a.app_manifest_present);
  // Resolves the same manifests a second time and compares the keys with those the context
  // carries. Both lists follow the order of their table, so the order must agree too. The grants
  // behind the keys are not compared.
  auto resolved = lumox::make_grant_table(a.manifests);
  ASSERT_TRUE(resolved.ok()) << resolved.error();
  std::vector<std::string> keys, want;
  for (const auto& [key, grants] : a.grants.allowed) keys.push_back(key);
  for (const auto& [key, grants] : resolved->allowed) want.push_back(key);
  EXPECT_EQ(keys, want) << "the context carries the shell's resolved table";
  EXPECT_TRUE(a.grants.denied.empty());
  // Fatal, because the next lines index the first script.
  ASSERT_EQ(context().global_api_scripts.size(), 1u);
  EXPECT_EQ(context().global_api_scripts[0], global_api_script());
  EXPECT_FALSE(context().global_api_scripts[0].empty());
}

TEST(BuiltinContext, OwnsTheGivenAssetTable) {
  // An empty table goes in and an empty table must come out, which shows that the assets come from
  // the argument and not from the embedded page. The pointer is still set, so callers find a table
  // with no entries instead of null.
  auto r = lumox::generated_app_context(EmbeddedAssetTable{});
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_NE(r->assets, nullptr);
  EXPECT_TRUE(r->assets->entries().empty());
}

}  // namespace
