// What the sign-in code does to a window's web view: read its address, clear its data, load
// another address. An interface, so that the flows can be exercised without a web view.
#pragma once
#include <memory>
#include <string>

#include "sys/result.h"

namespace lx::webapp {
class WindowHandle;
}

namespace lumox {

class PageView {
 public:
  virtual ~PageView() = default;
  // The current top-level URL; fails once the web view is gone.
  virtual lx::Result<std::string> url() const = 0;
  virtual lx::Status clear_all_browsing_data() const = 0;
  virtual lx::Status navigate(std::string url) const = 0;
};

// The web view of a framework window; usable from any thread.
std::shared_ptr<PageView> window_page_view(const lx::webapp::WindowHandle& window);

}  // namespace lumox
