// The GTK side of the window a window or webview command is about. Main thread only.
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "webapp/app_state.h"

namespace lx::webapp::core {

struct NativeWindow {
  std::shared_ptr<WindowHandle::State> state;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

// The window named by the optional `label` argument, or the calling window without one.
Result<NativeWindow> target_window(const Invoke& call);
// The same for a given handle.
Result<NativeWindow> native_of(const WindowHandle& handle);

// Logical (GTK) pixels to physical ones at the window's scale.
int scale_of(GtkWidget* widget);
Json physical_position(double x, double y, int scale);
Json physical_size(double width, double height, int scale);

}  // namespace lx::webapp::core
