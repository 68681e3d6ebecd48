#pragma once
#include <future>
#include <string>

#include "webapp/app.h"

namespace lumox {

// What process entry hands to the setup hook, which owns it from then on.
struct ShellLaunch {
  std::string title;
  std::string start_address;
  // The start exchange, already under way while GTK, WebKit and the built-in context start up;
  // the setup hook waits for its window address. Without it the hook runs the exchange itself.
  std::shared_future<std::string> window_address;
  // Whether that exchange calls the platform, known once it has read the record.
  std::shared_future<bool> calls_platform;
};

// Runs once on the main thread before any window exists: state, start exchange, main window,
// web-view tweaks, sign-out watch.
lx::Status app_setup(const ShellLaunch& launch, lx::webapp::AppHandle& app);

}  // namespace lumox
