// Keeps every end of the process from cutting the start exchange short: by then the platform
// may have rotated the refresh token, and only the exchange can store the new one and release
// the device lock.
#pragma once
#include <functional>
#include <future>
#include <stop_token>
#include <string>

namespace lumox {

// Runs `exchange` on a thread of its own. From then on every exit() of the process, the shell's
// or a library's, first asks it to stop and waits for it, before any exit handler runs. Throws
// std::system_error when no thread can be started.
std::shared_future<std::string> start_guarded_exchange(std::function<std::string(std::stop_token)> exchange);

// Asks the exchange to stop before it sends its refresh (one that has sent it goes on to its
// end) and waits for it. Does nothing without one, or on the exchange's own thread.
void finish_start_exchange();

// Ends the process as `signal` does by default, once the exchange is finished.
[[noreturn]] void end_by_signal(int signal);

// Once the X display is open: losing it, which GDK answers with _exit(1), waits too.
void wait_for_start_exchange_on_display_loss();

}  // namespace lumox
