#include "webapp/page_keys.h"

#include <webkit2/webkit2.h>

namespace {

struct LxPageKeysWindow {
  GtkWindow parent;
};
struct LxPageKeysWindowClass {
  GtkWindowClass parent_class;
};

G_DEFINE_TYPE(LxPageKeysWindow, lx_page_keys_window, GTK_TYPE_WINDOW)

// GTK's window runs its accelerators before the focus widget, so a menu item's K or Delete ate
// the key a text field was typed with. Here the focused web view goes first. It takes every key
// and hands the page's verdict back later: a key the page did not take (nothing editable took
// it, no preventDefault) comes through the window once more, and on that pass the view lets it
// go on, to the accelerators and the window's key bindings.
gboolean lx_page_keys_window_key_press(GtkWidget* widget, GdkEventKey* event) {
  GtkWindow* window = GTK_WINDOW(widget);
  GtkWidget* focus = gtk_window_get_focus(window);
  if (!focus || !WEBKIT_IS_WEB_VIEW(focus))
    return GTK_WIDGET_CLASS(lx_page_keys_window_parent_class)->key_press_event(widget, event);
  if (gtk_window_propagate_key_event(window, event)) return GDK_EVENT_STOP;
  if (gtk_window_activate_key(window, event)) return GDK_EVENT_STOP;
  // What GtkWindow's own handler would do last; it would also hand the key to the view again,
  // which would send it to the page a second time.
  return gtk_bindings_activate_event(G_OBJECT(window), event);
}

void lx_page_keys_window_class_init(LxPageKeysWindowClass* klass) {
  GTK_WIDGET_CLASS(klass)->key_press_event = lx_page_keys_window_key_press;
}

void lx_page_keys_window_init(LxPageKeysWindow*) {}

}  // namespace

namespace lx::webapp::detail {

GtkWindow* new_page_keys_window() {
  return GTK_WINDOW(g_object_new(lx_page_keys_window_get_type(), "type", GTK_WINDOW_TOPLEVEL, nullptr));
}

}  // namespace lx::webapp::detail
