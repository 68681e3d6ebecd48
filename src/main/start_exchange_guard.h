// Keeps a start that fails from ending the process while the start exchange is under way: by
// then the platform may have rotated the refresh token, and only the exchange can store the new
// one and release the device lock.
#pragma once
#include <future>
#include <string>

namespace lumox {

// From now on every exit() waits for `exchange` first.
void wait_for_start_exchange_at_exit(std::shared_future<std::string> exchange);

// Once the X display is open: losing it, which GDK answers with _exit(1), waits too.
void wait_for_start_exchange_on_display_loss();

}  // namespace lumox
