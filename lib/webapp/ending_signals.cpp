// SIGTERM, SIGINT and SIGHUP end the application the way closing its last window does.
#include <glib-unix.h>
#include <signal.h>

#include <vector>

#include "webapp/app_state.h"

namespace lx::webapp {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Main thread only.
std::vector<guint> g_sources;
std::optional<int> g_ending_signal;

gboolean on_ending_signal(gpointer data) {
  if (!g_ending_signal) g_ending_signal = GPOINTER_TO_INT(data);
  // From here on a second signal ends the process at once, also while it waits on its way out.
  detail::release_ending_signals();
  if (auto app = detail::current_app()) {
    detail::request_quit(*app, 128 + *g_ending_signal);
    detail::destroy_all_windows(*app);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

void end_on_signals() {
  if (!g_sources.empty()) return;
  for (int sig : kEndingSignals)
    g_sources.push_back(g_unix_signal_add(sig, on_ending_signal, GINT_TO_POINTER(sig)));
}

std::optional<int> ending_signal() { return g_ending_signal; }

namespace detail {

void release_ending_signals() {
  if (g_sources.empty()) return;
  for (guint id : g_sources) {
    if (GSource* source = g_main_context_find_source_by_id(nullptr, id)) g_source_destroy(source);
  }
  g_sources.clear();
  // GLib's handler is gone with its last source; say so, whatever GLib does about it.
  for (int sig : kEndingSignals) ::signal(sig, SIG_DFL);
}

}  // namespace detail

}  // namespace lx::webapp
