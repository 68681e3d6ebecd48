// Keeps the session bus connection that libsecret's calls share.
#pragma once
#include <memory>

namespace lx::secret {

// Looks the session bus up now, on the calling thread (its address comes from the environment),
// and keeps the process's one shared connection to it until the hold is dropped. A thread that
// makes Secret Service calls meanwhile reads nothing of the environment: libsecret finds the
// connection already made. Never blocks: the connection is made in GLib's worker thread. The
// connection held here never ends the process when the bus goes away.
class SessionBusHold {
 public:
  SessionBusHold();
  ~SessionBusHold();
  SessionBusHold(const SessionBusHold&) = delete;
  SessionBusHold& operator=(const SessionBusHold&) = delete;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace lx::secret
