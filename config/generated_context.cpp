#include "config/generated_context.h"

#include <lumox/settings.h>

#include "config/embedded_data.h"
#include "config/permission_manifests.h"

namespace lumox {
namespace {

using namespace lx::webapp;

Configuration make_configuration() {
  Configuration c;
  // The names pages and the bridge script know the shell by.
  c.names = {.asset_scheme = "lumox-asset",
             .page_api_global = "__LX_SHELL__",
             .ipc_channel = "__lx_ipc",
             .menu_event = "lumox://menu-event"};
  c.product_name = "Lumox-task-league";
  c.version = "1.0.0";
  c.identifier = std::string(settings::bundle_identifier);
  c.frontend_directory = "../dist-stub";
  c.bundle_icons = {"32x32.png", "128x128.png", "128x128@2x.png", "icon.png", "icon.ico"};
  c.content_security_policy = std::nullopt;
  c.inject_global_api = true;
  return c;
}

lx::Result<PackageDetails> make_package() {
  auto version = SemVer::parse("1.0.0");
  if (!version) return version.take_error();
  PackageDetails p;
  p.name = "Lumox-task-league";
  p.version = std::move(version.value());
  p.authors = "Lumox";
  p.description = "Lumox desktop standalone \u2014 task-league";
  p.internal_name = "lumox_task_league";
  return p;
}

}  // namespace

lx::Result<BuiltinContext> generated_app_context(EmbeddedAssetTable assets) {
  BuiltinContext ctx;
  ctx.configuration = make_configuration();
  ctx.assets = std::make_unique<EmbeddedAssetTable>(std::move(assets));
  ctx.default_window_icon = Icon{{embedded::window_icon_rgba, embedded::window_icon_rgba_size},
                                 embedded::kWindowIconWidth, embedded::kWindowIconHeight};

  auto package = make_package();
  if (!package) return package.take_error();
  ctx.package = std::move(package.value());

  auto& authority = ctx.permission_authority;
  authority.manifests = make_permission_manifests();
  auto grants = make_grant_table(authority.manifests);
  if (!grants) return grants.take_error();
  authority.grants = std::move(grants.value());
  authority.app_manifest_present = authority.manifests.count(std::string(kAppManifestKey)) > 0;

  ctx.global_api_scripts = {global_api_script()};
  return ctx;
}

lx::Result<BuiltinContext> build_generated_context(EmbeddedAssetTable assets) {
  return generated_app_context(std::move(assets));
}

lx::Result<BuiltinContext> build_generated_context() { return build_generated_context(make_embedded_assets()); }

}  // namespace lumox
