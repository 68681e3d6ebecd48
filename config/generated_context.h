// The one built-in context the application is built with: configuration, assets, icon, package
// details and the permission authority, all made from fixed data.
#pragma once
#include "sys/result.h"
#include "webapp/context.h"

namespace lumox {

// The embedded asset table: "/index.html", the placeholder start page.
lx::webapp::EmbeddedAssetTable make_embedded_assets();

// Makes the context around the given asset table. Fails only in a faulty build (a version,
// URL pattern or label glob that does not parse).
lx::Result<lx::webapp::BuiltinContext> generated_app_context(lx::webapp::EmbeddedAssetTable assets);

// The context with the built-in asset table; the body of the context-creation thread.
lx::Result<lx::webapp::BuiltinContext> build_generated_context();
lx::Result<lx::webapp::BuiltinContext> build_generated_context(lx::webapp::EmbeddedAssetTable assets);

}  // namespace lumox
