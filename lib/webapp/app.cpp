// Builder and App: GTK start-up, the setup hook and the main loop.

#include "webapp/app_state.h"
#include "webapp/main_loop.h"
#include "webapp/web_context.h"

namespace lx::webapp {

namespace detail {
namespace {
// Weak, so that it does not keep the app alive: once the last owner is gone, current_app returns
// null.
std::weak_ptr<AppHandle::State> g_current_app;  // main thread only
}

std::shared_ptr<AppHandle::State> current_app() { return g_current_app.lock(); }
void set_current_app(const std::shared_ptr<AppHandle::State>& app) { g_current_app = app; }

// May come before the loop exists, for example from the setup hook. The flag is then all that is
// recorded, and run skips the loop because of it.
void request_quit(AppHandle::State& app, int code) {
  if (app.quit_requested) return;  // the first request decides the code
  app.quit_requested = true;
  app.exit_code = code;
  if (app.loop) g_main_loop_quit(app.loop);
}

void destroy_all_windows(AppHandle::State& app) {
  std::vector<std::shared_ptr<WindowHandle::State>> windows;
  {
    // The list is copied under the lock and the widgets are destroyed after its release, since
    // gtk_widget_destroy runs destroy handlers synchronously and one that takes the mutex would
    // deadlock. The copied pointers also keep the window states alive meanwhile.
    std::lock_guard lock(app.mutex);
    windows = app.windows;
  }
  for (auto& w : windows)
    if (w->window) gtk_widget_destroy(GTK_WIDGET(w->window));
}

namespace {
// Once the loop has ended nothing flushes the display connection any more: without this a
// process that still has work to finish would leave its closed windows on screen until it ends.
void take_windows_off_screen(AppHandle::State& app) {
  destroy_all_windows(app);
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
}
}  // namespace
}  // namespace detail

struct App::Impl {
  std::shared_ptr<AppHandle::State> state;
  SetupHook setup;
  bool ran = false;
};

App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
App::App(App&&) noexcept = default;
// A moved-from App has no impl_ and skips the clean-up. So does one destroyed off the main thread,
// where GTK must not be called.
App::~App() {
  if (impl_ && impl_->state && on_main_thread()) {
    detail::destroy_all_windows(*impl_->state);
    detail::disconnect_downloads(*impl_->state);
  }
}

// Works once per App. The setup hook runs before the main loop starts, and a failed hook goes
// through the same closing steps as a normal end.
Result<int> App::run() {
  auto& state = *impl_->state;
  if (impl_->ran) return Error{"Failed to setup app: the application has already run"};
  impl_->ran = true;
  detail::set_current_app(impl_->state);
  detail::set_loop_phase(detail::LoopPhase::Running);

  if (impl_->setup) {
    AppHandle handle(impl_->state);
    Status setup = impl_->setup(handle);
    if (!setup.ok()) {
      detail::set_loop_phase(detail::LoopPhase::Ended);
      detail::release_ending_signals();
      detail::take_windows_off_screen(state);
      return Error{"Failed to setup app: " + setup.error()};
    }
  }
  // g_main_loop_quit has no effect on a loop that is not yet running, so a quit requested during
  // setup must be caught here or the loop would run on.
  if (!state.quit_requested) {
    state.loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(state.loop);
    g_main_loop_unref(state.loop);
    // request_quit tests this pointer, so it must not keep naming a released loop.
    state.loop = nullptr;
  }
  detail::set_loop_phase(detail::LoopPhase::Ended);
  detail::release_ending_signals();
  detail::take_windows_off_screen(state);
  return state.exit_code;
}

// Like the other setters, replaces any earlier value and returns the builder for chaining.
Builder& Builder::invoke_handler(InvokeHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::download_policy(DownloadPolicy policy) {
  download_policy_ = std::move(policy);
  return *this;
}

Builder& Builder::local_file_gate(LocalFileGate gate) {
  local_file_gate_ = std::move(gate);
  return *this;
}

// The checks come before the stored hooks are moved out, so a failed build leaves them in the
// builder, while a successful one uses them up.
Result<App> Builder::build(BuiltinContext context) {
  if (!gtk_init_check(nullptr, nullptr)) return Error{"failed to initialise GTK: cannot open the display"};
  detail::mark_main_thread();
  const PageNames& names = context.configuration.names;
  if (names.asset_scheme.empty() || names.page_api_global.empty() || names.ipc_channel.empty() ||
      names.menu_event.empty())
    return Error{"the configuration must name the asset scheme, the page API global, the IPC channel and the menu event"};
  auto web_context = detail::process_web_context(context.configuration.identifier, names.asset_scheme);
  if (!web_context.ok()) return web_context.take_error();

  auto state = std::make_shared<AppHandle::State>();
  // names refers into context, so it must not be read after this move.
  state->context = std::move(context);
  state->handler = std::move(handler_);
  state->local_file_gate = std::move(local_file_gate_);
  state->download_policy = std::move(download_policy_);
  state->web_context = *web_context;
  // A later build replaces the current app, which is why run sets it again.
  detail::set_current_app(state);
  detail::connect_downloads(state);
  auto impl = std::make_unique<App::Impl>();
  // Moved last, because the calls above still need state.
  impl->state = std::move(state);
  impl->setup = std::move(setup_);
  return App(std::move(impl));
}

}  // namespace lx::webapp
