// The process's one web context: persistent website data under the application's identifier,
// cookies kept in SQLite, and the embedded-asset scheme.
#include <string>

#include "sys/fs.h"
#include "webapp/app_state.h"
#include "webapp/core/base_dirs.h"
#include "webapp/web_context.h"

namespace lx::webapp::detail {

namespace {

struct ProcessContext {
  std::string identifier;
  std::string asset_scheme;
  WebKitWebContext* context = nullptr;
};
ProcessContext g_process;  // main thread only

}  // namespace

Result<WebsiteDirs> website_dirs(const std::string& identifier) {
  // The same directories as the pages' appData and appCache.
  auto data = core::base_directory("appData", identifier);
  if (!data) return data.take_error();
  auto cache = core::base_directory("appCache", identifier);
  if (!cache) return cache.take_error();
  return WebsiteDirs{std::move(*data), std::move(*cache)};
}

Result<WebKitWebContext*> process_web_context(const std::string& identifier, const std::string& asset_scheme) {
  if (identifier.empty() || identifier == "." || identifier == ".." || identifier.find('/') != std::string::npos)
    return Error{"the application identifier `" + identifier + "` cannot name a data directory"};
  if (g_process.context) {
    if (g_process.identifier != identifier)
      return Error{"the web context of this process already belongs to `" + g_process.identifier + "`"};
    if (g_process.asset_scheme != asset_scheme)
      return Error{"the web context of this process already serves its assets as `" + g_process.asset_scheme + "`"};
    return g_process.context;
  }
  auto found = website_dirs(identifier);
  if (!found) return found.take_error();
  const WebsiteDirs& dirs = *found;
  // Created here with owner-only modes; WebKit would make them with looser ones.
  if (!sys::create_dir_all(dirs.data, 0700) || !sys::create_dir_all(dirs.cache, 0700))
    return Error{"cannot create the website data directories under " + dirs.data + " and " + dirs.cache};

  gobj::GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", dirs.data.c_str(), "base-cache-directory", dirs.cache.c_str(), nullptr));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager.get());

  WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(manager.get());
  std::string cookie_file = dirs.data + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(cookies, cookie_file.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  const char* scheme = asset_scheme.c_str();
  webkit_web_context_register_uri_scheme(context, scheme, serve_asset, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure: asset pages are secure contexts. Display-isolated: only pages of the scheme itself may
  // load or show its documents, so a remote page cannot frame or open them. (Local would do the
  // same but also give every asset page a unique origin, breaking same-origin frames and fetch.)
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, scheme);

  g_process.identifier = identifier;
  g_process.asset_scheme = asset_scheme;
  g_process.context = context;  // lives as long as the process
  return context;
}

}  // namespace lx::webapp::detail
