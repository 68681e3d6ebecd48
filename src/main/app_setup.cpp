#include "main/app_setup.h"

#include <chrono>
#include <system_error>
#include <thread>

#include <lumox/settings.h>
#include <webkit2/webkit2.h>

#include "main/download_slot.h"
#include "main/fatal_start_up.h"
#include "main/first_load.h"
#include "main/init_script.h"
#include "main/media_permissions.h"
#include "signin/signin_setup.h"
#include "url/url.h"

namespace lumox {

namespace {

bool begins_with_http(std::string_view s) { return s.size() >= 4 && s.substr(0, 4) == "http"; }

// What the main window loads first: the window address as an external URL when it is one, else
// the embedded index page. An external address that does not parse ends the process.
lx::webapp::WindowUrl first_url_for(const std::string& window_address) {
  if (!begins_with_http(window_address)) return {lx::webapp::WindowUrl::Kind::Asset, "index.html"};
  auto parsed = lx::url::parse(window_address);
  if (!parsed) fail_start_up("invalid start address: " + parsed.error());
  return {lx::webapp::WindowUrl::Kind::External, parsed->href()};
}

// A window address other than the start address is the hand-off, whose ticket the platform takes
// once: when its load fails, the window loads the start address instead, where the page signs in
// by itself. Empty for the start address itself.
std::string instead_of_window_address(const std::string& window_address, const std::string& start_address) {
  if (window_address == start_address) return {};
  lx::webapp::WindowUrl start = first_url_for(start_address);
  return start.kind == lx::webapp::WindowUrl::Kind::External ? start.value : std::string();
}

// Reading the record takes the exchange a few milliseconds more than GTK's start; this bound
// only matters when it is held up (an unlock prompt, a busy lock, a slow Secret Service).
constexpr auto kDecisionBound = std::chrono::milliseconds(200);

FirstLoad first_load(const ShellLaunch& launch) {
  if (!launch.window_address.valid() || !begins_with_http(launch.start_address)) return FirstLoad::Exchanged;
  return choose_first_load(launch.window_address, launch.calls_platform, kDecisionBound);
}

// Loads the exchange's window address into the main window once it is known. Both of its
// outcomes (the hand-off address, the start address) are external URLs.
void load_when_exchanged(const std::shared_future<std::string>& address, const lx::webapp::WindowHandle& window,
                         const std::string& start_address) {
  auto load = [address, window, start_address] {
    std::string next = address.get();
    window.with_native([next, window, start_address](void*, void*) {
      lx::webapp::WindowUrl first = first_url_for(next);
      if (first.kind == lx::webapp::WindowUrl::Kind::External)
        (void)window.navigate_once(first.value, instead_of_window_address(next, start_address));
    });
  };
  try {
    std::thread(load).detach();
  } catch (const std::system_error&) {
    load();  // no thread to spare: wait here, as the hook did before the window came first
  }
}

}  // namespace

lx::Status app_setup(const ShellLaunch& launch, lx::webapp::AppHandle& app) {
  app.manage<DownloadSlot>();

  // While the start exchange waits on the platform, the window opens at once on an empty page
  // with a connection to the platform under way, and loads the exchange's address when it
  // comes: GTK, the web process and the TLS handshake do not wait for the exchange. An exchange
  // that calls no platform gives the start address back, which loads at once.
  const FirstLoad load = first_load(launch);
  const bool pending = load == FirstLoad::Pending;
  lx::webapp::WindowUrl first_url{lx::webapp::WindowUrl::Kind::Pending, std::string(lumox::settings::platform_base_url)};
  std::string instead_if_first_fails;
  if (load == FirstLoad::StartAddress) {
    first_url = first_url_for(launch.start_address);
  } else if (load == FirstLoad::Exchanged) {
    std::string window_address = launch.window_address.valid() ? launch.window_address.get()
                                                               : start_signin_exchange(launch.start_address);
    first_url = first_url_for(window_address);
    instead_if_first_fails = instead_of_window_address(window_address, launch.start_address);
  }

  lx::webapp::WindowConfig config;
  config.label = "main";
  config.url = std::move(first_url);
  config.instead_if_first_fails = std::move(instead_if_first_fails);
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

  // After the tweaks above, so that they are in place before the first real load.
  if (pending) load_when_exchanged(launch.window_address, *window, launch.start_address);
  start_signout_watch(*window, launch.start_address);
  return lx::ok_status();
}

}  // namespace lumox
