#include "secret/session_bus.h"

#include <gio/gio.h>

#include <mutex>

namespace lx::secret {

struct SessionBusHold::State {
  std::mutex mutex;
  GDBusConnection* connection = nullptr;
  bool dropped = false;
};

namespace {

// Runs wherever the main context of the thread that made the hold is iterated; until then the
// pending call itself keeps the connection alive.
void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<SessionBusHold::State>> state(static_cast<std::shared_ptr<SessionBusHold::State>*>(data));
  GDBusConnection* connection = g_bus_get_finish(result, nullptr);
  if (!connection) return;
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  {
    std::lock_guard lock((*state)->mutex);
    if (!(*state)->dropped) {
      (*state)->connection = connection;
      return;
    }
  }
  g_object_unref(connection);
}

}  // namespace

SessionBusHold::SessionBusHold() : state_(std::make_shared<State>()) {
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, new std::shared_ptr<State>(state_));
}

SessionBusHold::~SessionBusHold() {
  GDBusConnection* connection = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    state_->dropped = true;
    connection = state_->connection;
    state_->connection = nullptr;
  }
  if (connection) g_object_unref(connection);
}

}  // namespace lx::secret
