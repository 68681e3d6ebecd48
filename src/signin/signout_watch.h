// Noticing a sign-out made in another shell: on focus of the main window and every 1.5 s.
#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "signin/page_view.h"

namespace lumox {

inline constexpr std::chrono::milliseconds kSignoutWatchInterval{1500};

// When the shared marker is newer than the last one seen: takes it as seen, clears the view's
// browsing data and loads the start address. Gives whether to keep watching: false once the
// web view is gone or a load could not be requested.
bool check_signed_out_elsewhere(const PageView& view, const std::string& start_address);
// The same with the shared directory worked out by the caller.
bool check_signed_out_elsewhere(const PageView& view, const std::string& start_address, const std::string& dir);

// The body of the watch thread: sleeps `interval`, checks, and again, until a check gives false.
void watch_remote_signout(std::shared_ptr<PageView> view, std::string start_address,
                          std::chrono::milliseconds interval = kSignoutWatchInterval);

// Starts the detached watch thread; false when the system refuses a new thread.
bool start_watch_thread(std::shared_ptr<PageView> view, std::string start_address,
                        std::chrono::milliseconds interval = kSignoutWatchInterval);

}  // namespace lumox
