// The four platform calls of the shared sign-in, and how their replies are read.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "http/client.h"

namespace lumox::signin {

enum class NetErrorKind {
  Refused = 0,      // 401 or 403
  Unavailable = 1,  // no reply, or any other status outside 2xx
  BadReply = 2,     // a 2xx reply unreadable in time, not JSON, or lacking a member
};

// A value, or why the call failed.
template <class T>
class NetResult {
 public:
  NetResult(T value) : v_(std::move(value)) {}
  NetResult(NetErrorKind kind) : v_(kind) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  NetErrorKind error() const { return std::get<1>(v_); }

 private:
  std::variant<T, NetErrorKind> v_;
};

struct RefreshedSession {
  std::string token;          // the new access token
  std::string refresh_token;  // the new refresh token
};

struct ClientSession {
  std::string user_id;
  std::string token;
  std::string refresh_token;
};

// 401/403 Refused (first); another non-2xx Unavailable; then the whole body as one JSON value,
// else BadReply.
NetResult<nlohmann::json> read_json_reply(const lx::http::Reply& reply);

// Each call goes to the platform's `base_url` (its web origin) joined with the call's path.

// POST /api/auth/refresh {"refreshToken"}: needs string members `token` and `refreshToken`.
NetResult<RefreshedSession> refresh_session(lx::http::Client& client, std::string_view base_url,
                                            std::string_view refresh_token);
// A ticket travels in the hand-off address the main window loads; one longer than this makes
// an address no window would load.
inline constexpr size_t kTicketMinBytes = 16;
inline constexpr size_t kTicketMaxBytes = 8 * 1024;

// POST /api/sso/ticket {"panel":"quon-desktop"} with the bearer access token (sent as given):
// needs a string `ticket` of 16 bytes to 8 KiB.
NetResult<std::string> mint_ticket(lx::http::Client& client, std::string_view base_url, std::string_view access_token);
// POST /api/sso/client-session {"ticket"}: needs `user.id` (a non-empty string), `token` and
// `refreshToken`.
NetResult<ClientSession> exchange_ticket(lx::http::Client& client, std::string_view base_url, std::string_view ticket);
// POST /api/auth/logout {"everywhere":true,"refreshToken"}; the outcome is ignored.
void post_logout(lx::http::Client& client, std::string_view base_url, std::string_view refresh_token);

}  // namespace lumox::signin
