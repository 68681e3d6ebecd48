// Reading the GTK widgets that show the pages' menus: popups attached to a window, menu bars,
// their items as GTK shows them. Main thread only.
#pragma once
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "harness/core_run.h"
#include "webapp/app_state.h"

namespace webview_test {

inline GtkWindow* gtk_window_of(AppHandle& app, const std::string& label) {
  auto w = app.get_window(label);
  return w ? w->state()->window : nullptr;
}

// The latest popup menu shown over the window.
inline GtkWidget* our_popup(AppHandle& app, const std::string& label = "main") {
  GtkWindow* window = gtk_window_of(app, label);
  if (!window) return nullptr;
  GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(window));
  return menus ? GTK_WIDGET(g_list_last(menus)->data) : nullptr;
}

// The first widget of type `type` below `widget` (depth first), `widget` itself included.
inline GtkWidget* find_widget(GtkWidget* widget, GType type) {
  if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* l = children; l && !found; l = l->next) found = find_widget(GTK_WIDGET(l->data), type);
  g_list_free(children);
  return found;
}

inline GtkWidget* find_label(GtkWidget* widget) { return find_widget(widget, GTK_TYPE_LABEL); }

// The window's menu bar, if it shows one.
inline GtkWidget* menu_bar_of(AppHandle& app, const std::string& label) {
  GtkWindow* window = gtk_window_of(app, label);
  return window ? find_widget(GTK_WIDGET(window), GTK_TYPE_MENU_BAR) : nullptr;
}

// A menu's or menu bar's items as GTK shows them: [text, sensitive, accelerator shown, checked?].
inline Json describe_items(GtkWidget* menu) {
  Json out = Json::array();
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* l = children; l; l = l->next) {
    GtkWidget* item = GTK_WIDGET(l->data);
    if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
      out.push_back("---");
      continue;
    }
    GtkWidget* label = find_label(item);
    Json row{{"text", label ? gtk_label_get_text(GTK_LABEL(label)) : ""},
             {"sensitive", bool(gtk_widget_get_sensitive(item))},
             {"submenu", gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) != nullptr}};
    if (label && GTK_IS_ACCEL_LABEL(label)) {
      guint key = 0;
      GdkModifierType mods;
      gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &mods);
      gchar* name = key ? gtk_accelerator_name(key, mods) : nullptr;
      row["accel"] = name ? name : "";
      g_free(name);
    }
    if (GTK_IS_CHECK_MENU_ITEM(item)) row["checked"] = bool(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)));
    out.push_back(row);
  }
  g_list_free(children);
  return out;
}

inline GtkWidget* item_with_text(GtkWidget* menu, const std::string& text) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  GtkWidget* found = nullptr;
  for (GList* l = children; l && !found; l = l->next) {
    GtkWidget* label = find_label(GTK_WIDGET(l->data));
    if (label && text == gtk_label_get_text(GTK_LABEL(label))) found = GTK_WIDGET(l->data);
  }
  g_list_free(children);
  return found;
}

// Activates the item, as a click would, from the main loop a moment later.
inline void activate_later(GtkWidget* item) {
  g_idle_add(
      [](gpointer data) {
        gtk_menu_item_activate(GTK_MENU_ITEM(data));
        g_object_unref(data);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(item));
}

// Presses and releases the key in the window a moment later, as the keyboard would: through
// GTK's event dispatch, with the key's hardware code.
inline void press_key_later(GtkWindow* window, guint keyval, GdkModifierType mods) {
  struct Press {
    GtkWindow* window;
    guint keyval;
    GdkModifierType mods;
  };
  g_object_ref(window);
  g_idle_add(
      [](gpointer data) {
        std::unique_ptr<Press> p(static_cast<Press*>(data));
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(p->window));
        if (gdk) {
          GdkDisplay* display = gdk_window_get_display(gdk);
          GdkKeymapKey* keys = nullptr;
          gint n = 0;
          gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), p->keyval, &keys, &n);
          for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
            GdkEvent* e = gdk_event_new(type);
            e->key.window = GDK_WINDOW(g_object_ref(gdk));
            e->key.send_event = TRUE;
            e->key.time = GDK_CURRENT_TIME;
            e->key.keyval = (p->mods & GDK_SHIFT_MASK) ? gdk_keyval_to_upper(p->keyval) : p->keyval;
            e->key.state = p->mods;
            e->key.hardware_keycode = n ? guint16(keys[0].keycode) : 0;
            e->key.group = n ? guint8(keys[0].group) : 0;
            gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
            gtk_main_do_event(e);
            gdk_event_free(e);
          }
          g_free(keys);
        }
        g_object_unref(p->window);
        return G_SOURCE_REMOVE;
      },
      std::make_unique<Press>(Press{window, keyval, mods}).release());
}

// Where a widget lies in its window, and its size: {x, y, width, height}.
inline Json allocation_in_window(GtkWidget* widget) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &x, &y);
  return Json{{"x", x}, {"y", y}, {"width", gtk_widget_get_allocated_width(widget)},
              {"height", gtk_widget_get_allocated_height(widget)}};
}

}  // namespace webview_test
