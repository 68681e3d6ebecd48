#include "signin/page_view.h"

#include "webapp/app.h"

namespace lumox {

namespace {

class WindowPageView final : public PageView {
 public:
  explicit WindowPageView(lx::webapp::WindowHandle window) : window_(std::move(window)) {}
  lx::Result<std::string> url() const override { return window_.url(); }
  lx::Status clear_all_browsing_data() const override { return window_.clear_all_browsing_data(); }
  lx::Status navigate(std::string url) const override { return window_.navigate(std::move(url)); }

 private:
  lx::webapp::WindowHandle window_;
};

}  // namespace

std::shared_ptr<PageView> window_page_view(const lx::webapp::WindowHandle& window) {
  return std::make_shared<WindowPageView>(window);
}

}  // namespace lumox
