// Which permission requests the main web view grants, decided from the page's address alone.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "main/permission_policy.h"

namespace {

using lumox::decide_permission;
using lumox::PermissionDecision;
using lumox::PermissionKind;
using lumox::trusted_host_for;

constexpr auto Allow = PermissionDecision::Allow;
constexpr auto Deny = PermissionDecision::Deny;

TEST(PermissionPolicy, TrustedHostComesFromTheStartAddress) {
  struct Case {
    const char* start;
    std::optional<std::string> want;
  };
  // The non-ASCII row writes its c as \x63 because a hex escape swallows every hex digit after it,
  // and a plain c behind \xBC would be taken into the escape.
  const Case cases[] = {
      {"https://app.lumox.example/app/task-league?standalone=1", "app.lumox.example"},
      {"https://APP.Lumox.Example:8443/app/x", "app.lumox.example"},
      {"http://127.0.0.1:8080/", "127.0.0.1"},
      {"https://[::1]:9/", "[::1]"},
      {"https://b\xC3\xBC\x63her.example/", "xn--bcher-kva.example"},
      {"http", std::nullopt},
      {"htt", std::nullopt},
      {"https://", std::nullopt},
      {"https://exa mple.com/", std::nullopt},
      {"lumox-asset://localhost/index.html", std::nullopt},  // not an http address
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    auto trusted = trusted_host_for(c.start);
    // Both sides are optionals, so a missing host where one is wanted fails just as a wrong host
    // does.
    EXPECT_EQ(trusted ? std::optional<std::string>(trusted->hostname()) : std::nullopt, c.want) << c.start;
  }
}

TEST(PermissionPolicy, OnlyGeolocationAndMediaFromTheTrustedHost) {
  const std::optional<lx::url::Url> trusted = trusted_host_for("https://app.lumox.example/app/task-league");
  const std::optional<lx::url::Url> upper = trusted_host_for("https://APP.LUMOX.EXAMPLE/app/task-league");
  // Stays empty, like the result for a start address without a usable host; its row expects Deny
  // even for a page on the usual host.
  const std::optional<lx::url::Url> none;
  struct Case {
    const char* what;
    // nullopt is a view without a page address, kept apart from the empty string; both must end in
    // Deny.
    std::optional<std::string_view> page;
    // Points at one of the locals above, which outlive the table.
    const std::optional<lx::url::Url>* trusted;
    PermissionKind kind;
    PermissionDecision want;
  };
  // The whole host must match, while port and http or https make no difference. Both
  // "evilapp.lumox.example" and "x.app.lumox.example" end in "app.lumox.example", so a plain
  // suffix comparison would let them through.
  const Case cases[] = {
      {"position from the start host", "https://app.lumox.example/app/task-league", &trusted,
       PermissionKind::Geolocation, Allow},
      {"notification from the start host", "https://app.lumox.example/app/task-league", &trusted,
       PermissionKind::Other, Deny},
      {"camera from another platform host", "https://accounts.lumox.example/", &trusted, PermissionKind::UserMedia,
       Deny},
      {"microphone from the start host on another port", "https://app.lumox.example:8443/x", &trusted,
       PermissionKind::UserMedia, Allow},
      {"microphone from the start host over http", "http://app.lumox.example/x", &trusted,
       PermissionKind::UserMedia, Allow},
      {"upper-case start host", "https://app.lumox.example/", &upper, PermissionKind::Geolocation, Allow},
      {"upper-case page host", "https://App.Lumox.Example/", &trusted, PermissionKind::UserMedia, Allow},
      {"a host that only ends like it", "https://evilapp.lumox.example/", &trusted, PermissionKind::Geolocation,
       Deny},
      {"a sub-host of it", "https://x.app.lumox.example/", &trusted, PermissionKind::Geolocation, Deny},
      {"no page yet", std::nullopt, &trusted, PermissionKind::Geolocation, Deny},
      {"empty address", "", &trusted, PermissionKind::Geolocation, Deny},
      {"about:blank", "about:blank", &trusted, PermissionKind::Geolocation, Deny},
      {"data page", "data:text/html,hi", &trusted, PermissionKind::UserMedia, Deny},
      {"unparsable address", "https://exa mple.com/", &trusted, PermissionKind::Geolocation, Deny},
      {"no trusted host", "https://app.lumox.example/", &none, PermissionKind::Geolocation, Deny},
  };
  for (const Case& c : cases) EXPECT_EQ(decide_permission(c.page, *c.trusted, c.kind), c.want) << c.what;
}

}  // namespace
