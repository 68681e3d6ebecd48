#include "signin/signout_watch.h"

#include <system_error>
#include <thread>

#include "shared-signin/net/shared_dir.h"
#include "shared-signin/net/signout_marker.h"
#include "signin/last_seen_signout.h"
#include "signin/signin_log.h"
#include "url/url.h"

namespace lumox {

bool check_signed_out_elsewhere(const PageView& view, const std::string& start_address) {
  return check_signed_out_elsewhere(view, start_address, signin::shared_signin_dir());
}

bool check_signed_out_elsewhere(const PageView& view, const std::string& start_address, const std::string& dir) {
  const int64_t marker = signin::read_signed_out_at(dir);
  // Not a compare-and-swap: two checks at once may both act on one marker, which ends the same.
  if (marker > last_seen_signout.load()) {
    last_seen_signout.exchange(marker);
    signin_log("signed out elsewhere: clearing this app's cookies and showing the sign-in wall");
    (void)view.clear_all_browsing_data();
    if (auto address = lx::url::parse(start_address)) return view.navigate(address->href()).ok();
  }
  return view.url().ok();
}

void watch_remote_signout(std::shared_ptr<PageView> view, std::string start_address,
                          std::chrono::milliseconds interval) {
  // The environment that names the directory does not change while the shell runs: worked out
  // once, a pass is one check of the directory, one small read and one look at the address.
  const std::string dir = signin::shared_signin_dir();
  do {
    std::this_thread::sleep_for(interval);
  } while (check_signed_out_elsewhere(*view, start_address, dir));
}

bool start_watch_thread(std::shared_ptr<PageView> view, std::string start_address,
                        std::chrono::milliseconds interval) {
  try {
    std::thread(watch_remote_signout, std::move(view), std::move(start_address), interval).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace lumox
