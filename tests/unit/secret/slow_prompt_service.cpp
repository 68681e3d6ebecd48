// A Secret Service whose default collection is locked and whose unlock prompt is answered by
// "the person" only after a while: just enough of the protocol for an unlock.
//
//   slow_prompt_service ANSWER_MS EVENTS_FILE [SLOW_MS]
// appends one line per prompt event to EVENTS_FILE: "prompted", "unlocked" or "dismissed".
// With SLOW_MS the service itself is slow too: ReadAlias answers only after SLOW_MS, and a
// session (OpenSession, which every read needs) is never answered at all.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// The order of the interfaces matters: main registers each object by its index in this XML, 0 for
// the service, 1 for the collection and 2 for the prompt. An interface inserted in between would
// put the wrong one on a path.
constexpr const char* kXml = R"(<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="ReadAlias"><arg name="name" type="s" direction="in"/><arg name="collection" type="o" direction="out"/></method>
    <method name="OpenSession"><arg name="algorithm" type="s" direction="in"/><arg name="input" type="v" direction="in"/><arg name="output" type="v" direction="out"/><arg name="result" type="o" direction="out"/></method>
    <method name="Unlock"><arg name="objects" type="ao" direction="in"/><arg name="unlocked" type="ao" direction="out"/><arg name="prompt" type="o" direction="out"/></method>
    <property name="Collections" type="ao" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Collection">
    <property name="Locked" type="b" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Items" type="ao" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Prompt">
    <method name="Prompt"><arg name="window-id" type="s" direction="in"/></method>
    <method name="Dismiss"/>
    <signal name="Completed"><arg name="dismissed" type="b"/><arg name="result" type="v"/></signal>
  </interface>
</node>)";

constexpr const char* kCollection = "/org/freedesktop/secrets/collection/login";
constexpr const char* kPrompt = "/org/freedesktop/secrets/prompt/p1";

GDBusNodeInfo* g_info = nullptr;
guint g_answer_ms = 0;
guint g_slow_ms = 0;
// Id of the pending answer timer, or 0 when there is none. Both on_answer and Dismiss reset it, so
// a timer that has already run is not removed a second time.
guint g_answer_source = 0;
// Only on_answer clears this, so a dismissed prompt leaves the collection locked and the next
// Unlock hands out the prompt again.
bool g_locked = true;
const char* g_events = nullptr;

// Opens, appends and closes for each event, so a line is on file as soon as this returns and a
// reader need not wait for the process to end.
void say(const char* line) {
  if (FILE* f = std::fopen(g_events, "a")) {
    std::fprintf(f, "%s\n", line);
    std::fclose(f);
  }
}

// Completed has the body (bv). The array is wrapped in a variant first, and "@v" then takes that
// ready-made value: an empty array for a dismissal, the collection path for an unlock.
void complete(GDBusConnection* bus, bool dismissed) {
  GVariant* result = g_variant_new_variant(
      dismissed ? g_variant_new_objv(nullptr, 0) : g_variant_new_objv(&kCollection, 1));
  g_dbus_connection_emit_signal(bus, nullptr, kPrompt, "org.freedesktop.Secret.Prompt", "Completed",
                                g_variant_new("(b@v)", dismissed, result), nullptr);
}

// Serves as a timer callback and as a direct call. An invocation may be answered only once, so the
// timer must not repeat, hence G_SOURCE_REMOVE.
gboolean answer_alias(gpointer call) {
  g_dbus_method_invocation_return_value(static_cast<GDBusMethodInvocation*>(call), g_variant_new("(o)", kCollection));
  return G_SOURCE_REMOVE;
}

// The state changes before the signal goes out: a client that reads Locked on receiving Completed
// must already see false.
gboolean on_answer(gpointer bus) {
  g_answer_source = 0;
  g_locked = false;
  say("unlocked");
  complete(static_cast<GDBusConnection*>(bus), false);
  return G_SOURCE_REMOVE;
}

// All three objects share this handler, and it goes by the method name alone. The last branch is
// also where OpenSession ends up when SLOW_MS is absent or 0.
void on_call(GDBusConnection* bus, const gchar*, const gchar*, const gchar* iface, const gchar* method,
             GVariant*, GDBusMethodInvocation* call, gpointer) {
  std::string_view m(method);
  if (m == "ReadAlias") {
    // The delay is a timer, not a sleep, so the main loop goes on serving other calls meanwhile.
    if (g_slow_ms) g_timeout_add(g_slow_ms, answer_alias, call);
    else answer_alias(call);
  } else if (m == "OpenSession" && g_slow_ms) {
    // Never answered: the call stays open until the caller gives up.
    g_object_ref(call);
  } else if (m == "Unlock") {
    // Once unlocked, the reply lists the collection and gives "/" for "no prompt needed". While
    // locked, the list is empty and the prompt path is given instead. The requested objects are
    // not looked at.
    if (!g_locked) {
      g_dbus_method_invocation_return_value(call, g_variant_new("(@aoo)", g_variant_new_objv(&kCollection, 1), "/"));
    } else {
      g_dbus_method_invocation_return_value(call, g_variant_new("(@aoo)", g_variant_new_objv(nullptr, 0), kPrompt));
    }
  } else if (m == "Prompt") {
    say("prompted");
    // The timer can only fire from the main loop, after this handler has returned, so even with
    // ANSWER_MS 0 the reply to Prompt is sent before Completed.
    g_answer_source = g_timeout_add(g_answer_ms, on_answer, bus);
    g_dbus_method_invocation_return_value(call, nullptr);
  } else if (m == "Dismiss") {
    // Without this the timer would still fire after the dismissal, unlock the collection and log
    // "unlocked".
    if (g_answer_source) g_source_remove(g_answer_source);
    g_answer_source = 0;
    say("dismissed");
    g_dbus_method_invocation_return_value(call, nullptr);
    complete(bus, true);
  } else {
    g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.DBus.Error.UnknownMethod", iface);
  }
}

// Looks at the property name only. Created and Modified fall through to the last line, which must
// stay a uint64 to match their type "t".
GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**, gpointer) {
  std::string_view p(name);
  if (p == "Collections") return g_variant_new_objv(&kCollection, 1);
  if (p == "Locked") return g_variant_new_boolean(g_locked);
  if (p == "Label") return g_variant_new_string("Login");
  if (p == "Items") return g_variant_new_objv(nullptr, 0);
  return g_variant_new_uint64(0);
}

const GDBusInterfaceVTable kVtable = {on_call, on_get, nullptr, {}};

void on_name(GDBusConnection*, const gchar*, gpointer) {}
// GLib also calls this when the name cannot be had at all, so with another owner on the bus the
// process ends instead of waiting in the queue.
void on_lost(GDBusConnection*, const gchar*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  // atoi turns text that is not a number into 0, which here means an immediate answer, and for
  // SLOW_MS the same as leaving it out.
  g_answer_ms = static_cast<guint>(std::atoi(argv[1]));
  g_events = argv[2];
  if (argc > 3) g_slow_ms = static_cast<guint>(std::atoi(argv[3]));
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "slow prompt: %s\n", error->message);
    return 1;
  }
  g_info = g_dbus_node_info_new_for_xml(kXml, &error);
  if (!g_info) {
    std::fprintf(stderr, "slow prompt: %s\n", error->message);
    return 1;
  }
  const struct { const char* path; int iface; } objects[] = {
      {"/org/freedesktop/secrets", 0}, {kCollection, 1}, {kPrompt, 2}};
  for (const auto& o : objects)
    g_dbus_connection_register_object(bus, o.path, g_info->interfaces[o.iface], &kVtable, nullptr, nullptr, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // The name is claimed only after the objects are registered, so a client that waits for the name
  // finds them in place.
  g_bus_own_name_on_connection(bus, "org.freedesktop.secrets", G_BUS_NAME_OWNER_FLAGS_NONE, on_name, on_lost, loop,
                               nullptr);
  g_main_loop_run(loop);
  return 0;
}
