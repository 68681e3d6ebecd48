#include "webapp/core/menu_gtk.h"

#include <algorithm>

#include "gobj/handles.h"

namespace lx::webapp::core {

// Where a menu is shown (a popup or a menu bar): the app whose bus gets the menu events, the
// window the predefined items act on, and the keys of its items' accelerators, bound while the
// menu is shown.
struct ShownMenu {
  AppHandle app;
  std::weak_ptr<WindowHandle::State> window;
  gobj::GObjectPtr<GtkAccelGroup> keys{gtk_accel_group_new()};
};

// One widget showing one node. Unlinked from the node when the widget is destroyed, freed when
// GTK drops the widget's signal handlers.
struct MenuBinding {
  std::shared_ptr<MenuNode> node;
  std::shared_ptr<ShownMenu> context;
  GtkWidget* widget = nullptr;  // a GtkMenu or GtkMenuBar for the root, a GtkMenuItem otherwise
  GtkWidget* label = nullptr;   // GtkAccelLabel
  GtkWidget* image = nullptr;   // GtkImage (Icon items)
  // The accelerator bound in context->keys now (0: none).
  guint bound_key = 0;
  GdkModifierType bound_mods = GdkModifierType(0);

  void unlink() {
    if (!node) return;
    std::erase(node->live, this);
    node.reset();
  }
  ~MenuBinding() { unlink(); }
};

namespace {

constexpr const char* kPopupMark = "lx-core-menu-popup";

// Set while the model pushes a value into a widget: GTK reports a changed check item as
// activated, and that must not look like the user's click.
bool g_pushing = false;

struct Pushing {
  bool was = g_pushing;
  Pushing() { g_pushing = true; }
  ~Pushing() { g_pushing = was; }
};

gobj::GObjectPtr<GdkPixbuf> menu_icon(const ImageResource& image) {
  gobj::GObjectPtr<GdkPixbuf> full(
      gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, int(image.width), int(image.height)));
  if (!full) return nullptr;
  guint8* pixels = gdk_pixbuf_get_pixels(full.get());
  size_t stride = size_t(gdk_pixbuf_get_rowstride(full.get())), row = size_t(image.width) * 4;
  for (uint32_t y = 0; y < image.height; ++y)
    std::copy_n(image.rgba.data() + y * row, row, pixels + y * stride);
  int size = 16;
  gtk_icon_size_lookup(GTK_ICON_SIZE_MENU, &size, nullptr);
  if (int(image.width) <= size && int(image.height) <= size) return full;
  return gobj::GObjectPtr<GdkPixbuf>(gdk_pixbuf_scale_simple(full.get(), size, size, GDK_INTERP_BILINEAR));
}

// The accelerator shown beside an item is also a key of the window that shows the menu: it
// activates the item as a click does (GTK skips disabled items and hidden menus).
void bind_keys(MenuBinding& b, guint key, GdkModifierType mods) {
  if (!GTK_IS_MENU_ITEM(b.widget) || (key == b.bound_key && mods == b.bound_mods)) return;
  GtkAccelGroup* keys = b.context->keys.get();
  if (b.bound_key) gtk_widget_remove_accelerator(b.widget, keys, b.bound_key, b.bound_mods);
  b.bound_key = 0, b.bound_mods = GdkModifierType(0);
  if (!key || !gtk_accelerator_valid(key, mods)) return;
  gtk_widget_add_accelerator(b.widget, "activate", keys, key, mods, GtkAccelFlags(0));
  b.bound_key = key, b.bound_mods = mods;
}

void push_model(MenuBinding& b) {
  const MenuNode& n = *b.node;
  Pushing pushing;
  if (GTK_IS_MENU_ITEM(b.widget)) gtk_widget_set_sensitive(b.widget, n.enabled);
  if (b.label) {
    gtk_label_set_text(GTK_LABEL(b.label), n.text.c_str());
    guint key = 0;
    GdkModifierType mods = GdkModifierType(0);
    if (n.menu_kind == MenuKind::Predefined) {
      const auto& info = predefined_info(n.predefined);
      if (!info.accelerator.empty())
        if (auto a = parse_accelerator(info.accelerator)) key = a->key, mods = a->mods;
    } else if (n.accelerator) {
      key = n.accelerator->key, mods = n.accelerator->mods;
    }
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(b.label), key, mods);
    bind_keys(b, key, mods);
  }
  if (GTK_IS_CHECK_MENU_ITEM(b.widget) && n.menu_kind == MenuKind::Check)
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(b.widget), n.checked);
  if (b.image) {
    auto icon = n.icon ? menu_icon(*n.icon) : nullptr;
    if (icon) gtk_image_set_from_pixbuf(GTK_IMAGE(b.image), icon.get());
    else gtk_image_clear(GTK_IMAGE(b.image));
    gtk_widget_set_visible(b.image, icon != nullptr);
  }
}

void on_widget_destroy(GtkWidget*, gpointer data) { static_cast<MenuBinding*>(data)->unlink(); }

MenuBinding* bind_widget(GtkWidget* widget, const std::shared_ptr<MenuNode>& node, const std::shared_ptr<ShownMenu>& ctx) {
  auto* b = static_cast<MenuBinding*>(gobj::new_user_data<MenuBinding>(node, ctx, widget));
  node->live.push_back(b);
  g_signal_connect_data(widget, "destroy", G_CALLBACK(on_widget_destroy), b, gobj::free_closure_data<MenuBinding>,
                        GConnectFlags(0));
  return b;
}

void run_predefined(Predefined which, const ShownMenu& ctx) {
  auto w = ctx.window.lock();
  if (which == Predefined::Quit) {
    (void)ctx.app.exit(0);
    return;
  }
  if (!w || !w->window) return;
  auto edit = [&](const char* command) {
    if (w->view) webkit_web_view_execute_editing_command(w->view, command);
  };
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->window));
  GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
  switch (which) {
    case Predefined::Copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
    case Predefined::Cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
    case Predefined::Paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
    case Predefined::SelectAll: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    case Predefined::Undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
    case Predefined::Redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
    case Predefined::Minimize: gtk_window_iconify(w->window); break;
    case Predefined::Maximize:
      if (state & GDK_WINDOW_STATE_MAXIMIZED) gtk_window_unmaximize(w->window);
      else gtk_window_maximize(w->window);
      break;
    case Predefined::Fullscreen:
      if (state & GDK_WINDOW_STATE_FULLSCREEN) gtk_window_unfullscreen(w->window);
      else gtk_window_fullscreen(w->window);
      break;
    case Predefined::CloseWindow: gtk_window_close(w->window); break;
    case Predefined::Separator:
    case Predefined::Quit: break;
  }
}

void on_item_activate(GtkMenuItem* item, gpointer data) {
  if (g_pushing) return;
  auto* b = static_cast<MenuBinding*>(data);
  if (!b->node) return;
  auto node = b->node;  // the handlers below may rebuild the widgets
  auto context = b->context;
  if (node->menu_kind == MenuKind::Predefined) {
    run_predefined(node->predefined, *context);
    return;
  }
  if (node->menu_kind == MenuKind::Check) {
    node->checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
    refresh_live(*node);  // other widgets of the same item
  }
  // The configured menu event, with the item's id (a string) as the payload.
  (void)context->app.emit(context->app.context().configuration.names.menu_event, Json(node->id));
}

GtkWidget* build_menu(const std::shared_ptr<MenuNode>& node, const std::shared_ptr<ShownMenu>& ctx);

GtkWidget* build_item(const std::shared_ptr<MenuNode>& node, const std::shared_ptr<ShownMenu>& ctx) {
  if (node->menu_kind == MenuKind::Predefined && node->predefined == Predefined::Separator) {
    GtkWidget* separator = gtk_separator_menu_item_new();
    bind_widget(separator, node, ctx);
    gtk_widget_show(separator);
    return separator;
  }
  GtkWidget* item = node->menu_kind == MenuKind::Check ? gtk_check_menu_item_new() : gtk_menu_item_new();
  MenuBinding* b = bind_widget(item, node, ctx);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  if (node->menu_kind == MenuKind::Icon) {
    b->image = gtk_image_new();
    gtk_box_pack_start(GTK_BOX(box), b->image, FALSE, FALSE, 0);
  }
  b->label = gtk_accel_label_new("");
  gtk_label_set_xalign(GTK_LABEL(b->label), 0);
  gtk_box_pack_start(GTK_BOX(box), b->label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(item), box);
  gtk_widget_show_all(item);
  if (node->menu_kind == MenuKind::Submenu) gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), build_menu(node, ctx));
  else g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), b);
  push_model(*b);
  return item;
}

void fill_menu(GtkWidget* menu, const MenuNode& node, const std::shared_ptr<ShownMenu>& ctx) {
  for (const auto& child : node.children) gtk_menu_shell_append(GTK_MENU_SHELL(menu), build_item(child, ctx));
}

// The item list of a Submenu item, or of a popup's root.
GtkWidget* build_menu(const std::shared_ptr<MenuNode>& node, const std::shared_ptr<ShownMenu>& ctx) {
  GtkWidget* menu = gtk_menu_new();
  fill_menu(menu, *node, ctx);
  return menu;
}

gboolean destroy_later(gpointer menu) {
  gtk_widget_destroy(GTK_WIDGET(menu));
  g_object_unref(menu);
  return G_SOURCE_REMOVE;
}

// GTK deactivates a menu before it activates the chosen item, so the widgets go a moment later.
void on_popup_deactivate(GtkMenuShell* menu, gpointer) { g_idle_add(destroy_later, g_object_ref(menu)); }

void close_earlier_popups(GtkWidget* window) {
  std::vector<GtkWidget*> ours;
  for (GList* l = gtk_menu_get_for_attach_widget(window); l; l = l->next)
    if (g_object_get_data(G_OBJECT(l->data), kPopupMark)) ours.push_back(GTK_WIDGET(l->data));
  for (GtkWidget* menu : ours) gtk_widget_destroy(menu);
}

GtkWidget* menu_widget_of(const MenuBinding& b) {
  if (GTK_IS_MENU(b.widget) || GTK_IS_MENU_BAR(b.widget)) return b.widget;
  return GTK_IS_MENU_ITEM(b.widget) ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(b.widget)) : nullptr;
}

}  // namespace

void refresh_live(MenuNode& node) {
  auto live = node.live;  // pushing may not change the list, but stay safe
  for (auto* b : live) push_model(*b);
}

// A shown menu changes by the items that changed: its other items keep their widgets.
void live_items_inserted(MenuNode& node, size_t at, size_t count) {
  auto live = node.live;
  for (auto* b : live) {
    GtkWidget* menu = menu_widget_of(*b);
    if (!menu || !b->node) continue;
    for (size_t i = at; i < at + count; ++i)
      gtk_menu_shell_insert(GTK_MENU_SHELL(menu), build_item(node.children[i], b->context), int(i));
  }
}

void live_item_removed(MenuNode& node, size_t at) {
  auto live = node.live;
  for (auto* b : live) {
    GtkWidget* menu = menu_widget_of(*b);
    if (!menu || !b->node) continue;
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    if (GList* gone = g_list_nth(items, guint(at))) gtk_widget_destroy(GTK_WIDGET(gone->data));
    g_list_free(items);
  }
}

Status popup_menu(const std::shared_ptr<MenuNode>& node, const NativeWindow& w, const AppHandle& app,
                  std::optional<std::pair<double, double>> at) {
  GtkWidget* window = GTK_WIDGET(w.window);
  GdkWindow* gdk = gtk_widget_get_window(window);
  if (!gdk || !gtk_widget_get_mapped(window)) return Error{"the window `" + w.state->label + "` is not shown"};
  close_earlier_popups(window);

  auto ctx = std::make_shared<ShownMenu>(app, w.state);
  GtkWidget* menu = build_menu(node, ctx);
  bind_widget(menu, node, ctx);
  // While a popup is up it has the keyboard: its keys are bound in its own toplevel.
  if (GtkWidget* toplevel = gtk_widget_get_toplevel(menu); GTK_IS_WINDOW(toplevel))
    gtk_window_add_accel_group(GTK_WINDOW(toplevel), ctx->keys.get());
  g_object_set_data(G_OBJECT(menu), kPopupMark, GINT_TO_POINTER(1));
  gtk_menu_attach_to_widget(GTK_MENU(menu), window, nullptr);
  // The menu is not a child of the window: it must not outlive it.
  g_signal_connect_object(window, "destroy", G_CALLBACK(gtk_widget_destroy), menu, G_CONNECT_SWAPPED);
  g_signal_connect(menu, "deactivate", G_CALLBACK(on_popup_deactivate), nullptr);

  // A page call is no input event, but GTK wants one to know which pointer the menu grabs.
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(window)));
  std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> trigger(gdk_event_new(GDK_BUTTON_PRESS), gdk_event_free);
  trigger->button.window = GDK_WINDOW(g_object_ref(gdk));
  trigger->button.send_event = TRUE;
  trigger->button.time = GDK_CURRENT_TIME;
  if (pointer) {
    gdk_event_set_device(trigger.get(), pointer);
    gdk_window_get_device_position_double(gdk, pointer, &trigger->button.x, &trigger->button.y, nullptr);
  }
  if (at) {
    // The page gives a point of its own view, which sits below the menu bar when one is shown.
    int x = int(at->first), y = int(at->second);
    if (w.view) gtk_widget_translate_coordinates(GTK_WIDGET(w.view), window, x, y, &x, &y);
    GdkRectangle rect{x, y, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), gdk, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger.get());
  } else {
    gtk_menu_popup_at_pointer(GTK_MENU(menu), trigger.get());
  }
  return ok_status();
}

GtkWidget* build_menu_bar(const std::shared_ptr<MenuNode>& node, const std::shared_ptr<WindowHandle::State>& window,
                          const AppHandle& app) {
  auto ctx = std::make_shared<ShownMenu>(app, window);
  GtkWidget* bar = gtk_menu_bar_new();
  fill_menu(bar, *node, ctx);
  bind_widget(bar, node, ctx);
  gtk_window_add_accel_group(window->window, ctx->keys.get());
  // The window keeps the keys only as long as it shows the bar.
  g_signal_connect_data(bar, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                          auto& c = *static_cast<std::shared_ptr<ShownMenu>*>(data);
                          if (auto w = c->window.lock(); w && w->window) gtk_window_remove_accel_group(w->window, c->keys.get());
                        }),
                        gobj::new_user_data<std::shared_ptr<ShownMenu>>(ctx),
                        gobj::free_closure_data<std::shared_ptr<ShownMenu>>, GConnectFlags(0));
  return bar;
}

}  // namespace lx::webapp::core
