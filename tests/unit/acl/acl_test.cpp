// Label globs, manifest records, origin patterns and how a capability resolves.
#include "webapp/acl.h"

#include <gtest/gtest.h>

namespace {

using namespace lx::webapp;

struct GlobCase {
  const char* glob;
  const char* label;
  bool match;
};
// A glob has to cover the whole label, and a star may stand for no characters at all:
// "lumox-battle-*" takes "lumox-battle-" but not "lumox-battle", which lacks the dash. The text
// after the last star is tied to the label's end, so "*.x" matches "a.x.x" although ".x" also
// occurs earlier, and "a*b*c" refuses "abcX".
const GlobCase kGlobCases[] = {
    {"main", "main", true},
    {"main", "Main", false},
    {"main", "mai", false},
    {"main", "main-2", false},
    {"main", "", false},
    {"lumox-battle-*", "lumox-battle-", true},
    {"lumox-battle-*", "lumox-battle-7", true},
    {"lumox-battle-*", "lumox-battle-x/y z", true},
    {"lumox-battle-*", "lumox-battle", false},
    {"lumox-battle-*", "xlumox-battle-1", false},
    {"private-*", "private-notes", true},
    {"private-*", "Private-notes", false},
    {"private-*", "private", false},
    {"*", "", true},
    {"*", "anything at all", true},
    {"**", "x", true},
    {"", "", true},
    {"", "x", false},
    {"a*b*c", "abc", true},
    {"a*b*c", "aXXbYYc", true},
    {"a*b*c", "acb", false},
    {"a*b*c", "abcX", false},
    {"a*a", "a", false},  // head and tail may not share a character
    {"a*a", "aa", true},
    {"*-*", "-", true},
    {"*.x", "a.x.x", true},
};

// The source text is compared too, because grants are later told apart by it and not by the
// compiled form.
TEST(LabelGlob, MatchesWholeLabelCaseSensitively) {
  for (const auto& c : kGlobCases) {
    auto g = LabelGlob::compile(c.glob);
    ASSERT_TRUE(g.ok()) << c.glob;
    EXPECT_EQ(g->matches(c.label), c.match) << "glob \"" << c.glob << "\" label \"" << c.label << "\"";
    EXPECT_EQ(g->source(), c.glob);
  }
}

// Each command yields an allow and a deny record, so two commands give four. Underscores become
// dashes in the identifier only; the command inside the record keeps its spelling. A list of
// defaults, here one name, creates the default set, and nullopt leaves it out.
TEST(Manifest, NamingRule) {
  auto m = make_manifest({"tts_stop", "lumox_signin_forget_here"}, std::vector<std::string>{"allow-tts-stop"});
  ASSERT_EQ(m.permissions.size(), 4u);
  const auto& deny = m.permissions.at("deny-tts-stop");
  EXPECT_EQ(deny.identifier, "deny-tts-stop");
  EXPECT_TRUE(deny.commands_allow.empty());
  EXPECT_EQ(deny.commands_deny, std::vector<std::string>{"tts_stop"});
  const auto& allow = m.permissions.at("allow-lumox-signin-forget-here");
  EXPECT_EQ(allow.commands_allow, std::vector<std::string>{"lumox_signin_forget_here"});
  EXPECT_TRUE(allow.commands_deny.empty());
  ASSERT_TRUE(m.default_set.has_value());
  EXPECT_EQ(m.default_set->identifier, "default");
  EXPECT_EQ(m.default_set->description, "");
  EXPECT_TRUE(m.permission_sets.empty());
  EXPECT_FALSE(make_manifest({"x"}, std::nullopt).default_set.has_value());
}

TEST(Acl, RefusalText) {
  EXPECT_EQ(acl_refusal("plugin:window|close"), "Command plugin:window|close not allowed by ACL");
}

// A part that the text leaves out becomes "*", except the port, which stays empty and so means the
// scheme's default. A lone "/" counts as no path. Search and hash are kept without their "?" and
// "#": "/p?q=1#h" gives "q=1" and "h".
TEST(OriginPattern, FillsTheOpenComponents) {
  struct Case {
    const char* text;
    const char* port;
    const char* pathname;
    const char* search;
    const char* hash;
  } cases[] = {
      {"https://app.lumox.example", "", "*", "*", "*"},
      {"https://*.lumox.example", "", "*", "*", "*"},
      {"https://app.lumox.example/", "", "*", "*", "*"},
      {"https://app.lumox.example:8443/panel", "8443", "/panel", "*", "*"},
      {"https://app.lumox.example/p?q=1#h", "", "/p", "q=1", "h"},
  };
  for (const auto& c : cases) {
    auto p = compile_origin_pattern(c.text);
    ASSERT_TRUE(p.ok()) << c.text << ": " << p.error();
    EXPECT_EQ(p->protocol(), "https") << c.text;
    EXPECT_EQ(p->username(), "*") << c.text;
    EXPECT_EQ(p->password(), "*") << c.text;
    EXPECT_EQ(p->port(), c.port) << c.text;
    EXPECT_EQ(p->pathname(), c.pathname) << c.text;
    EXPECT_EQ(p->search(), c.search) << c.text;
    EXPECT_EQ(p->hash(), c.hash) << c.text;
  }
  // 99999 is above 65535, the highest port number, so the pattern cannot compile.
  auto bad = compile_origin_pattern("https://app.lumox.example:99999");
  EXPECT_FALSE(bad.ok());

  // The catalogue is empty and no permission is asked for, which leaves the pattern as the cause
  // of the failure.
  Capability cap;
  cap.remote_patterns = {"https://app.lumox.example:99999"};
  EXPECT_FALSE(resolve_capability({}, cap).ok()) << "a pattern that does not compile fails the table";
}

// Texts that leave the host open, or name none, must be errors: read as patterns with "*" in the
// gaps they would match every site.
TEST(OriginPattern, NothingCompilesToAdmitEverySite) {
  for (const char* text : {"", "https://*", "https://*/*", "*", "https:"}) {
    EXPECT_FALSE(compile_origin_pattern(text).ok()) << '"' << text << '"';
    Capability cap;
    // A good pattern stands first to show that the bad one is not just skipped while the rest goes
    // into the table.
    cap.remote_patterns = {"https://app.lumox.example", text};
    EXPECT_FALSE(resolve_capability({}, cap).ok()) << '"' << text << "\" fails the whole table";
  }
}

// Small enough to trace by hand: "core:default" leads to "core:g:default", which leads to
// "allow-b". The default set of "core:loop" names itself, and "__app-acl__" has no default set.
std::map<std::string, PermissionManifest> small_catalogue() {
  std::map<std::string, PermissionManifest> m;
  m.emplace("__app-acl__", make_manifest({"do_it", "other"}, std::nullopt));
  m.emplace("core", make_manifest({}, std::vector<std::string>{"core:g:default"}));
  m.emplace("core:g", make_manifest({"a", "b"}, std::vector<std::string>{"allow-b"}));
  m.emplace("core:loop", make_manifest({}, std::vector<std::string>{"core:loop:default"}));
  return m;
}

// Keys for core commands swap the "core:" of the manifest for "plugin:" and put "|" before the
// command, so "b" of "core:g" becomes "plugin:g|b". App commands are keyed by their bare name.
TEST(ResolveCapability, KeysAndGrantOrder) {
  Capability cap;
  cap.local = true;
  cap.window_globs = {"main"};
  cap.permissions = {"core:default", "__app-acl__:allow-do-it", "__app-acl__:deny-other",
                     "core:g:allow-b"};  // b twice: still one set of grants
  auto t = resolve_capability(small_catalogue(), cap);
  ASSERT_TRUE(t.ok()) << t.error();
  // Two keys only: "a" is in the manifest but not in its default set, and "other" was denied.
  ASSERT_EQ(t->allowed.size(), 2u);
  ASSERT_EQ(t->allowed.count("plugin:g|b"), 1u);
  ASSERT_EQ(t->allowed.count("do_it"), 1u);
  // With local on and no remote pattern, a command gets one grant, however many permissions lead
  // to it.
  EXPECT_EQ(t->allowed.at("plugin:g|b").size(), 1u);
  EXPECT_EQ(t->allowed.at("do_it")[0].origin.kind, OriginRule::Kind::Local);
  ASSERT_EQ(t->denied.count("other"), 1u);
  // A denied key is refused even where a grant would admit it.
  CallOrigin local{"lumox-asset://localhost/index.html", true, "main", "main"};
  EXPECT_TRUE(admit(*t, "do_it", local).has_value());
  EXPECT_FALSE(admit(*t, "other", local).has_value());
}

// In order: a name without a manifest part, an unknown manifest, an unknown permission, a default
// set that does not exist, and a set that contains itself, which must end in an error and not in
// endless recursion.
TEST(ResolveCapability, FaultyCapabilitiesFailWithAText) {
  struct Case {
    const char* permission;
  } cases[] = {{"nomanifest"}, {"core:x:default"}, {"__app-acl__:allow-missing"},
               {"__app-acl__:default"}, {"core:loop:default"}};
  for (const auto& c : cases) {
    Capability cap;
    cap.permissions = {c.permission};
    auto t = resolve_capability(small_catalogue(), cap);
    EXPECT_FALSE(t.ok()) << c.permission;
    // EXPECT_FALSE lets the test go on after a failure, so the error is read only when there is
    // one.
    if (!t.ok()) {
      EXPECT_FALSE(t.error().empty());
    }
  }
}

}  // namespace
