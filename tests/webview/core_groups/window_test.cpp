// The window and webview groups through the page road, each answer held against what GTK and
// GDK themselves say about the window at the moment the page reports it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>

#include "harness/core_run.h"
#include "webapp/app_state.h"

namespace webview_test {
namespace {

GtkWindow* gtk_window_of(AppHandle& app, const std::string& label) {
  auto w = app.get_window(label);
  return w ? w->state()->window : nullptr;
}

Json point(double x, double y) { return Json{{"x", std::lround(x)}, {"y", std::lround(y)}}; }
Json extent(double w, double h) { return Json{{"width", std::lround(w)}, {"height", std::lround(h)}}; }

Json monitor(GdkMonitor* m) {
  if (!m) return nullptr;
  int s = gdk_monitor_get_scale_factor(m);
  GdkRectangle g, a;
  gdk_monitor_get_geometry(m, &g);
  gdk_monitor_get_workarea(m, &a);
  const char* model = gdk_monitor_get_model(m);
  return Json{{"name", model ? Json(model) : Json()},
              {"size", extent(g.width * s, g.height * s)},
              {"position", point(g.x * s, g.y * s)},
              {"scaleFactor", double(s)},
              {"workArea", {{"position", point(a.x * s, a.y * s)}, {"size", extent(a.width * s, a.height * s)}}}};
}

// GTK's own view of one query about `window`.
GtkWidget* window_view(GtkWidget* widget) {
  if (WEBKIT_IS_WEB_VIEW(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* l = children; l && !found; l = l->next) found = window_view(GTK_WIDGET(l->data));
  g_list_free(children);
  return found;
}

Json gtk_answer(GtkWindow* window, const std::string& query) {
  GtkWidget* widget = GTK_WIDGET(window);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  GdkDisplay* display = gtk_widget_get_display(widget);
  int s = gtk_widget_get_scale_factor(widget);
  GdkWindowState state = gdk_window_get_state(gdk);
  if (query == "scale_factor") return double(s);
  if (query == "inner_position") {
    int x, y;
    gdk_window_get_origin(gdk, &x, &y);
    return point(x * s, y * s);
  }
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  if (query == "outer_position") return point(frame.x * s, frame.y * s);
  if (query == "outer_size") return extent(frame.width * s, frame.height * s);
  if (query == "inner_size") {
    int w, h;
    gtk_window_get_size(window, &w, &h);
    return extent(w * s, h * s);
  }
  if (query == "is_fullscreen") return bool(state & GDK_WINDOW_STATE_FULLSCREEN);
  if (query == "is_minimized") return bool(state & GDK_WINDOW_STATE_ICONIFIED);
  if (query == "is_maximized") return bool(state & GDK_WINDOW_STATE_MAXIMIZED);
  if (query == "is_always_on_top") return bool(state & GDK_WINDOW_STATE_ABOVE);
  if (query == "is_focused") return bool(gtk_window_is_active(window));
  if (query == "is_decorated") return bool(gtk_window_get_decorated(window));
  if (query == "is_resizable" || query == "is_maximizable") return bool(gtk_window_get_resizable(window));
  if (query == "is_minimizable") return true;
  if (query == "is_closable") return bool(gtk_window_get_deletable(window));
  if (query == "is_visible") return bool(gtk_widget_get_visible(widget));
  if (query == "is_enabled") return bool(gtk_widget_get_sensitive(widget));
  if (query == "title") return gtk_window_get_title(window) ? gtk_window_get_title(window) : "";
  if (query == "current_monitor") return monitor(gdk_display_get_monitor_at_window(display, gdk));
  if (query == "primary_monitor") return monitor(gdk_display_get_primary_monitor(display));
  if (query == "available_monitors") {
    Json all = Json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) all.push_back(monitor(gdk_display_get_monitor(display, i)));
    return all;
  }
  if (query == "cursor_position") {
    double x, y;
    gdk_device_get_position_double(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), nullptr, &x, &y);
    return Json{{"x", x * s}, {"y", y * s}};
  }
  if (query == "theme") {
    gboolean dark = FALSE;
    gchar* name = nullptr;
    g_object_get(gtk_widget_get_settings(widget), "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &name,
                 nullptr);
    std::string n = name ? name : "";
    g_free(name);
    return dark || n.ends_with("-dark") || n.ends_with(":dark") ? "dark" : "light";
  }
  if (query == "webview_size" || query == "webview_position") {
    // The web view is the one WebKitWebView below the window (a menu bar may sit above it).
    GtkWidget* view = window_view(GTK_WIDGET(window));
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(view, widget, 0, 0, &x, &y);
    if (query == "webview_position") return point(x * s, y * s);
    return extent(gtk_widget_get_allocated_width(view) * s, gtk_widget_get_allocated_height(view) * s);
  }
  return "no GTK answer for " + query;
}

const char* kQueries[] = {"scale_factor",   "inner_position",  "outer_position",    "inner_size",
                          "outer_size",     "is_fullscreen",   "is_minimized",      "is_maximized",
                          "is_focused",     "is_decorated",    "is_resizable",      "is_maximizable",
                          "is_minimizable", "is_closable",     "is_visible",        "is_enabled",
                          "title",          "current_monitor", "primary_monitor",   "available_monitors",
                          "cursor_position", "theme",          "is_always_on_top"};

std::string queries_js() {
  std::string list = "[";
  for (const char* q : kQueries) list += std::string("'") + q + "',";
  return list + "]";
}

ExtraWindow second_window() {
  ExtraWindow w;
  w.label = "lumox-battle-1";
  w.title = "Second";
  w.decorations = false;
  w.resizable = false;
  return w;
}

// "<label>|<group>:<query>" reports are checked against GTK; the label "self" is the caller.
void attach_gtk_answer(AppHandle& app, const std::string& name, Json& entry) {
  size_t bar = name.find('|'), colon = name.find(':');
  if (bar == std::string::npos || colon == std::string::npos) return;
  std::string label = name.substr(0, bar), query = name.substr(colon + 1);
  GtkWindow* window = gtk_window_of(app, label == "self" ? "main" : label);
  if (window) entry["gtk"] = gtk_answer(window, query);
}

TEST(CoreWindow, EveryQueryAgreesWithGtkForTheCallerAndByLabel) {
  CoreRun run;
  run.extra.push_back(second_window());
  run.on_report = attach_gtk_answer;
  run.after_setup = [](AppHandle& app) {
    // Somewhere other than the origin, so that the cursor query has something to find.
    GdkDisplay* display = gdk_display_get_default();
    gdk_device_warp(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), gdk_display_get_default_screen(display),
                    123, 234);
    (void)app;
  };
  run.script = "const queries = " + queries_js() + ";" + R"JS(
    // Let the window manager place and focus the windows first.
    await until(async () => (await call('plugin:window|is_focused')).value === true, 4000);
    await sleep(300);
    for (const [who, args] of [['self', {}], ['lumox-battle-1', {label: 'lumox-battle-1'}]]) {
      for (const q of queries) await report(`${who}|window:${q}`, await call('plugin:window|' + q, args));
      for (const q of ['webview_position', 'webview_size'])
        await report(`${who}|webview:${q}`, await call('plugin:webview|' + q, args));
    }
  )JS";
  ASSERT_EQ(run.run(), 0);
  ASSERT_TRUE(run.result("page-error").is_null()) << run.result("page-error").dump();

  for (std::string who : {"self", "lumox-battle-1"}) {
    std::vector<std::string> names;
    for (const char* q : kQueries) names.push_back(who + "|window:" + q);
    names.push_back(who + "|webview:webview_position");
    names.push_back(who + "|webview:webview_size");
    for (const auto& name : names) {
      const Json& entry = run.reports[name];
      ASSERT_TRUE(entry.contains("gtk")) << name << ": " << entry.dump();
      ASSERT_EQ(entry["r"].value("ok", false), true) << name << ": " << entry.dump();
      EXPECT_EQ(entry["r"]["value"], entry["gtk"]) << name;
    }
  }
  // And the answers are the configured ones, not merely self-consistent.
  EXPECT_EQ(run.result("self|window:inner_size")["value"], (Json{{"width", 640}, {"height", 480}}));
  EXPECT_EQ(run.result("self|window:title")["value"], "Core Groups Test");
  EXPECT_EQ(run.result("lumox-battle-1|window:title")["value"], "Second");
  EXPECT_EQ(run.result("self|window:is_decorated")["value"], true);
  EXPECT_EQ(run.result("lumox-battle-1|window:is_decorated")["value"], false);
  EXPECT_EQ(run.result("lumox-battle-1|window:is_resizable")["value"], false);
  EXPECT_EQ(run.result("lumox-battle-1|window:is_maximizable")["value"], false);
  EXPECT_EQ(run.result("self|window:is_focused")["value"], true);
  EXPECT_EQ(run.result("self|window:cursor_position")["value"], (Json{{"x", 123.0}, {"y", 234.0}}));
  EXPECT_EQ(run.result("self|window:available_monitors")["value"].size(), 1u);
  EXPECT_EQ(run.result("self|webview:webview_size")["value"], run.result("self|window:inner_size")["value"]);
}

TEST(CoreWindow, ListsMonitorsTogglesMaximizeAndRejectsClearly) {
  CoreRun run;
  run.extra.push_back(second_window());
  run.on_report = [](AppHandle& app, const std::string& name, Json& entry) {
    if (name.starts_with("maximized-")) entry["gtk"] = gtk_answer(gtk_window_of(app, "main"), "is_maximized");
    if (name == "go-dark")
      g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  };
  run.script = R"JS(
    const r = {};
    r.windows = await call('plugin:window|get_all_windows');
    r.webviews = await call('plugin:webview|get_all_webviews');
    r.inside = await call('plugin:window|monitor_from_point', {x: 10, y: 10});
    r.first = await call('plugin:window|available_monitors');
    r.outside = await call('plugin:window|monitor_from_point', {x: -50000, y: -50000});
    r.no_point = await call('plugin:window|monitor_from_point', {x: 10});
    r.unknown_label = await call('plugin:window|title', {label: 'nope'});
    r.bad_label = await call('plugin:window|title', {label: 5});
    r.bytes = await call('plugin:window|title', new Uint8Array([1, 2]));
    r.close = await call('plugin:window|close');
    r.set_title = await call('plugin:window|set_title', {title: 'x'});
    r.activity = await call('plugin:window|activity_name');
    r.scene = await call('plugin:window|scene_identifier');
    r.devtools = await call('plugin:webview|internal_toggle_devtools');
    r.tray = await call('plugin:tray|new');
    r.light = await call('plugin:window|theme');
    await report('go-dark', {ok: true});
    r.dark = await call('plugin:window|theme');
    for (const [k, v] of Object.entries(r)) await report(k, v);

    await until(async () => (await call('plugin:window|is_focused')).value === true, 4000);
    await report('toggle-1', await call('plugin:window|internal_toggle_maximize'));
    await until(async () => (await call('plugin:window|is_maximized')).value === true);
    await report('maximized-1', await call('plugin:window|is_maximized'));
    await call('plugin:window|internal_toggle_maximize');
    await until(async () => (await call('plugin:window|is_maximized')).value === false);
    await report('maximized-2', await call('plugin:window|is_maximized'));
    // A window that cannot be resized is left as it is.
    await call('plugin:window|internal_toggle_maximize', {label: 'lumox-battle-1'});
    await sleep(300);
    await report('second-maximized', await call('plugin:window|is_maximized', {label: 'lumox-battle-1'}));
  )JS";
  ASSERT_EQ(run.run(), 0);
  ASSERT_TRUE(run.result("page-error").is_null()) << run.result("page-error").dump();

  auto ok = [](Json v) { return Json{{"ok", true}, {"value", std::move(v)}}; };
  auto fail = [](std::string e) { return Json{{"ok", false}, {"error", std::move(e)}}; };
  struct Case {
    const char* name;
    Json want;
  } cases[] = {
      {"windows", ok({"lumox-battle-1", "main"})},
      {"webviews", ok({"lumox-battle-1", "main"})},
      {"inside", ok(run.result("first")["value"][0])},
      {"outside", ok(nullptr)},
      {"no_point", fail("invalid args `y` for command `monitor_from_point`: command monitor_from_point missing required key y")},
      {"unknown_label", fail("no window with label `nope`")},
      {"bad_label", fail("invalid args `label` for command `title`: invalid type: integer `5`, expected a string")},
      {"bytes", fail("invalid args `label` for command `title`: command title expected a value for key label but the IPC "
                     "call used a bytes payload")},
      {"close", fail("Command plugin:window|close not allowed by ACL")},
      {"set_title", fail("Command plugin:window|set_title not allowed by ACL")},
      {"activity", fail("Command activity_name not found")},
      {"scene", fail("Command scene_identifier not found")},
      {"devtools", fail("Command internal_toggle_devtools not found")},
      {"tray", fail("plugin tray not found")},
      {"light", ok("light")},
      {"dark", ok("dark")},
      {"toggle-1", ok(nullptr)},
      {"maximized-1", ok(true)},
      {"maximized-2", ok(false)},
      {"second-maximized", ok(false)},
  };
  for (const auto& c : cases) EXPECT_EQ(run.result(c.name), c.want) << c.name;
  EXPECT_EQ(run.reports["maximized-1"]["gtk"], true);
  EXPECT_EQ(run.reports["maximized-2"]["gtk"], false);
  EXPECT_FALSE(run.result("inside")["value"].is_null());
}

}  // namespace
}  // namespace webview_test
