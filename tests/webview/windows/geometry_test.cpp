// Where windows end up: sizes below the window's minimum or beyond the monitor.
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell_app.h"

namespace {

using namespace webview_test;

constexpr std::string_view kAssetPrefix = "lumox-asset:";

// The shell's main window: maximized, with its minimum inner size.
lx::webapp::WindowConfig maximized_main() {
  auto main = asset_window("main");
  main.maximized = true;
  main.min_inner_size = lx::webapp::Size{480, 360};
  return main;
}

struct Frame {
  int x = 0, y = 0;              // the frame's top left
  int area_x = 0, area_y = 0;    // the work area's top left
  int area_width = 0, area_height = 0;
};

std::optional<Frame> frame_of(const WindowHandle& window) {
  return on_native(window, [](GtkWindow* w, WebKitWebView*) {
    Frame f;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
    if (!gdk) return f;
    GdkRectangle frame{}, area{};
    gdk_window_get_frame_extents(gdk, &frame);
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk))
      gdk_monitor_get_workarea(monitor, &area);
    f.x = frame.x, f.y = frame.y;
    f.area_x = area.x, f.area_y = area.y, f.area_width = area.width, f.area_height = area.height;
    return f;
  });
}

std::string describe(const std::optional<Frame>& f) {
  if (!f) return "no frame";
  return "frame at " + std::to_string(f->x) + "," + std::to_string(f->y) + " in a work area at " +
         std::to_string(f->area_x) + "," + std::to_string(f->area_y) + " of " + std::to_string(f->area_width) + "x" +
         std::to_string(f->area_height);
}

std::string describe(const std::optional<InnerSize>& s) {
  return s ? std::to_string(s->width) + "x" + std::to_string(s->height) : "no size";
}

Json size_op(int width, int height) { return {{"op", "size"}, {"width", width}, {"height", height}}; }

// Waits until the window has drawn two more frames: a size it took is then on screen, and not
// still on its way to the compositor when the next state is asked for.
bool frames_drawn(const WindowHandle& window) {
  auto frame_now = [&] {
    return on_native(window, [](GtkWindow* w, WebKitWebView*) -> gint64 {
      gtk_widget_queue_draw(GTK_WIDGET(w));
      GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(w));
      return clock ? gdk_frame_clock_get_frame_counter(clock) : -1;
    });
  };
  auto start = frame_now();
  if (!start || *start < 0) return false;
  return eventually([&] { return frame_now().value_or(-1) >= *start + 2; });
}

// True once `placed` holds and still holds after the window has drawn again: the window manager
// may move a window once more after its first answer, and a stale position may already fit.
bool stays(const WindowHandle& window, const std::function<bool()>& placed) {
  return eventually(placed) && frames_drawn(window) && placed();
}

TEST(WindowGeometry, SizeCentresTheSizeTheWindowTakes) {
  struct Case {
    int width, height;  // asked for
    InnerSize taken;
  };
  const Case cases[] = {
      {400, 300, {480, 360}},  // below the window's minimum
      {300, 800, {480, 800}},  // below it in width only
      {640, 480, {640, 480}},
  };
  int code = run_app(maximized_main(), [&](AppHandle app) {
    auto w = app.get_window("main");
    ASSERT_TRUE(w);
    ASSERT_TRUE(wait_for_page(*w, kAssetPrefix));
    for (const auto& c : cases) {
      std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
      auto got = invoke_from_page(*w, "lumox_window_ctl", size_op(c.width, c.height));
      ASSERT_TRUE(got.ok()) << name << ": " << got.error();
      EXPECT_TRUE(eventually([&] { return inner_size(*w) == c.taken; })) << name << ": " << describe(inner_size(*w));
      auto centred = [&] {
        auto f = frame_of(*w);
        return inner_size(*w) == c.taken && f && std::abs(f->x - (f->area_x + (f->area_width - c.taken.width) / 2)) <= 1 &&
               std::abs(f->y - (f->area_y + (f->area_height - c.taken.height) / 2)) <= 1;
      };
      EXPECT_TRUE(stays(*w, centred)) << name << ": " << describe(frame_of(*w)) << ", the window is "
                                       << describe(inner_size(*w));
    }
  });
  EXPECT_EQ(code, 0);
}

TEST(WindowGeometry, SizeBeyondTheMonitorKeepsTheTitleBarOnScreen) {
  struct Case {
    int width, height;  // asked for
    InnerSize taken;
  };
  // Wider, taller, and both (cut to the largest size a page may ask for).
  const Case cases[] = {{3000, 600, {3000, 600}}, {800, 2000, {800, 2000}}, {9000, 9000, {7680, 4320}}};
  int code = run_app(maximized_main(), [&](AppHandle app) {
    auto w = app.get_window("main");
    ASSERT_TRUE(w);
    ASSERT_TRUE(wait_for_page(*w, kAssetPrefix));
    for (const auto& c : cases) {
      std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
      auto got = invoke_from_page(*w, "lumox_window_ctl", size_op(c.width, c.height));
      ASSERT_TRUE(got.ok()) << name << ": " << got.error();
      auto on_screen = [&] {
        auto f = frame_of(*w);
        if (!f || inner_size(*w) != c.taken) return false;
        // Too wide: at the left edge; too tall: at the top; otherwise centred that way.
        int want_x = c.taken.width > f->area_width ? f->area_x : f->area_x + (f->area_width - c.taken.width) / 2;
        int want_y = c.taken.height > f->area_height ? f->area_y : f->area_y + (f->area_height - c.taken.height) / 2;
        return std::abs(f->x - want_x) <= 1 && std::abs(f->y - want_y) <= 1;
      };
      EXPECT_TRUE(stays(*w, on_screen)) << name << ": " << describe(frame_of(*w));
    }
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
