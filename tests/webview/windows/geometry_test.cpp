// Where windows and popups end up: sizes below the window's minimum or beyond the monitor,
// leaving a maximized state before a resize, popups placed in the page's own coordinates.
// The Wayland run (windows_webview_wayland) takes the case that reads no positions and shows no
// popup.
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

TEST(WindowGeometry, SizeOnAMaximizedWindowIsTakenEveryTime) {
  // The compositor's answer to leaving the maximized state races a resize sent right after it;
  // a few rounds show a lost resize.
  int code = run_app(maximized_main(), [](AppHandle app) {
    auto w = app.get_window("main");
    ASSERT_TRUE(w);
    ASSERT_TRUE(wait_for_page(*w, kAssetPrefix));
    const InnerSize sizes[] = {{800, 600}, {900, 640}, {700, 500}, {820, 610}, {760, 580}, {880, 620}};
    for (const auto& size : sizes) {
      auto maximized = invoke_from_page(*w, "lumox_window_ctl", {{"op", "maximize"}});
      ASSERT_TRUE(maximized.ok()) << maximized.error();
      ASSERT_TRUE(eventually([&] { return is_maximized(*w) == true; })) << "the window manager never maximized";
      ASSERT_TRUE(frames_drawn(*w));
      auto got = invoke_from_page(*w, "lumox_window_ctl", size_op(size.width, size.height));
      ASSERT_TRUE(got.ok()) << got.error();
      EXPECT_TRUE(eventually([&] { return is_maximized(*w) == false && inner_size(*w) == size; }))
          << "asked for " << describe(size) << ", the window has " << describe(inner_size(*w))
          << (is_maximized(*w) == true ? " and is maximized" : "");
      ASSERT_TRUE(frames_drawn(*w));
    }
  });
  EXPECT_EQ(code, 0);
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

// Where the popup's menu sits from the web view's top left, once it is shown.
struct PopupOffset {
  int x = 0, y = 0;
  bool operator==(const PopupOffset&) const = default;
};
std::optional<PopupOffset> popup_offset(const WindowHandle& window) {
  auto offset = on_native(window, [](GtkWindow* w, WebKitWebView* view) -> std::optional<PopupOffset> {
    GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(w));
    if (!menus) return std::nullopt;
    GtkWidget* menu = GTK_WIDGET(g_list_last(menus)->data);
    GdkWindow* menu_window = gtk_widget_get_window(gtk_widget_get_toplevel(menu));
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(w));
    if (!gtk_widget_get_mapped(menu) || !menu_window || !window) return std::nullopt;
    int menu_x = 0, menu_y = 0, window_x = 0, window_y = 0, view_x = 0, view_y = 0;
    gdk_window_get_origin(menu_window, &menu_x, &menu_y);
    gdk_window_get_origin(window, &window_x, &window_y);
    if (!gtk_widget_translate_coordinates(GTK_WIDGET(view), GTK_WIDGET(w), 0, 0, &view_x, &view_y))
      return std::nullopt;
    return PopupOffset{menu_x - window_x - view_x, menu_y - window_y - view_y};
  });
  return offset ? *offset : std::nullopt;
}

std::string describe(const std::optional<PopupOffset>& o) {
  return o ? std::to_string(o->x) + "," + std::to_string(o->y) + " from the view" : "no popup shown";
}

TEST(WindowGeometry, PopupAtAPointIsPlacedInTheWebView) {
  int code = run_app(asset_window("main"), [](AppHandle app) {
    auto w = app.get_window("main");
    ASSERT_TRUE(w);
    ASSERT_TRUE(wait_for_page(*w, kAssetPrefix));
    ASSERT_TRUE(eventually([&] { return is_active(*w) == true; })) << "the window never got the focus";
    auto menu = run_js(*w, R"JS(
      const invoke = window.__LX_SHELL__.core.invoke;
      const item = await invoke('plugin:menu|new', {kind: 'MenuItem', id: 'one', text: 'One'});
      const open = await invoke('plugin:menu|new', {kind: 'MenuItem', id: 'open', text: 'Open'});
      const file = await invoke('plugin:menu|new', {kind: 'Submenu', text: 'File', items: [open.rid]});
      const popup = await invoke('plugin:menu|new', {kind: 'Menu', items: [item.rid]});
      const bar = await invoke('plugin:menu|new', {kind: 'Menu', items: [file.rid]});
      return [popup.rid, bar.rid];
    )JS");
    ASSERT_TRUE(menu.ok()) << menu.error();
    const Json popup_rid = (*menu)[0], bar_rid = (*menu)[1];

    auto shown_at = [&](const char* when) -> std::optional<PopupOffset> {
      auto got = invoke_from_page(*w, "plugin:menu|popup", {{"rid", popup_rid}, {"x", 40}, {"y", 30}});
      EXPECT_TRUE(got.ok()) << when << ": " << got.error();
      std::optional<PopupOffset> at;
      // Placed once the display server has answered; read it when it stays put.
      EXPECT_TRUE(eventually([&] {
        auto now = popup_offset(*w);
        bool settled = now && now == at;
        at = now;
        return settled;
      })) << when << ": " << describe(popup_offset(*w));
      (void)on_native(*w, [](GtkWindow* gw, WebKitWebView*) {
        for (GList* l = gtk_menu_get_for_attach_widget(GTK_WIDGET(gw)); l; l = l->next)
          gtk_menu_shell_deactivate(GTK_MENU_SHELL(l->data));
        return true;
      });
      EXPECT_TRUE(eventually([&] { return !popup_offset(*w); })) << when << ": the popup did not close";
      return at;
    };

    auto plain = shown_at("without a menu bar");
    auto view_top = [&] {
      return on_native(*w, [](GtkWindow* gw, WebKitWebView* view) {
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(GTK_WIDGET(view), GTK_WIDGET(gw), 0, 0, &x, &y);
        return y;
      });
    };
    auto before = view_top();
    auto set = invoke_from_page(*w, "plugin:menu|set_as_window_menu", {{"rid", bar_rid}});
    ASSERT_TRUE(set.ok()) << set.error();
    ASSERT_TRUE(eventually([&] { return view_top() > before; })) << "the menu bar never pushed the view down";
    auto under_bar = shown_at("below a menu bar");

    ASSERT_TRUE(plain && under_bar);
    // The menu's corner at the point asked for (GTK may keep a pixel or two of margin around it).
    EXPECT_LE(std::abs(plain->x - 40), 2) << describe(plain);
    EXPECT_LE(std::abs(plain->y - 30), 2) << describe(plain);
    EXPECT_EQ(under_bar, plain) << "below a menu bar: " << describe(under_bar) << "; without one: " << describe(plain);
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
