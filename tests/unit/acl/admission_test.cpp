// Which page calls the shell's grant table admits, and through which grants.
#include <gtest/gtest.h>

#include "config/permission_manifests.h"

namespace {

using namespace lx::webapp;

// Resolved once, at first use, and shared by the tests below. A failed resolve gives an empty
// table, which refuses everything and would let each refusal case pass for the wrong reason.
const GrantTable& shell_table() {
  static const GrantTable table = [] {
    auto t = lumox::make_grant_table(lumox::make_permission_manifests());
    return t.ok() ? std::move(t.value()) : GrantTable{};
  }();
  return table;
}

// This address matches both the exact app origin and the wildcard one, which is why admitted calls
// from it list two grants.
constexpr const char* kPanel = "https://app.lumox.example/app/task-league?standalone=1&sv=1.0.0.2";
constexpr const char* kLocal = "lumox-asset://localhost/index.html";

struct Case {
  const char* what;
  const char* command;
  const char* url;
  bool local;
  const char* label;
  // The sources of the grants that admit the call ("local" for the local one); empty: refused.
  std::vector<std::string> grants;
};

const std::vector<std::string> kRefused = {};
const std::string kApp = "https://app.lumox.example", kAccounts = "https://accounts.lumox.example",
                  kAny = "https://*.lumox.example";

// A call needs a known command, a matching window label and a matching origin; most rows change
// one of these from a call that would pass. Grants are listed in table order. The local flag
// decides and not the address: an https page marked local gets the local grant alone, while the
// asset address without the flag gets none. The wildcard host spans several labels, as in
// "a.b.lumox.example", but needs at least one, so the bare domain is refused. Port 443 is the
// https default and counts as unwritten.
const Case kCases[] = {
    {"panel page in main", "lumox_open_window", kPanel, false, "main", {kApp, kAny}},
    {"placeholder page in main", "lumox_app_ready", kLocal, true, "main", {"local"}},
    {"local page at an https address", "tts_stop", kPanel, true, "main", {"local"}},
    {"asset address that is not local", "tts_stop", kLocal, false, "main", kRefused},
    {"game window", "tts_speak", kPanel, false, "lumox-game", kRefused},
    {"game window, core query", "plugin:window|title", kPanel, false, "lumox-game", kRefused},
    {"game window, local page", "tts_speak", kLocal, true, "lumox-game", kRefused},
    {"battle prefix alone", "tts_speak", kPanel, false, "lumox-battle-", {kApp, kAny}},
    {"battle window", "tts_speak", kPanel, false, "lumox-battle-7", {kApp, kAny}},
    {"private window", "lumox_window_ctl", kPanel, false, "private-notes", {kApp, kAny}},
    {"private in another case", "lumox_window_ctl", kPanel, false, "Private-notes", kRefused},
    {"private without dash", "lumox_window_ctl", kPanel, false, "private", kRefused},
    {"main with a suffix", "lumox_window_ctl", kPanel, false, "main-2", kRefused},
    {"sibling host", "lumox_signin_state", "https://accounts.lumox.example/login", false, "main", {kAccounts, kAny}},
    {"deep sub-host", "lumox_signin_state", "https://a.b.lumox.example/x?y#z", false, "main", {kAny}},
    {"bare domain", "lumox_signin_state", "https://lumox.example/", false, "main", kRefused},
    {"platform host over http", "lumox_signin_state", "http://app.lumox.example/", false, "main", kRefused},
    {"platform host, other port", "lumox_signin_state", "https://app.lumox.example:8443/", false, "main", kRefused},
    {"platform host, default port written", "tts_stop", "https://app.lumox.example:443/a", false, "main", {kApp, kAny}},
    {"platform host in capitals", "tts_stop", "https://APP.Lumox.Example/", false, "main", {kApp, kAny}},
    {"platform host with user info", "tts_stop", "https://u:p@app.lumox.example/", false, "main", {kApp, kAny}},
    {"look-alike host", "tts_stop", "https://app.lumox.example.evil.example/", false, "main", kRefused},
    {"look-alike domain", "tts_stop", "https://evil-lumox.example/", false, "main", kRefused},
    {"platform host in the query", "tts_stop", "https://evil.example/?u=https://app.lumox.example", false, "main", kRefused},
    {"no page yet", "tts_stop", "", false, "main", kRefused},
    {"about:blank", "tts_stop", "about:blank", false, "main", kRefused},
    {"command in another case", "LUMOX_APP_READY", kPanel, false, "main", kRefused},
    {"core command without prefix", "title", kPanel, false, "main", kRefused},
    {"core command without plugin:", "window|title", kPanel, false, "main", kRefused},
    {"core command not in a default set", "plugin:window|close", kPanel, false, "main", kRefused},
    {"tray command", "plugin:tray|new", kPanel, false, "main", {kApp, kAny}},
    {"window query served nowhere", "plugin:window|activity_name", kPanel, false, "main", {kApp, kAny}},
    {"unhandled app command", "quon_devtools", kPanel, false, "main", {kApp, kAny}},
    {"core query, local", "plugin:app|version", kLocal, true, "private-x", {"local"}},
};

TEST(Admission, EdgeCases) {
  // Stops the test if the table failed to resolve, since the refused rows would pass against an
  // empty one.
  ASSERT_FALSE(shell_table().allowed.empty());
  for (const auto& c : kCases) {
    // The label is given twice, for the window and for the web view inside it.
    CallOrigin origin{c.url, c.local, c.label, c.label};
    auto admitted = admit(shell_table(), c.command, origin);
    std::vector<std::string> got;
    if (admitted) {
      // A refusal has to be nullopt; an admitted call with an empty list would look the same as a
      // refusal in the comparison below.
      EXPECT_FALSE(admitted->empty()) << c.what;
      for (const CommandGrant* g : *admitted)
        got.push_back(g->origin.kind == OriginRule::Kind::Local ? "local" : g->origin.source);
    }
    // Compares order as well as content, so a row fails if a further grant lets the call in, even
    // when the answer would still be yes.
    EXPECT_EQ(got, c.grants) << c.what;
  }
}

// The window is "lumox-game", which no glob matches, and only its web view is called "main". If
// the web-view label counted, a game window could reach the commands by naming its view that way.
TEST(Admission, WebviewLabelAloneDoesNotAdmit) {
  // Web-view globs are empty here, so the window label decides.
  CallOrigin origin{kPanel, false, "lumox-game", "main"};
  EXPECT_FALSE(admit(shell_table(), "tts_stop", origin).has_value());
}

}  // namespace
