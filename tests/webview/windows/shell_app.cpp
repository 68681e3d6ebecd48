/*
 * Runs a test's drive function against an application wired with the shell's own context, invoke
 * handler, file gate and download policy.
 */
#include "shell_app.h"

#include <gtest/gtest.h>

#include "config/generated_context.h"
#include "main/commands.h"
#include "main/dispatch.h"
#include "main/download_policy.h"
#include "main/download_slot.h"

namespace webview_test {

int run_app(lx::webapp::WindowConfig main_window, std::function<void(AppHandle)> drive, RunOptions options) {
  auto context = lumox::build_generated_context();
  // A failed context ends here before any window exists; the -1 also fails the callers' check for
  // exit code 0.
  if (!context) {
    ADD_FAILURE() << "context: " << context.error();
    return -1;
  }
  lx::webapp::Builder builder;
  builder.invoke_handler(lumox::app_invoke_handler)
      .local_file_gate(lumox::image_file_gate)
      .download_policy(lumox::shell_download_policy());
  return run_driven(
      builder, std::move(*context), std::move(main_window),
      [](AppHandle& app) { app.manage<lumox::DownloadSlot>(); }, std::move(drive), options);
}

}  // namespace webview_test
