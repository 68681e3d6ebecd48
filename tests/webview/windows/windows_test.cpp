// The window commands on real windows: page calls through the layer, effects read from GTK.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <lumox/settings.h>

#include "shell_app.h"

namespace {

using namespace webview_test;

constexpr std::string_view kAssetPrefix = "lumox-asset:";

// Gives an empty string for a file that does not exist yet, which lets a caller poll a log that
// another process has still to create.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fallback has to stay the same as in record_start in main.cpp, since the restarted program
// writes its log there and the test looks for it here.
std::filesystem::path record_dir() {
  const char* dir = std::getenv("LX_TEST_RECORD_DIR");
  return dir ? dir : "/tmp";
}

// Where the window's frame sits, and where a frame of the given inner size sits when it is
// centred in the monitor's work area (both as x, y).
struct Placement {
  int x = 0, y = 0, centred_x = 0, centred_y = 0;
};
// Reads GTK state through on_native and passes on its empty result. Without a GdkWindow or a
// monitor the rectangles stay zero; for 800x600 the centre then comes out as -400,-300 against a
// frame at 0,0, so an unrealized window is not mistaken for a centred one.
std::optional<Placement> placement(const WindowHandle& window, int inner_width, int inner_height) {
  return on_native(window, [=](GtkWindow* w, WebKitWebView*) {
    Placement p;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
    GdkRectangle frame{}, area{};
    if (gdk) gdk_window_get_frame_extents(gdk, &frame);
    GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk) : nullptr;
    if (monitor) gdk_monitor_get_workarea(monitor, &area);
    p.x = frame.x, p.y = frame.y;
    // The work area's own offset is added because it need not start at 0. With an area 1280 wide
    // starting at 0, an 800 wide window belongs at x = 240.
    p.centred_x = area.x + (area.width - inner_width) / 2;
    p.centred_y = area.y + (area.height - inner_height) / 2;
    return p;
  });
}

// Allows one pixel of difference on either axis, as halving an odd remainder drops half a pixel. A
// missing placement counts as not centred.
bool centred(const std::optional<Placement>& p) {
  return p && std::abs(p->x - p->centred_x) <= 1 && std::abs(p->y - p->centred_y) <= 1;
}

std::string describe(const std::optional<Placement>& p) {
  if (!p) return "no placement";
  return "at " + std::to_string(p->x) + "," + std::to_string(p->y) + ", centred is " + std::to_string(p->centred_x) +
         "," + std::to_string(p->centred_y);
}

TEST(WindowCtl, SizeLeavesMaximizedAndResizes) {
  auto main = asset_window("main");
  main.maximized = true;
  int code = run_app(main, [](AppHandle app) {
    auto w = app.get_window("main");
    ASSERT_TRUE(w);
    ASSERT_TRUE(wait_for_page(*w, kAssetPrefix));
    // Maximizing is up to the window manager and takes time. Without this wait the resize could
    // reach a window that is still normal, and leaving the maximized state would go untested.
    ASSERT_TRUE(eventually([&] { return is_maximized(*w) == true; })) << "the window manager never maximized";

    auto got = invoke_from_page(*w, "lumox_window_ctl", {{"op", "size"}, {"width", 800}, {"height", 600}});
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, Json());
    // Both conditions are checked in one poll, since the state and the size may change at
    // different moments. An empty inner_size compares unequal to 800x600, so a failed read just
    // means another try.
    EXPECT_TRUE(eventually([&] { return is_maximized(*w) == false && inner_size(*w) == InnerSize{800, 600}; }))
        << inner_size(*w).value_or(InnerSize{}).width << "x" << inner_size(*w).value_or(InnerSize{}).height;
    // Centred with the new size, not the maximized one it had when the call came.
    EXPECT_TRUE(eventually([&] { return centred(placement(*w, 800, 600)); })) << describe(placement(*w, 800, 600));

    // Clamped on both sides.
    got = invoke_from_page(*w, "lumox_window_ctl", {{"op", "size"}, {"width", 100}, {"height", 100}});
    ASSERT_TRUE(got.ok()) << got.error();
    // 100x100 is raised to the minimum of 320x240, and the centring then has to use the raised
    // size, not the requested one.
    EXPECT_TRUE(eventually([&] { return inner_size(*w) == InnerSize{320, 240}; }));
    EXPECT_TRUE(eventually([&] { return centred(placement(*w, 320, 240)); })) << describe(placement(*w, 320, 240));

    // Op names are matched exactly: a different case is refused, and an empty op does not fall
    // back to a default.
    for (const char* op : {"Size", "", "MAXIMIZE"}) {
      auto refused = invoke_from_page(*w, "lumox_window_ctl", {{"op", op}});
      EXPECT_EQ(refused.ok() ? "<ok>" : refused.error(), "lumox_window_ctl: unknown op") << op;
    }
    // width and height are read for every op, so a bad one fails even "close".
    auto bad = invoke_from_page(*w, "lumox_window_ctl", {{"op", "close"}, {"width", "wide"}});
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().starts_with("invalid args `width` for command `lumox_window_ctl`: ")) << bad.error();
    // Shows that the refused call stopped before its "close" took effect.
    EXPECT_TRUE(w->alive());
  });
  EXPECT_EQ(code, 0);
}

TEST(WindowCtl, FrontShowsAndFocusesAHiddenWindow) {
  int code = run_app(asset_window("main"), [](AppHandle app) {
    auto hidden_config = asset_window("private-hidden");
    hidden_config.visible = false;
    auto hidden = app.build_window(hidden_config);
    ASSERT_TRUE(hidden.ok()) << hidden.error();
    ASSERT_TRUE(wait_for_page(*hidden, kAssetPrefix));
    EXPECT_EQ(is_visible(*hidden), false);
    auto got = invoke_from_page(*hidden, "lumox_window_ctl", {{"op", "front"}});
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_TRUE(eventually([&] { return is_visible(*hidden) == true && is_active(*hidden) == true; }));

    // A closed window's page is gone before any reply could reach it; even the result of the
    // script that made the call can be lost with it, so only the window's end is awaited.
    (void)start_invoke(*hidden, "lumox_window_ctl", {{"op", "close"}});
    EXPECT_TRUE(eventually([&] { return !hidden->alive(); }));
  });
  EXPECT_EQ(code, 0);
}

// The call asks for a different address, title and width under a label already in use. None of
// them may be applied: the window count, URL and title stay as they were, and the window just
// becomes active.
TEST(OpenWindow, ExistingLabelIsRaisedNotNavigated) {
  int code = run_app(asset_window("main"), [](AppHandle app) {
    auto main = app.get_window("main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_for_page(*main, kAssetPrefix));
    auto before = main->url();
    ASSERT_TRUE(before.ok());

    auto got = invoke_from_page(
        *main, "lumox_open_window",
        {{"url", "https://app.lumox.example/app/game"}, {"label", "main"}, {"title", "Other"}, {"width", 500}});
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, Json());
    EXPECT_EQ(app.windows().size(), 1u);
    EXPECT_EQ(main->url().value(), before.value());
    EXPECT_EQ(window_title(*main), "test");
    EXPECT_TRUE(eventually([&] { return is_active(*main) == true; }));
  });
  EXPECT_EQ(code, 0);
}

TEST(OpenWindow, RefusesForeignAddresses) {
  int code = run_app(asset_window("main"), [](AppHandle app) {
    auto main = app.get_window("main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_for_page(*main, kAssetPrefix));
    struct Case {
      const char* url;
      const char* want;
    };
    // The scheme counts as much as the host, so http to the right host gets the same refusal as a
    // sub-host. A relative path has no host to judge and fails earlier, as a bad address.
    const Case cases[] = {
        {"http://app.lumox.example/app", "lumox_open_window: foreign host refused"},
        {"https://sub.app.lumox.example/app", "lumox_open_window: foreign host refused"},
        {"/app/game", "lumox_open_window: bad address"},
    };
    for (const auto& c : cases) {
      auto got = invoke_from_page(*main, "lumox_open_window", {{"url", c.url}});
      EXPECT_EQ(got.ok() ? "<ok>" : got.error(), c.want) << c.url;
    }
    EXPECT_EQ(app.windows().size(), 1u);
  });
  EXPECT_EQ(code, 0);
}

TEST(OpenWindow, NewWindowGetsTitleSizeAndItsOwnInitScript) {
  int code = run_app(asset_window("main"), [](AppHandle app) {
    auto main = app.get_window("main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_for_page(*main, kAssetPrefix));

    const std::string address = "https://app.lumox.example:8443/app/game?id=7";
    // No label or title is given, so the defaults apply: lumox-game and the title checked below. A
    // port other than the usual one is accepted on the platform host. The size is raised to
    // 480x360, a higher minimum than the one lumox_window_ctl uses.
    auto got = invoke_from_page(*main, "lumox_open_window", {{"url", address}, {"width", 100}, {"height", 100}});
    ASSERT_TRUE(got.ok()) << got.error();
    auto game = app.get_window("lumox-game");
    ASSERT_TRUE(game);
    EXPECT_EQ(window_title(*game), "لوموکس");
    EXPECT_TRUE(eventually([&] { return inner_size(*game) == InnerSize{480, 360}; }));
    EXPECT_EQ(on_native(*game, [](GtkWindow*, WebKitWebView* v) { return std::string(webkit_web_view_get_uri(v)); }),
              address);
    EXPECT_TRUE(eventually([&] { return is_active(*game) == true; }));

    // The platform host is not reachable from the test, so the same address is given a document
    // here; the window's init script runs in it like in any document of its top frame.
    game->with_native([address](void*, void* view) {
      // The address is passed as the base URI, so the document counts as being at that address and
      // wait_for_page can match it.
      webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><title>game</title>", address.c_str());
    });
    ASSERT_TRUE(wait_for_page(*game, address));
    auto panel = run_js(*game, "return [window.__LX_PANEL_URL, typeof window.__LX_BOOT_LANG];");
    ASSERT_TRUE(panel.ok()) << panel.error();
    EXPECT_EQ(*panel, Json::array({std::string(lumox::settings::panel_address), "undefined"}));

    // No grant covers the label lumox-game: every command is refused.
    for (const char* command : {"lumox_window_ctl", "lumox_open_window", "lumox_update_chunk"}) {
      // One argument object serves the three commands, with the fields each might read. The
      // refusal names the ACL and not an argument, and the "close" op leaves the window open, as
      // the check after the loop shows.
      auto refused = invoke_from_page(*game, command, {{"op", "close"}, {"url", address}, {"data", ""}});
      EXPECT_EQ(refused.ok() ? "<ok>" : refused.error(), std::string("Command ") + command + " not allowed by ACL");
    }
    EXPECT_TRUE(game->alive());

    // An empty title is kept; a page-chosen label is filtered.
    got = invoke_from_page(*main, "lumox_open_window",
                           {{"url", "https://app.lumox.example/app/x"}, {"title", ""}, {"label", "private notes!"}});
    ASSERT_TRUE(got.ok()) << got.error();
    // The space and the exclamation mark are dropped from "private notes!", and the window is
    // registered under what remains.
    auto notes = app.get_window("privatenotes");
    ASSERT_TRUE(notes);
    EXPECT_EQ(window_title(*notes), "");
    // The size asked for; on the 1280 px wide test screen the window manager trims the border off.
    EXPECT_EQ(on_native(*notes, [](GtkWindow* w, WebKitWebView*) {
                // Reads the size GTK was asked for, not the one on screen. The call gave no width
                // or height, so this is the default of 1280x800.
                int width = 0, height = 0;
                gtk_window_get_default_size(w, &width, &height);
                return InnerSize{width, height};
              }),
              (InnerSize{1280, 800}));
  });
  EXPECT_EQ(code, 0);
}

TEST(OpenAppWindow, StartsTheProgramAgainWithTheParsedAddress) {
  int code = run_app(asset_window("main"), [](AppHandle app) {
    auto main = app.get_window("main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_for_page(*main, kAssetPrefix));
    const auto log = record_dir() / "open-app-window.log";
    // record_start opens the log for appending, so lines from an earlier run would break the exact
    // comparison below.
    std::filesystem::remove(log);

    // The new process gets the parsed form, not the page's text: scheme and host in lower case,
    // and "/a/../b/./c" resolved to "/b/c". Port, query and fragment are kept.
    auto got = invoke_from_page(*main, "lumox_open_app_window", {{"url", "HTTPS://APP.Lumox.Example:8443/a/../b/./c?q#f"}});
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, Json());
    // The end marker is the last thing record_start writes, so once it is there the argument lines
    // before it are complete.
    ASSERT_TRUE(eventually([&] { return read_file(log).ends_with("--end--\n"); }));
    EXPECT_EQ(read_file(log), "https://app.lumox.example:8443/b/c?q#f\n--end--\n");

    struct Case {
      const char* url;
      const char* want;
    };
    // The host must match in full, so the parent domain is refused too. These texts carry no
    // command name in front, unlike those of lumox_open_window.
    const Case cases[] = {
        {"http://app.lumox.example/", "foreign host refused"},
        {"https://lumox.example/", "foreign host refused"},
        {"not a url", "bad address"},
    };
    for (const auto& c : cases) {
      auto refused = invoke_from_page(*main, "lumox_open_app_window", {{"url", c.url}});
      EXPECT_EQ(refused.ok() ? "<ok>" : refused.error(), c.want) << c.url;
    }
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
