// The shell's own application for the window and update tests: its built-in context, its
// dispatcher and builder settings, on the shared driven run.
#pragma once
#include "harness/driven_run.h"

namespace webview_test {

// Builds the application as the shell does (built-in context, the real dispatcher, the local
// file gate and download policy); its setup hook manages the download slot and builds
// `main_window`. `drive` runs on its own thread. Gives the main loop's exit code.
int run_app(lx::webapp::WindowConfig main_window, std::function<void(AppHandle)> drive, RunOptions options = {});

}  // namespace webview_test
