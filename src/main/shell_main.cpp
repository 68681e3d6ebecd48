#include "main/shell_main.h"

#include <gio/gio.h>
#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "config/generated_context.h"
#include "main/app_setup.h"
#include "main/commands.h"
#include "main/dispatch.h"
#include "main/download_policy.h"
#include "main/fatal_start_up.h"
#include "main/start_address.h"
#include "main/start_exchange_guard.h"
#include "main/trust_rules.h"
#include "main/webkit_defaults.h"
#include "main/window_title.h"
#include "signin/cli_modes.h"
#include "signin/signin_setup.h"
#include "sys/os_error.h"

namespace lumox {

namespace {

constexpr size_t kContextThreadStack = 8 * 1024 * 1024;

struct ContextJob {
  lx::webapp::EmbeddedAssetTable assets;
  std::optional<lx::Result<lx::webapp::BuiltinContext>> result;
};

void* make_context_on_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  // The framework names its context thread; so do we, for debuggers.
  pthread_setname_np(pthread_self(), "lx-context");
  job->result.emplace(build_generated_context(std::move(job->assets)));
  return nullptr;
}

// Makes the built-in context on its own thread with a large stack, and waits for it.
lx::webapp::BuiltinContext make_builtin_context() {
  ContextJob job{make_embedded_assets(), std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, make_context_on_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    fail_start_up("unable to create thread with 8MiB stack: " + lx::sys::os_error_text(rc));
  }
  pthread_join(thread, nullptr);
  if (!job.result || !job.result->ok()) {
    fail_start_up("the generated built-in context failed during creation");
  }
  return std::move(job.result->value());
}

bool has_switch(const std::vector<std::string>& args, std::string_view name) {
  return std::any_of(args.begin(), args.end(), [&](const std::string& a) { return a == name; });
}

}  // namespace

void shell_main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);

  bool signout = has_switch(args, "--lumox-signout");
  bool state = has_switch(args, "--lumox-signin-state");
  if (state) print_signin_state();
  if (signout) signout_from_command_line();

  // Set while only this thread exists: before GTK, WebKit or any thread of ours starts.
  apply_webkit_defaults();
  parse_builtin_addresses();
  lx::webapp::end_on_signals();

  ShellLaunch launch;
  launch.start_address = choose_start_address(args);
  args.clear();
  launch.title = window_title_for_locale();
  // GLib's type system deadlocks when one thread registers a type with interfaces while another
  // initialises a class that needs it: on Wayland gtk_init makes a D-Bus proxy just as the
  // exchange opens the Secret Service, a D-Bus proxy too. Both D-Bus types are registered first.
  g_type_ensure(G_TYPE_DBUS_CONNECTION);
  g_type_ensure(G_TYPE_DBUS_PROXY);
  // The exchange blocks on the device lock, the Secret Service and the platform; it needs
  // nothing of GTK or WebKit, so it runs while they start instead of after them. GTK changes the
  // environment as it starts, so what the exchange needs of it is read here, first.
  try {
    auto told = std::make_shared<std::promise<bool>>();
    launch.calls_platform = told->get_future().share();
    CallsPlatform tell = [told, once = std::make_shared<std::once_flag>()](bool calls) {
      std::call_once(*once, [&] { told->set_value(calls); });
    };
    launch.window_address = start_guarded_exchange(
        [job = std::make_shared<PreparedStartExchange>(prepare_start_exchange(launch.start_address)),
         tell = std::move(tell)](std::stop_token stop) { return run_prepared_start_exchange(std::move(*job), stop, tell); });
  } catch (const std::system_error&) {
    // No thread to spare: the setup hook runs the exchange itself.
  }

  lx::webapp::Builder builder;
  builder.invoke_handler(app_invoke_handler)
      .local_file_gate(image_file_gate)
      .download_policy(shell_download_policy())
      .setup([launch = std::move(launch)](lx::webapp::AppHandle& app) { return app_setup(launch, app); });

  auto app = builder.build(make_builtin_context());
  if (!app) fail_start_up("error while running lumox desktop shell: " + app.error());
  wait_for_start_exchange_on_display_loss();
  auto code = app->run();
  if (!code) fail_start_up(code.error());
  if (auto signal = lx::webapp::ending_signal()) end_by_signal(*signal);
  std::exit(*code);
}

}  // namespace lumox
