#include "main/app_setup.h"

#include <cstdio>
#include <cstdlib>

#include <webkit2/webkit2.h>

#include "main/download_slot.h"
#include "main/init_script.h"
#include "main/media_permissions.h"
#include "signin/signin_setup.h"
#include "url/url.h"

namespace lumox {

namespace {

bool begins_with_http(std::string_view s) { return s.size() >= 4 && s.substr(0, 4) == "http"; }

}  // namespace

lx::Status app_setup(const ShellLaunch& launch, lx::webapp::AppHandle& app) {
  app.manage<DownloadSlot>();

  std::string window_address = launch.window_address.valid() ? launch.window_address.get()
                                                              : start_signin_exchange(launch.start_address);

  lx::webapp::WindowUrl first_url{lx::webapp::WindowUrl::Kind::Asset, "index.html"};
  if (begins_with_http(window_address)) {
    auto parsed = lx::url::parse(window_address);
    if (!parsed) {
      std::fprintf(stderr, "invalid start address: %s\n", parsed.error().c_str());
      std::exit(101);
    }
    first_url = {lx::webapp::WindowUrl::Kind::External, parsed->href()};
  }

  lx::webapp::WindowConfig config;
  config.label = "main";
  config.url = std::move(first_url);
  config.title = launch.title;
  config.inner_size = {1280, 800};
  config.min_inner_size = lx::webapp::Size{480, 360};
  config.maximized = true;
  config.visible = true;
  config.init_scripts.push_back(main_init_script(launch.start_address, boot_language()));
  auto window = app.build_window(std::move(config));
  if (!window) return window.take_error();

  std::optional<std::optional<lx::url::Url>> trusted;
  if (begins_with_http(launch.start_address)) trusted = trusted_host_for(launch.start_address);
  // Requests are judged by the committed page, as page calls are.
  CommittedPage committed_page = [main = *window]() -> std::optional<std::string> {
    auto page = main.url();
    return page ? std::optional<std::string>(std::move(*page)) : std::nullopt;
  };
  window->with_native([trusted, committed_page](void*, void* view) {
    auto* web_view = WEBKIT_WEB_VIEW(view);
    enable_media_features(web_view);
    if (trusted) connect_permission_handler(web_view, *trusted, committed_page);
  });

  start_signout_watch(*window, launch.start_address);
  return lx::ok_status();
}

}  // namespace lumox
