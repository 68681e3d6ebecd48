#include <cctype>
#include <cmath>

#include "webapp/core/command_table.h"
#include "webapp/core/groups.h"
#include "webapp/core/monitors.h"
#include "webapp/core/native_window.h"

namespace lx::webapp::core {

namespace {

// The answer of one query about the target window.
template <class Query>
Reply on_window(Invoke& call, Query query) {
  auto w = target_window(call);
  if (!w) return w.take_error();
  return Json(query(*w));
}

GdkWindowState gdk_state(const NativeWindow& w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
  return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

bool has_state(const NativeWindow& w, GdkWindowState flag) { return (gdk_state(w) & flag) != 0; }

int scale(const NativeWindow& w) { return scale_of(GTK_WIDGET(w.window)); }

// The client area's top-left corner on the screen. Before the window is mapped GDK has no
// window yet, and the position GTK will ask for is the best answer there is.
Json inner_position(const NativeWindow& w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
  int x = 0, y = 0;
  if (gdk) gdk_window_get_origin(gdk, &x, &y);
  else gtk_window_get_position(w.window, &x, &y);
  return physical_position(x, y, scale(w));
}

// The frame the window manager draws around the client area, where there is one.
GdkRectangle frame(const NativeWindow& w) {
  GdkRectangle r{0, 0, 0, 0};
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (gdk) {
    gdk_window_get_frame_extents(gdk, &r);
  } else {
    gtk_window_get_position(w.window, &r.x, &r.y);
    gtk_window_get_size(w.window, &r.width, &r.height);
  }
  return r;
}

Json outer_position(const NativeWindow& w) {
  GdkRectangle r = frame(w);
  return physical_position(r.x, r.y, scale(w));
}

Json outer_size(const NativeWindow& w) {
  GdkRectangle r = frame(w);
  return physical_size(r.width, r.height, scale(w));
}

Json inner_size(const NativeWindow& w) {
  int width = 0, height = 0;
  gtk_window_get_size(w.window, &width, &height);
  return physical_size(width, height, scale(w));
}

bool ends_with_dark(std::string name) {
  for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name.ends_with("-dark") || name.ends_with(":dark");
}

// GTK's settings, as the window's own theme follows them.
std::string theme(const NativeWindow& w) {
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(w.window));
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  gobj::GCharPtr owned(name);
  return prefer_dark || (name && ends_with_dark(name)) ? "dark" : "light";
}

GdkDisplay* display_of(const NativeWindow& w) { return gtk_widget_get_display(GTK_WIDGET(w.window)); }

Json current_monitor(const NativeWindow& w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (!gdk) return nullptr;
  return monitor_json(gdk_display_get_monitor_at_window(display_of(w), gdk));
}

Json primary_monitor(const NativeWindow& w) {
  GdkDisplay* display = display_of(w);
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  return monitor_json(primary);
}

Json cursor_position(const NativeWindow& w) {
  GdkSeat* seat = gdk_display_get_default_seat(display_of(w));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  double x = 0, y = 0;
  if (pointer) gdk_device_get_position_double(pointer, nullptr, &x, &y);
  int s = scale(w);
  return Json{{"x", x * s}, {"y", y * s}};
}

Reply get_all_windows(Invoke& call) {
  Json labels = Json::array();
  for (const auto& w : call.app().windows())
    if (w.alive()) labels.push_back(w.label());
  return labels;
}

Reply monitor_from_point(Invoke& call) {
  auto w = target_window(call);
  if (!w) return w.take_error();
  auto x = need_f64(call, "x");
  if (!x) return x.take_error();
  auto y = need_f64(call, "y");
  if (!y) return y.take_error();
  return monitor_at_physical_point(display_of(*w), *x, *y);
}

// GTK windows always offer to be minimized; there is no switch to turn it off.
bool minimizable(const NativeWindow&) { return true; }

// GTK has no maximizable switch of its own: a window that cannot be resized cannot be maximized.
bool maximizable(const NativeWindow& w) { return gtk_window_get_resizable(w.window); }

Reply internal_toggle_maximize(Invoke& call) {
  auto w = target_window(call);
  if (!w) return w.take_error();
  if (maximizable(*w)) {
    if (has_state(*w, GDK_WINDOW_STATE_MAXIMIZED)) gtk_window_unmaximize(w->window);
    else gtk_window_maximize(w->window);
  }
  return Json(nullptr);
}

#define LX_QUERY(body) +[](Invoke& call) -> Reply { return on_window(call, [](const NativeWindow& w) { return body; }); }

// Every command takes `label: string, optional` (the window it asks about; the calling window
// without it). Sizes and positions are physical pixels: {x, y} and {width, height}.
// activity_name and scene_identifier are not served: they have no meaning here.
constexpr CommandRow kRows[] = {
    {"get_all_windows", "none -> string[] (labels, in creation order)", get_all_windows},
    {"scale_factor", "label? -> number", LX_QUERY(double(scale(w)))},
    {"inner_position", "label? -> {x, y} (client area on the screen)", LX_QUERY(inner_position(w))},
    {"outer_position", "label? -> {x, y} (window frame on the screen)", LX_QUERY(outer_position(w))},
    {"inner_size", "label? -> {width, height} (client area)", LX_QUERY(inner_size(w))},
    {"outer_size", "label? -> {width, height} (with the frame)", LX_QUERY(outer_size(w))},
    {"is_fullscreen", "label? -> boolean", LX_QUERY(has_state(w, GDK_WINDOW_STATE_FULLSCREEN))},
    {"is_minimized", "label? -> boolean", LX_QUERY(has_state(w, GDK_WINDOW_STATE_ICONIFIED))},
    {"is_maximized", "label? -> boolean", LX_QUERY(has_state(w, GDK_WINDOW_STATE_MAXIMIZED))},
    {"is_focused", "label? -> boolean (holds the keyboard focus)", LX_QUERY(bool(gtk_window_is_active(w.window)))},
    {"is_decorated", "label? -> boolean", LX_QUERY(bool(gtk_window_get_decorated(w.window)))},
    {"is_resizable", "label? -> boolean", LX_QUERY(bool(gtk_window_get_resizable(w.window)))},
    {"is_maximizable", "label? -> boolean (resizable)", LX_QUERY(maximizable(w))},
    {"is_minimizable", "label? -> boolean (true)", LX_QUERY(minimizable(w))},
    {"is_closable", "label? -> boolean", LX_QUERY(bool(gtk_window_get_deletable(w.window)))},
    {"is_visible", "label? -> boolean", LX_QUERY(bool(gtk_widget_get_visible(GTK_WIDGET(w.window))))},
    {"is_enabled", "label? -> boolean (takes input)", LX_QUERY(bool(gtk_widget_get_sensitive(GTK_WIDGET(w.window))))},
    {"title", "label? -> string",
     LX_QUERY(std::string(gtk_window_get_title(w.window) ? gtk_window_get_title(w.window) : ""))},
    {"current_monitor", "label? -> monitor or null", LX_QUERY(current_monitor(w))},
    {"primary_monitor", "label? -> monitor or null", LX_QUERY(primary_monitor(w))},
    {"monitor_from_point", "label?; x: number; y: number (physical) -> monitor or null", monitor_from_point},
    {"available_monitors", "label? -> monitor[]", LX_QUERY(all_monitors_json(display_of(w)))},
    {"cursor_position", "label? -> {x, y} (physical, on the screen)", LX_QUERY(cursor_position(w))},
    {"theme", "label? -> \"light\" or \"dark\"", LX_QUERY(theme(w))},
    {"is_always_on_top", "label? -> boolean", LX_QUERY(has_state(w, GDK_WINDOW_STATE_ABOVE))},
    not_served("activity_name"),
    not_served("scene_identifier"),
    {"internal_toggle_maximize", "label? -> null (maximizes or restores a resizable window)",
     internal_toggle_maximize},
};

#undef LX_QUERY

// Pages may query their windows and toggle maximize; every other change to a window is the
// shell's own commands' business.
constexpr std::string_view kNotAdmitted[] = {
    "center", "close", "create", "destroy", "hide", "maximize", "minimize", "request_user_attention",
    "set_always_on_bottom", "set_always_on_top", "set_background_color", "set_badge_count",
    "set_badge_label", "set_closable", "set_content_protected", "set_cursor_grab", "set_cursor_icon",
    "set_cursor_position", "set_cursor_visible", "set_decorations", "set_effects", "set_enabled",
    "set_focus", "set_focusable", "set_fullscreen", "set_icon", "set_ignore_cursor_events",
    "set_max_size", "set_maximizable", "set_min_size", "set_minimizable", "set_overlay_icon",
    "set_position", "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen",
    "set_size", "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
    "set_title_bar_style", "set_visible_on_all_workspaces", "show", "start_dragging",
    "start_resize_dragging", "toggle_maximize", "unmaximize", "unminimize",
};

}  // namespace

// The window group's commands, one row each. A monitor is
// {name, size, position, scaleFactor, workArea: {position, size}} in physical pixels.
GroupTable window_table() { return {"window", kRows, kNotAdmitted}; }

}  // namespace lx::webapp::core
