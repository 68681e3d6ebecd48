// Page calls: one script message channel with reply per web view. Every message is checked for
// its window's invoke key, admitted against the grant table by the view's current page, and then
// routed to a core group or the application's invoke handler.
#include <optional>
#include <string>
#include <vector>

#include "json/fast_parse.h"
#include "sys/base64.h"
#include "webapp/acl.h"
#include "webapp/app_state.h"
#include "webapp/core_groups.h"
#include "webapp/page_reply.h"

namespace lx::webapp::detail {

namespace {

using WeakWindow = std::weak_ptr<WindowHandle::State>;

struct PageMessage {
  std::string command;
  std::string key;
  char kind = 0;         // 'j': JSON text, 'b': base64 bytes; 0: not the page API's form
  std::string_view payload;  // into `text`
  gobj::GCharPtr text;
};

constexpr size_t kKeyLength = 32;

// The command: a JSON string literal at the start of `rest`; gives the length it took.
size_t read_command(std::string_view rest, std::string& command) {
  if (rest.empty() || rest.front() != '"') return 0;
  for (size_t i = 1; i < rest.size(); ++i) {
    if (rest[i] == '\\') {
      ++i;
    } else if (rest[i] == '"') {
      Json name = Json::parse(rest.substr(0, i + 1), nullptr, false);
      if (!name.is_string()) return 0;
      command = name.get<std::string>();
      return i + 1;
    }
  }
  return 0;
}

// The page API sends one string: key, kind, command as a JSON string, payload. Anything else
// reached the channel some other way; its "cmd" is read only to name it in the refusal.
PageMessage read_message(JSCValue* message) {
  PageMessage m;
  if (jsc_value_is_string(message)) {
    m.text.reset(jsc_value_to_string(message));
    std::string_view text = m.text ? std::string_view(m.text.get()) : std::string_view();
    if (text.size() <= kKeyLength || (text[kKeyLength] != 'j' && text[kKeyLength] != 'b')) return m;
    size_t used = read_command(text.substr(kKeyLength + 1), m.command);
    if (!used) return m;
    m.key = std::string(text.substr(0, kKeyLength));
    m.kind = text[kKeyLength];
    m.payload = text.substr(kKeyLength + 1 + used);
  } else if (jsc_value_is_object(message)) {
    gobj::GObjectPtr<JSCValue> cmd(jsc_value_object_get_property(message, "cmd"));
    if (cmd && jsc_value_is_string(cmd.get())) {
      gobj::GCharPtr name(jsc_value_to_string(cmd.get()));
      if (name) m.command = name.get();
    }
  }
  return m;
}

// Compares without an early exit, so timing tells nothing about how much of a key was right.
bool same_key(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

void route(AppHandle::State& app, Invoke& call) {
  std::string command = call.command;
  try {
    if (command.starts_with("plugin:")) {
      route_core_command(call);
      return;
    }
    if (!app.handler || !app.handler(call)) call.reject("Command " + command + " not found");
  } catch (...) {
    call.reject("command " + command + " failed");
  }
}

void dispatch(const std::shared_ptr<WindowHandle::State>& w, JSCValue* value, WebKitScriptMessageReply* reply) {
  PageMessage m = read_message(value);
  auto responder = std::make_shared<PageResponder>(m.command, reply, jsc_value_get_context(value));
  if (!m.kind || !same_key(m.key, w->invoke_key)) return responder->send(Error{acl_refusal(m.command)});

  auto& app = *w->app;
  CallOrigin origin{w->page_uri, is_asset_uri(w->page_uri, app.context.configuration.names.asset_scheme), w->label,
                    w->label};
  auto grants = admit(app.context.permission_authority.grants, m.command, origin);
  if (!grants) return responder->send(Error{acl_refusal(m.command)});

  json::Body body;
  if (m.kind == 'b') {
    // Typed arrays reach this process as plain objects, so the page API sends bytes as base64.
    auto bytes = sys::decode_base64(m.payload);
    if (!bytes) return responder->send(Error{"invalid base64 arguments for command `" + m.command + "`"});
    body.v = std::vector<uint8_t>(bytes->begin(), bytes->end());
  } else {
    auto parsed = json::parse_json(m.payload);
    if (!parsed) return responder->send(Error{"invalid JSON arguments for command `" + m.command + "`"});
    body.v = std::move(*parsed);
  }
  Invoke call(std::move(m.command), std::move(body), WindowHandle(w), std::move(responder));
  call.grants = std::move(*grants);
  route(app, call);
}

gboolean on_page_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto w = static_cast<WeakWindow*>(data)->lock();
  if (!w || !w->view) return FALSE;
  dispatch(w, value, reply);
  return TRUE;
}

}  // namespace

bool connect_page_messages(const std::shared_ptr<WindowHandle::State>& w) {
  const std::string& channel = w->app->context.configuration.names.ipc_channel;
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(w->content.get(), channel.c_str(),
                                                                              nullptr))
    return false;
  std::string signal = "script-message-with-reply-received::" + channel;
  w->message_signal = g_signal_connect_data(w->content.get(), signal.c_str(), G_CALLBACK(on_page_message),
                                            gobj::new_user_data<WeakWindow>(w), gobj::free_closure_data<WeakWindow>,
                                            GConnectFlags(0));
  return w->message_signal != 0;
}

void disconnect_page_messages(WindowHandle::State& w) {
  if (!w.content) return;
  if (w.message_signal) g_signal_handler_disconnect(w.content.get(), w.message_signal);
  w.message_signal = 0;
  webkit_user_content_manager_unregister_script_message_handler(w.content.get(),
                                                                w.app->context.configuration.names.ipc_channel.c_str());
}

}  // namespace lx::webapp::detail
