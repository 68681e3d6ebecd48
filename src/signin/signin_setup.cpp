// Where the shared sign-in meets the setup hook: the start exchange and the sign-out watch.
#include "signin/signin_setup.h"

#include "shared-signin/net/shared_dir.h"
#include "shared-signin/net/signin_context.h"
#include "shared-signin/net/switch.h"
#include "signin/signin_log.h"
#include "signin/signin_platform.h"
#include "signin/signout_watch.h"
#include "signin/start_exchange.h"

namespace lumox {

PreparedStartExchange prepare_start_exchange(const std::string& start_address) {
  PreparedStartExchange job{start_address, std::nullopt, nullptr};
  if (signin::shared_signin_enabled()) {
    job.context.emplace(make_signin_context(signin::shared_signin_dir()));
    job.bus = std::make_shared<lx::secret::SessionBusHold>();
  }
  return job;
}

std::string run_prepared_start_exchange(PreparedStartExchange job, std::stop_token stop,
                                        const CallsPlatform& calls_platform) {
  if (!job.context) {
    if (calls_platform) calls_platform(false);
    signin_log("start: off");
    return job.start_address;
  }
  StartExchange outcome = run_start_exchange(*job.context, job.start_address, stop, calls_platform);
  signin_log(outcome.log_message());
  return outcome.window_address;
}

std::string start_signin_exchange(const std::string& start_address) {
  return run_prepared_start_exchange(prepare_start_exchange(start_address));
}

void start_signout_watch(const lx::webapp::WindowHandle& main_window, const std::string& start_address) {
  // The switch is read here once; a running watch never looks at it again.
  if (!signin::shared_signin_enabled()) return;

  main_window.on_event([view = window_page_view(main_window), start_address](const lx::webapp::WindowEvent& event) {
    if (event.kind == lx::webapp::WindowEventKind::Focused) (void)check_signed_out_elsewhere(*view, start_address);
  });
  // Without the thread the focus check alone still notices a sign-out elsewhere.
  if (!start_watch_thread(window_page_view(main_window), start_address))
    signin_log("watch: no thread could be started; checking on focus only");
}

}  // namespace lumox
