/*
 * Sends the sign-in requests as JSON posts and turns each answer into a typed value or one of
 * three error kinds. The calls that need an answer go through call(), which serialises the body,
 * posts it and hands the reply to read_json_reply; the caller then picks the members it needs from
 * the parsed value. The logout post skips that path because its reply is not read. No state is
 * kept between calls, so tokens and tickets pass only through arguments and results.
 */
#include "shared-signin/net/platform_calls.h"

#include <optional>

namespace lumox::signin {

namespace {

using Json = nlohmann::json;

// Compact JSON; the object's members come out in byte order of their names (std::map).
std::optional<std::string> compact(const Json& body) {
  try {
    return body.dump();
  } catch (const Json::exception&) {
    return std::nullopt;  // text that is not UTF-8 cannot be sent as JSON
  }
}

// A body that cannot be serialised ends as Unavailable before anything is sent, so callers see it
// just like a missing reply.
NetResult<Json> call(lx::http::Client& client, std::string_view base_url, std::string_view path, const Json& body,
                     const std::vector<lx::http::Header>& headers = {}) {
  auto text = compact(body);
  if (!text) return NetErrorKind::Unavailable;
  std::string url = std::string(base_url) + std::string(path);
  auto reply = client.post(url, *text, "application/json", headers);
  if (!reply) return NetErrorKind::Unavailable;
  return read_json_reply(*reply);
}

// The pointer refers into `value` and is good only while that lives; callers copy the text into
// their result before the reply goes. A missing member and one of another type both give null.
const std::string* string_member(const Json& value, const char* name) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(name);
  if (it == value.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

}  // namespace

NetResult<Json> read_json_reply(const lx::http::Reply& reply) {
  if (reply.status == 401 || reply.status == 403) return NetErrorKind::Refused;
  if (reply.status < 200 || reply.status > 299) return NetErrorKind::Unavailable;
  // Tested after the status, so a 401 whose body broke off is still Refused, not BadReply.
  if (reply.body_error) return NetErrorKind::BadReply;
  // A byte order mark is no JSON white space, though the reader would skip it.
  if (reply.body.compare(0, 3, "\xEF\xBB\xBF") == 0) return NetErrorKind::BadReply;
  try {
    // Without exceptions a syntax error yields a discarded value, and so does text after the first
    // value, as in "{} x".
    Json value = Json::parse(reply.body, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return NetErrorKind::BadReply;
    return value;
  } catch (const std::exception&) {
    return NetErrorKind::BadReply;
  }
}

NetResult<RefreshedSession> refresh_session(lx::http::Client& client, std::string_view base_url,
                                            std::string_view refresh_token) {
  auto reply = call(client, base_url, "/api/auth/refresh", Json{{"refreshToken", std::string(refresh_token)}});
  if (!reply) return reply.error();
  const std::string* token = string_member(reply.value(), "token");
  const std::string* refresh = string_member(reply.value(), "refreshToken");
  if (!token || !refresh) return NetErrorKind::BadReply;
  return RefreshedSession{*token, *refresh};
}

NetResult<std::string> mint_ticket(lx::http::Client& client, std::string_view base_url, std::string_view access_token) {
  std::vector<lx::http::Header> headers = {{"Authorization", "Bearer " + std::string(access_token), true}};
  auto reply = call(client, base_url, "/api/sso/ticket", Json{{"panel", "quon-desktop"}}, headers);
  if (!reply) return reply.error();
  const std::string* ticket = string_member(reply.value(), "ticket");
  // Both limits are inclusive and count bytes: 16 and 8192 pass, 15 and 8193 give BadReply.
  if (!ticket || ticket->size() < kTicketMinBytes || ticket->size() > kTicketMaxBytes) return NetErrorKind::BadReply;
  return *ticket;
}

NetResult<ClientSession> exchange_ticket(lx::http::Client& client, std::string_view base_url, std::string_view ticket) {
  auto reply = call(client, base_url, "/api/sso/client-session", Json{{"ticket", std::string(ticket)}});
  if (!reply) return reply.error();
  const Json& v = reply.value();
  const std::string* user_id = nullptr;
  if (v.is_object()) {
    // string_member checks the type of `user` itself, so {"user":"abc"} leaves user_id null and
    // ends as BadReply.
    if (auto user = v.find("user"); user != v.end()) user_id = string_member(*user, "id");
  }
  const std::string* token = string_member(v, "token");
  const std::string* refresh = string_member(v, "refreshToken");
  if (!user_id || user_id->empty() || !token || !refresh) return NetErrorKind::BadReply;
  return ClientSession{*user_id, *token, *refresh};
}

void post_logout(lx::http::Client& client, std::string_view base_url, std::string_view refresh_token) {
  auto text = compact(Json{{"everywhere", true}, {"refreshToken", std::string(refresh_token)}});
  if (!text) return;
  std::string url = std::string(base_url) + "/api/auth/logout";
  (void)client.post(url, *text, "application/json");
}

}  // namespace lumox::signin
