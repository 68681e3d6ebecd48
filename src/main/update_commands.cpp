// The installer update commands: inline on the event-loop thread, over the managed DownloadSlot.
#include <unistd.h>

#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

#include "main/commands.h"
#include "main/download_slot.h"
#include "main/installer_update.h"
#include "main/trust_rules.h"

namespace lumox {

namespace {

using lx::json::arg_opt_u64;
using lx::json::arg_string;
using lx::webapp::AppHandle;
using lx::webapp::Json;

// The slot the setup hook placed; a missing one would be a build fault, answered like an empty slot.
std::shared_ptr<DownloadSlot> download_slot(const AppHandle& app) { return app.state<DownloadSlot>(); }

void emit_update_progress(const AppHandle& app, uint64_t received, uint64_t total, int32_t percent) {
  (void)app.emit_raw(kUpdateProgressEvent, update_progress_payload(received, total, percent));
}

// Gives the installer time to start and the page its reply, then ends the shell so the
// installer can replace it.
void exit_after_installer_start(AppHandle app) {
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  if (!app.exit(0)) {
    app.cleanup_before_exit();
    ::_exit(0);
  }
}

constexpr std::string_view kNotOwnPage = "update: not the application's own page";

}  // namespace

// Each command first asks whether the calling page may update the shell: a file streamed by any
// other page could be started as an installer.
Reply lumox_update_begin(Invoke& call) {
  if (!is_update_page(call.window)) return lx::Error{std::string(kNotOwnPage)};
  auto slot = download_slot(call.app());
  auto filename = arg_string(call.body, "lumox_update_begin", "filename");
  if (!filename) return filename.take_error();
  auto total = arg_opt_u64(call.body, "lumox_update_begin", "total");
  if (!total) return total.take_error();
  if (!slot) return lx::Error{"no download in progress"};

  auto path = begin_update(*slot, *filename, total->value_or(0));
  if (!path) return path.take_error();
  return Json(std::move(*path));
}

Reply lumox_update_chunk(Invoke& call) {
  if (!is_update_page(call.window)) return lx::Error{std::string(kNotOwnPage)};
  AppHandle app = call.app();
  auto slot = download_slot(app);
  auto data = arg_string(call.body, "lumox_update_chunk", "data");
  if (!data) return data.take_error();
  if (!slot) return lx::Error{"no download in progress"};

  auto received = append_update_chunk(*slot, *data, [&](uint64_t received, uint64_t total, int32_t percent) {
    emit_update_progress(app, received, total, percent);
  });
  if (!received) return received.take_error();
  return Json(*received);
}

Reply lumox_update_install(Invoke& call) {
  if (!is_update_page(call.window)) return lx::Error{std::string(kNotOwnPage)};
  AppHandle app = call.app();
  auto slot = download_slot(app);
  if (!slot) return lx::Error{"no download in progress"};

  auto path = start_installer(*slot);
  if (!path) return path.take_error();
  try {
    std::thread(exit_after_installer_start, app).detach();
  } catch (const std::system_error&) {
    // No thread for the pause: ask for the exit at once rather than never.
    (void)app.exit(0);
  }
  return Json(std::move(*path));
}

}  // namespace lumox
