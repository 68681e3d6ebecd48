// The sign-out watch on a real main window: a sign-out made by another shell is noticed by the
// watch thread, which clears the data and loads the start address again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtk/gtk.h>

#include "../../unit/signin_lib/env_guard.h"
#include "harness/app_run.h"
#include "shared-signin/net/clock.h"
#include "signin/last_seen_signout.h"
#include "signin/signin_setup.h"

namespace webview_test {
namespace {

using namespace std::chrono;

const std::string kStart = "lumox-asset://localhost/wall.html";

struct Scene {
  lx_test::EnvGuard env;
  std::string dir;
  steady_clock::time_point signed_out_at{};
  int64_t marker = 0;

  Scene() {
    // A watch thread of an earlier test in this process ends at its next pass, once it finds
    // its window gone; it must not see this test's marker.
    std::this_thread::sleep_for(milliseconds(1600));
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lx-watch.XXXXXX";
    dir = mkdtemp(pattern.data()) ? pattern : "";
    env.set("LUMOX_SIGNIN_DIR", dir.c_str());
    lumox::last_seen_signout = 0;
  }
  ~Scene() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  // What another shell's sign-out leaves behind.
  void sign_out_elsewhere() {
    marker = lumox::signin::now_ms();
    std::ofstream(dir + "/signed-out-at") << marker << "\n";
    signed_out_at = steady_clock::now();
  }

  Harness harness() {
    Harness h;
    h.commands["sign_out_elsewhere"] = [this](lx::webapp::Invoke& call) {
      sign_out_elsewhere();
      call.resolve(nullptr);
      return true;
    };
    h.setup = [](AppHandle& app) -> lx::Status {
      lx::webapp::WindowConfig c;
      c.label = "main";
      c.url = {lx::webapp::WindowUrl::Kind::Asset, "index.html"};
      c.inner_size = {640, 480};
      auto w = app.build_window(c);
      if (!w) return w.take_error();
      lumox::start_signout_watch(*w, kStart);
      return lx::ok_status();
    };
    return h;
  }
};

const std::vector<std::string> kCommands = {"report", "done", "sign_out_elsewhere"};

Pages pages(const std::string& index_script) {
  return {{"/index.html", page(index_script)},
          {"/wall.html", page("await report('wall', location.href); await done();")}};
}

TEST(SignoutWatch, LoadsTheStartAddressSoonAfterASignOutElsewhere) {
  Scene scene;
  Harness h = scene.harness();
  steady_clock::time_point arrived{};
  h.commands["arrived"] = [&](lx::webapp::Invoke& call) {
    arrived = steady_clock::now();
    call.resolve(nullptr);
    return true;
  };
  auto context = make_context(
      {{"/index.html", page("await report('index', true); await invoke('sign_out_elsewhere');")},
       {"/wall.html", page("await invoke('arrived'); await report('wall', location.href); await done();")}},
      local_grants({"report", "done", "sign_out_elsewhere", "arrived"}));
  ASSERT_EQ(h.run(std::move(context)), 0) << "the start address was not loaded again";
  EXPECT_EQ(h.reports["wall"], kStart);
  EXPECT_EQ(lumox::last_seen_signout.load(), scene.marker);
  // One pass of the watch after the marker, plus the load.
  EXPECT_LT(arrived - scene.signed_out_at, milliseconds(3500));
}

TEST(SignoutWatch, GainingFocusActsAtOnce) {
  Scene scene;
  Harness h = scene.harness();
  int64_t seen_right_after_focus = -1;
  // Long before the watch thread's first pass (1.5 s after start), the main window gains focus.
  h.commands["sign_out_then_focus"] = [&](lx::webapp::Invoke& call) {
    scene.sign_out_elsewhere();
    call.window.with_native([&](void* gtk_window, void*) {
      GtkWidget* widget = GTK_WIDGET(gtk_window);
      GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
      focus->focus_change.in = TRUE;
      focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
      gtk_widget_event(widget, focus);
      gdk_event_free(focus);
      // The focus listener checks on the spot, on this thread.
      seen_right_after_focus = lumox::last_seen_signout.load();
    });
    call.resolve(nullptr);
    return true;
  };
  auto context = make_context(
      {{"/index.html", page("await invoke('sign_out_then_focus');")},
       {"/wall.html", page("await report('wall', location.href); await done();")}},
      local_grants({"report", "done", "sign_out_then_focus"}));
  ASSERT_EQ(h.run(std::move(context)), 0) << "the start address was not loaded again";
  EXPECT_EQ(seen_right_after_focus, scene.marker) << "the focus listener did not act at once";
  EXPECT_EQ(h.reports["wall"], kStart);
}

TEST(SignoutWatch, AMarkerAlreadySeenChangesNothing) {
  Scene scene;
  Harness h = scene.harness();
  // As after this shell's own forget-here: the marker it wrote is already the last seen.
  h.commands["sign_out_here"] = [&](lx::webapp::Invoke& call) {
    scene.sign_out_elsewhere();
    lumox::last_seen_signout = scene.marker;
    call.resolve(nullptr);
    return true;
  };
  auto context = make_context(
      {{"/index.html", page("await invoke('sign_out_here');"
                            "await new Promise(r => setTimeout(r, 3200));"
                            "await report('stayed', location.href); await done();")},
       {"/wall.html", page("await report('wall', true); await done();")}},
      local_grants({"report", "done", "sign_out_here"}));
  ASSERT_EQ(h.run(std::move(context)), 0);
  EXPECT_FALSE(h.reports.count("wall"));
  EXPECT_EQ(h.reports["stayed"], "lumox-asset://localhost/index.html");
}

TEST(SignoutWatch, NothingWatchesWithTheSwitchOff) {
  Scene scene;
  scene.env.set("LUMOX_SHARED_SIGNIN", "0");
  Harness h = scene.harness();
  auto context = make_context(pages("await invoke('sign_out_elsewhere');"
                                    "await new Promise(r => setTimeout(r, 3200));"
                                    "await report('stayed', location.href); await done();"),
                              local_grants(kCommands));
  ASSERT_EQ(h.run(std::move(context)), 0);
  EXPECT_FALSE(h.reports.count("wall"));
  EXPECT_EQ(h.reports["stayed"], "lumox-asset://localhost/index.html");
  EXPECT_EQ(lumox::last_seen_signout.load(), 0);
}

}  // namespace
}  // namespace webview_test
