/*
 * Describes GDK monitors as JSON for pages, each scaled by its own factor. The point lookup
 * repeats the scaling of area_json, so the two must change together for a reported position to
 * find its own monitor.
 */
#include "webapp/core/monitors.h"

#include "webapp/core/native_window.h"

namespace lx::webapp::core {

namespace {

Json area_json(const GdkRectangle& r, int scale) {
  return Json{{"position", physical_position(r.x, r.y, scale)}, {"size", physical_size(r.width, r.height, scale)}};
}

}  // namespace

Json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  // Keeps the factor at 1 or more, since a factor of 0 would turn every size into 0.
  int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  GdkRectangle geometry, work;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  Json out = area_json(geometry, scale);
  return Json{{"name", model ? Json(model) : Json(nullptr)},
              {"size", out["size"]},
              {"position", out["position"]},
              {"scaleFactor", double(scale)},
              {"workArea", area_json(work, scale)}};
}

Json all_monitors_json(GdkDisplay* display) {
  Json out = Json::array();
  int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) out.push_back(monitor_json(gdk_display_get_monitor(display, i)));
  return out;
}

Json monitor_at_physical_point(GdkDisplay* display, double x, double y) {
  int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
    GdkRectangle g;
    gdk_monitor_get_geometry(monitor, &g);
    double left = double(g.x) * scale, top = double(g.y) * scale;
    // Left and top edges belong to the monitor, right and bottom ones do not. At x 1920, width
    // 1920 and scale 2 it holds 3840 up to but not including 7680.
    if (x >= left && y >= top && x < left + double(g.width) * scale && y < top + double(g.height) * scale)
      return monitor_json(monitor);
  }
  return nullptr;
}

}  // namespace lx::webapp::core
