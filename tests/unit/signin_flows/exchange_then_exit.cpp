// Runs the start exchange as the shell does, on the guarded thread, against the stand-in
// platform, and calls exit(0) from the main thread when SIGUSR1 comes.
//
//   exchange_then_exit SHARED_DIR CONNECT_TO
// SSL_CERT_FILE names the stand-in platform's CA.
#include <signal.h>

#include <cstdlib>
#include <string>

#include "main/start_exchange_guard.h"
#include "shared-signin/net/http_client.h"
#include "signin/signin_log.h"
#include "signin/signin_platform.h"
#include "signin/start_exchange.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  // Blocked before any thread starts, so that only sigwait below takes it.
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, nullptr);

  auto context = std::make_shared<lumox::signin::SigninContext>(lumox::signin::SigninContext{
      argv[1], lumox::shell_vault_names(), lumox::signin::signin_http_client({argv[2]}), lumox::signin::kLockWait,
      lumox::platform_values().base_url, lumox::signin::VaultBudget{}});
  (void)lumox::start_guarded_exchange([context](std::stop_token stop) {
    auto outcome = lumox::run_start_exchange(*context, "https://app.lumox.example/app/task-league", stop);
    lumox::signin_log(outcome.log_message());
    return outcome.window_address;
  });
  int sig = 0;
  sigwait(&usr1, &sig);
  std::exit(0);
}
