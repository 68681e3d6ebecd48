// The floor for the shell's start-up and memory figures: a bare WebKitGTK window that loads one
// address and answers page calls through one script message handler with reply, with nothing
// else (no sign-in, no permission table, no bridge). It gives pages the same window.__LX_SHELL__
// shape as the shell, so one page measures both.
//
//   bench_bare_window URL
//
// Run it with the WebKit environment variables the shell sets for itself.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kPageApi = R"JS(
(function () {
  if (window.top !== window || window.__LX_SHELL__) return;
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.bench;
  if (!channel) return;
  function invoke(cmd, args) {
    return channel.postMessage({cmd: String(cmd), args: JSON.stringify(args === undefined ? {} : args)})
      .then(function (reply) { return reply && reply.ok ? reply.value : Promise.reject(String(reply && reply.error)); });
  }
  Object.defineProperty(window, '__LX_SHELL__', {value: Object.freeze({core: Object.freeze({invoke: invoke}),
    event: Object.freeze({listen: function () { return Promise.resolve(function () {}); }})})});
})();
)JS";

std::string data_dir(const char* variable, const char* fallback) {
  const char* v = g_getenv(variable);
  if (v && *v == '/') return std::string(v) + "/bench-bare-window";
  return std::string(g_get_home_dir()) + "/" + fallback + "/bench-bare-window";
}

// Every call is answered {ok: true, value: null}, the reply shape of the shell's page API.
gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  JSCContext* context = jsc_value_get_context(message);
  g_autoptr(JSCValue) answer = jsc_value_new_object(context, nullptr, nullptr);
  g_autoptr(JSCValue) ok = jsc_value_new_boolean(context, TRUE);
  g_autoptr(JSCValue) value = jsc_value_new_null(context);
  jsc_value_object_set_property(answer, "ok", ok);
  jsc_value_object_set_property(answer, "value", value);
  webkit_script_message_reply_return_value(reply, answer);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_bare_window URL\n");
    return 2;
  }
  gtk_init(&argc, &argv);

  std::string data = data_dir("XDG_DATA_HOME", ".local/share");
  std::string cache = data_dir("XDG_CACHE_HOME", ".cache");
  g_autoptr(WebKitWebsiteDataManager) manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  g_autoptr(WebKitWebContext) context = webkit_web_context_new_with_website_data_manager(manager);
  std::string cookies = data + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  g_autoptr(WebKitUserScript) script = webkit_user_script_new(
      kPageApi, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Task League");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_window_maximize(GTK_WINDOW(window));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
