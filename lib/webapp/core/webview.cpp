#include "webapp/core/command_table.h"
#include "webapp/core/groups.h"
#include "webapp/core/native_window.h"

namespace lx::webapp::core {

namespace {

// Each window holds exactly one web view, labelled like its window.
Result<NativeWindow> target_view(const Invoke& call) {
  auto w = target_window(call);
  if (!w) return w;
  if (!w->view) return Error{"the web view of window `" + w->state->label + "` no longer exists"};
  return w;
}

Reply get_all_webviews(Invoke& call) {
  Json labels = Json::array();
  for (const auto& w : call.app().windows())
    if (w.alive()) labels.push_back(w.label());
  return labels;
}

// Where the web view sits inside its window's client area.
Reply webview_position(Invoke& call) {
  auto w = target_view(call);
  if (!w) return w.take_error();
  int x = 0, y = 0;
  if (!gtk_widget_translate_coordinates(GTK_WIDGET(w->view), GTK_WIDGET(w->window), 0, 0, &x, &y)) x = y = 0;
  return physical_position(x, y, scale_of(GTK_WIDGET(w->window)));
}

Reply webview_size(Invoke& call) {
  auto w = target_view(call);
  if (!w) return w.take_error();
  GtkAllocation a;
  gtk_widget_get_allocation(GTK_WIDGET(w->view), &a);
  return physical_size(a.width, a.height, scale_of(GTK_WIDGET(w->window)));
}

// internal_toggle_devtools is not served: this shell offers no developer tools.
constexpr CommandRow kRows[] = {
    {"get_all_webviews", "none -> string[] (labels)", get_all_webviews},
    {"webview_position", "label: string, optional -> {x, y} (physical, in its window)", webview_position},
    {"webview_size", "label: string, optional -> {width, height} (physical)", webview_size},
    not_served("internal_toggle_devtools"),
};

// Pages may query the web views, never create, move or close them.
constexpr std::string_view kNotAdmitted[] = {
    "clear_all_browsing_data", "create_webview",      "create_webview_window",
    "print",                   "reparent",            "set_webview_auto_resize",
    "set_webview_background_color", "set_webview_focus", "set_webview_position",
    "set_webview_size",        "set_webview_zoom",    "webview_close",
    "webview_hide",            "webview_show",
};

}  // namespace

GroupTable webview_table() { return {"webview", kRows, kNotAdmitted}; }

}  // namespace lx::webapp::core
