// Page calls: one script message channel with reply per web view. Every message is checked for
// its window's invoke key, admitted against the grant table by the view's current page, and then
// routed to a core group or the application's invoke handler.
#include <optional>
#include <string>
#include <vector>

#include "webapp/acl.h"
#include "webapp/app_state.h"
#include "webapp/core_groups.h"
#include "webapp/page_reply.h"

namespace lx::webapp::detail {

namespace {

using WeakWindow = std::weak_ptr<WindowHandle::State>;

struct PageMessage {
  std::string command;
  std::optional<std::string> key;
  std::optional<std::string> args;  // JSON text
  std::optional<std::vector<uint8_t>> bytes;
};

GObjectPtr<JSCValue> property(JSCValue* object, const char* name) {
  return GObjectPtr<JSCValue>(jsc_value_object_get_property(object, name));
}

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  auto value = property(object, name);
  if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
  GCharPtr text(jsc_value_to_string(value.get()));
  if (!text) return std::nullopt;
  return std::string(text.get());
}

// Typed arrays reach this process as plain objects, so the page API sends bytes as base64 text.
std::optional<std::vector<uint8_t>> bytes_property(JSCValue* object, const char* name) {
  if (!jsc_value_object_has_property(object, name)) return std::nullopt;
  auto value = property(object, name);
  if (jsc_value_is_string(value.get())) {
    GCharPtr text(jsc_value_to_string(value.get()));
    if (!text) return std::vector<uint8_t>{};
    gsize size = 0;
    auto* data = g_base64_decode_inplace(text.get(), &size);
    return std::vector<uint8_t>(data, data + size);
  }
  gsize size = 0;
  const uint8_t* data = nullptr;
  if (jsc_value_is_typed_array(value.get()))
    data = static_cast<const uint8_t*>(jsc_value_typed_array_get_data(value.get(), &size));
  else if (jsc_value_is_array_buffer(value.get()))
    data = static_cast<const uint8_t*>(jsc_value_array_buffer_get_data(value.get(), &size));
  else
    return std::nullopt;
  if (!data) return std::vector<uint8_t>{};
  return std::vector<uint8_t>(data, data + size);
}

PageMessage read_message(JSCValue* message) {
  PageMessage m;
  if (!jsc_value_is_object(message)) return m;
  if (auto cmd = string_property(message, "cmd")) m.command = std::move(*cmd);
  m.key = string_property(message, "key");
  m.bytes = bytes_property(message, "bytes");
  if (!m.bytes) m.args = string_property(message, "args");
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
  if (!m.key || !same_key(*m.key, w->invoke_key)) return responder->send(Error{acl_refusal(m.command)});

  auto& app = *w->app;
  CallOrigin origin{w->page_uri, is_asset_uri(w->page_uri), w->label, w->label};
  auto grants = admit(app.context.permission_authority.grants, m.command, origin);
  if (!grants) return responder->send(Error{acl_refusal(m.command)});

  json::Body body;
  if (m.bytes) {
    body.v = std::move(*m.bytes);
  } else if (m.args) {
    Json parsed = Json::parse(*m.args, nullptr, false);
    if (parsed.is_discarded())
      return responder->send(Error{"invalid JSON arguments for command `" + m.command + "`"});
    body.v = std::move(parsed);
  } else {
    body.v = Json::object();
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

void release_weak(gpointer data, GClosure*) { delete static_cast<WeakWindow*>(data); }

}  // namespace

bool connect_page_messages(const std::shared_ptr<WindowHandle::State>& w) {
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(w->content.get(), kMessageHandlerName,
                                                                              nullptr))
    return false;
  std::string signal = std::string("script-message-with-reply-received::") + kMessageHandlerName;
  w->message_signal = g_signal_connect_data(w->content.get(), signal.c_str(), G_CALLBACK(on_page_message),
                                            new WeakWindow(w), release_weak, GConnectFlags(0));
  return w->message_signal != 0;
}

void disconnect_page_messages(WindowHandle::State& w) {
  if (!w.content) return;
  if (w.message_signal) g_signal_handler_disconnect(w.content.get(), w.message_signal);
  w.message_signal = 0;
  webkit_user_content_manager_unregister_script_message_handler(w.content.get(), kMessageHandlerName);
}

}  // namespace lx::webapp::detail
