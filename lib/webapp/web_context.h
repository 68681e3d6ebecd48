// The process-wide WebKit web context of the layer.
#pragma once
#include <webkit2/webkit2.h>

#include <string>

#include "sys/result.h"

namespace lx::webapp::detail {

struct WebsiteDirs {
  std::string data, cache;
};
// $XDG_DATA_HOME/<identifier> and $XDG_CACHE_HOME/<identifier>, resolved as the core path
// group resolves every base directory (core/base_dirs.h).
Result<WebsiteDirs> website_dirs(const std::string& identifier);

// Made on first use (main thread), serving the embedded assets under `asset_scheme`; later builds
// of the same identifier and scheme share it.
Result<WebKitWebContext*> process_web_context(const std::string& identifier, const std::string& asset_scheme);

}  // namespace lx::webapp::detail
