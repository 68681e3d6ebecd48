// Monitors as GDK sees them, in the shape pages get: physical pixels and the monitor's scale.
#pragma once
#include <gtk/gtk.h>

#include "webapp/app.h"

namespace lx::webapp::core {

// {name, size: {width, height}, position: {x, y}, scaleFactor, workArea: {position, size}};
// null for no monitor. name is the model GDK reports, or null when it reports none.
Json monitor_json(GdkMonitor* monitor);
Json all_monitors_json(GdkDisplay* display);
// The monitor whose physical area holds the physical point, or null.
Json monitor_at_physical_point(GdkDisplay* display, double x, double y);

}  // namespace lx::webapp::core
