/*
 * Chooses which menu a window's bar shows and swaps the bar when that choice changes. Setting a
 * window's menu, setting the application's, and opening a new window all end in show_bar; the
 * own_menu_bar flag shuts the application's menu out of a window that was given its own.
 */
#include "webapp/core/menu_bar.h"

#include "gobj/handles.h"
#include "webapp/core/menu_gtk.h"

namespace lx::webapp::core {

namespace {

using StatePtr = std::shared_ptr<WindowHandle::State>;

// Shows `menu` as the window's bar, replacing (and so closing) the one it showed. The web view
// keeps the rest of the window's inner size.
void show_bar(const std::shared_ptr<MenuNode>& menu, const StatePtr& w, const AppHandle& app) {
  if (!w->window || !w->layout) return;
  if (w->menu_bar) gtk_widget_destroy(w->menu_bar);
  GtkWidget* bar = build_menu_bar(menu, w, app);
  w->menu_bar = bar;
  // The bar can also be destroyed along with its window, so the pointer is cleared here to keep
  // show_bar from destroying it twice. The weak pointer keeps the bar from holding the window's
  // state alive.
  g_signal_connect_data(bar, "destroy", G_CALLBACK(+[](GtkWidget* gone, gpointer data) {
                          auto w = static_cast<std::weak_ptr<WindowHandle::State>*>(data)->lock();
                          if (w && w->menu_bar == gone) w->menu_bar = nullptr;
                        }),
                        gobj::new_user_data<std::weak_ptr<WindowHandle::State>>(w),
                        gobj::free_closure_data<std::weak_ptr<WindowHandle::State>>, GConnectFlags(0));
  gtk_box_pack_start(w->layout, bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);
}

}  // namespace

void set_window_menu(const std::shared_ptr<MenuNode>& menu, const NativeWindow& window, const AppHandle& app) {
  window.state->own_menu_bar = true;
  show_bar(menu, window.state, app);
}

void set_app_menu(const std::shared_ptr<MenuNode>& menu, const AppHandle& app) {
  app.impl()->app_menu = menu;
  for (const auto& w : app.windows())
    if (!w.state()->own_menu_bar) show_bar(menu, w.state(), app);
}

void show_app_menu_in(const StatePtr& window) {
  auto& app = window->app;
  if (app->app_menu && !window->own_menu_bar) show_bar(app->app_menu, window, AppHandle(app));
}

}  // namespace lx::webapp::core
