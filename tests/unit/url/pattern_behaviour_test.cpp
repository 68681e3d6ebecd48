// The patterns the shell's grant table is built from, and the matcher's choices.
#include <gtest/gtest.h>

#include "url/pattern.h"

namespace lx::url {
namespace {

// One URL and whether the pattern under test should match it; a URL that does not parse is listed
// with false.
struct TestCase {
  const char* url;
  bool matches;
};

// Runs each case through p.test() with a non-fatal check, so one wrong case does not hide the
// rest. The pattern argument is used just for the failure text; p is what gets tested, and callers
// assert p.ok() before they dereference it.
void expect_matches(const UrlPattern& p, const char* pattern, std::initializer_list<TestCase> cases) {
  for (const auto& c : cases) EXPECT_EQ(p.test(c.url), c.matches) << pattern << " against " << c.url;
}

TEST(UrlPattern, ExactOriginMatchesAnyPathOnDefaultPort) {
  auto p = UrlPattern::create("https://app.lumox.example");
  ASSERT_TRUE(p.ok()) << p.error();
  EXPECT_EQ(p->protocol(), "https");
  EXPECT_EQ(p->hostname(), "app.lumox.example");
  // An empty port pattern matches just the scheme's default port. Parsing drops :443 from an https
  // URL, so that case matches below, while :8443 stays in the URL and fails.
  EXPECT_EQ(p->port(), "");
  EXPECT_EQ(p->pathname(), "*");
  // Components are compared one by one after parsing, so the origin text inside another host's
  // query does not count. Host case and credentials make no difference, a trailing dot makes
  // another host, and text that is no URL gives false, not an error.
  expect_matches(*p, "https://app.lumox.example",
                 {
                     {"https://app.lumox.example/app/task-league?standalone=1&sv=1.0.0.2#top", true},
                     {"https://app.lumox.example", true},
                     {"https://APP.Lumox.Example:443/x", true},
                     {"https://user:pw@app.lumox.example/", true},
                     {"https://app.lumox.example:8443/", false},
                     {"http://app.lumox.example/", false},
                     {"https://app.lumox.example./", false},
                     {"https://app.lumox.example.evil/", false},
                     {"https://evil.example/?https://app.lumox.example", false},
                     {"not a url", false},
                 });
}

// The dot after the star is literal: the bare domain has nothing to put before it, and
// alumox.example lacks it. The star itself may span dots, so a.b.lumox.example matches.
TEST(UrlPattern, SubdomainWildcardLeavesOutTheBareDomain) {
  auto p = UrlPattern::create("https://*.lumox.example");
  ASSERT_TRUE(p.ok()) << p.error();
  EXPECT_EQ(p->hostname(), "*.lumox.example");
  expect_matches(*p, "https://*.lumox.example",
                 {
                     {"https://accounts.lumox.example/signin", true},
                     {"https://a.b.lumox.example/", true},
                     {"https://lumox.example/", false},
                     {"https://alumox.example/", false},
                     {"https://a.lumox.example:444/", false},
                     {"https://a.lumox.example.evil/", false},
                     {"wss://a.lumox.example/", false},
                 });
}

// Shows the step before compiling, where a component the string does not mention stays unset.
// Unset and empty differ: an empty port pins the default port, while an unset search or hash lets
// anything through once compiled.
TEST(UrlPattern, ConstructorStringLeavesUnsetComponentsAbsent) {
  auto init = UrlPattern::parse_constructor_string("https://app.lumox.example");
  ASSERT_TRUE(init.ok()) << init.error();
  EXPECT_EQ(init->protocol, "https");
  EXPECT_EQ(init->hostname, "app.lumox.example");
  EXPECT_EQ(init->port, "");  // a hostname without a port means the default port
  // These fields are optionals, so the checks from here on ask whether a value is present, not
  // whether the text is empty.
  EXPECT_FALSE(init->username);
  EXPECT_FALSE(init->password);
  EXPECT_FALSE(init->pathname);
  EXPECT_FALSE(init->search);
  EXPECT_FALSE(init->hash);
  EXPECT_FALSE(init->base_url);

  auto with_path = UrlPattern::parse_constructor_string("https://app.lumox.example/app/x?y=1");
  ASSERT_TRUE(with_path.ok());
  EXPECT_EQ(with_path->pathname, "/app/x");
  // The search pattern is stored without its leading question mark.
  EXPECT_EQ(with_path->search, "y=1");
  EXPECT_FALSE(with_path->hash);

  // The grant table's own rules on top: any path, query and fragment on the default port.
  PatternInit grant = *init;
  // The parse already gave an empty port; setting it here keeps the default-port rule even if the
  // copied value were different.
  grant.port = "";
  grant.pathname = "*";
  // Search and hash are still unset in grant, yet the URL with ?q#f matches, which shows that
  // unset components compile to wildcards.
  auto p = UrlPattern::compile(grant);
  ASSERT_TRUE(p.ok()) << p.error();
  EXPECT_TRUE(p->test("https://app.lumox.example/anything?q#f"));
  EXPECT_FALSE(p->test("https://app.lumox.example:1/"));
}

TEST(UrlPattern, GroupsAndModifiers) {
  PatternInit init;
  // A named group stops at the next slash, while the star takes the rest, slashes included. Named
  // groups are reported under their name and unnamed ones under a running number that starts at 0,
  // hence "id" = "42" and "0" = "a/b".
  init.pathname = "/users/:id/*";
  auto p = UrlPattern::compile(init);
  ASSERT_TRUE(p.ok()) << p.error();
  auto m = p->exec("https://h.example/users/42/a/b");
  ASSERT_TRUE(m);
  // Fatal, because the lines below index into the groups.
  ASSERT_EQ(m->pathname.groups.size(), 2u);
  EXPECT_EQ(m->pathname.groups[0].first, "id");
  EXPECT_EQ(m->pathname.groups[0].second, "42");
  EXPECT_EQ(m->pathname.groups[1].first, "0");
  EXPECT_EQ(m->pathname.groups[1].second, "a/b");
  // The slash before the star is a fixed part of the pattern, so a path that ends at 42 does not
  // match.
  EXPECT_FALSE(p->test("https://h.example/users/42"));

  // The modifier covers the group together with the slash before it. Both may be missing, as in
  // /files, or both present, as in /files/x, but a lone trailing slash with no name fails.
  init.pathname = "/files/:name?";
  auto optional = UrlPattern::compile(init);
  ASSERT_TRUE(optional.ok());
  EXPECT_TRUE(optional->test("https://h.example/files"));
  EXPECT_TRUE(optional->test("https://h.example/files/x"));
  EXPECT_FALSE(optional->test("https://h.example/files/"));
  auto none = optional->exec("https://h.example/files");
  ASSERT_TRUE(none);
  // A group that took no part in the match is reported as nullopt, which keeps it apart from one
  // that matched empty text.
  EXPECT_EQ(none->pathname.groups[0].second, std::nullopt);

  // The braces repeat slash and name as a unit, at least once. The group's value is the whole run
  // without its first slash, so /a/x/y/z gives "x/y/z", and /a alone has no repetition and fails.
  init.pathname = "/a{/:rest}+";
  auto repeated = UrlPattern::compile(init);
  ASSERT_TRUE(repeated.ok());
  auto r = repeated->exec("https://h.example/a/x/y/z");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->pathname.groups[0].second, "x/y/z");
  EXPECT_FALSE(repeated->test("https://h.example/a"));

  // The pattern text holds one backslash, which makes the colon a plain character instead of the
  // start of a group named open.
  init.pathname = "/shop\\:open";
  auto escaped = UrlPattern::compile(init);
  ASSERT_TRUE(escaped.ok());
  EXPECT_TRUE(escaped->test("https://h.example/shop:open"));
}

TEST(UrlPattern, IgnoreCaseOnlyForPathSearchAndHash) {
  // The base URL comes before the ignore-case flag in the argument list, so nullopt stands in for
  // it here. The flag is off when left out, as the second pattern shows.
  auto p = UrlPattern::create("https://h.example/Docs/*", std::nullopt, true);
  ASSERT_TRUE(p.ok());
  EXPECT_TRUE(p->test("https://h.example/docs/x"));
  EXPECT_TRUE(p->test("https://h.example/DOCS/x"));
  auto sensitive = UrlPattern::create("https://h.example/Docs/*");
  ASSERT_TRUE(sensitive.ok());
  EXPECT_FALSE(sensitive->test("https://h.example/docs/x"));
}

TEST(UrlPattern, RegexpGroups) {
  PatternInit init;
  init.pathname = "/item/:id(\\d+)";
  auto digits = UrlPattern::compile(init);
  ASSERT_TRUE(digits.ok()) << digits.error();
  EXPECT_TRUE(digits->has_regexp_groups());
  EXPECT_TRUE(digits->test("https://h.example/item/123"));
  // The expression has to cover the whole segment: 12 fits \d+, but the a is left over.
  EXPECT_FALSE(digits->test("https://h.example/item/12a"));

  init.pathname = "/(blank|sourcedoc)";
  auto alternatives = UrlPattern::compile(init);
  ASSERT_TRUE(alternatives.ok());
  EXPECT_TRUE(alternatives->test("https://h.example/sourcedoc"));
  // The same whole-segment rule applies to alternatives: "blank" fits, but the final s does not.
  EXPECT_FALSE(alternatives->test("https://h.example/blanks"));

  // Outside the supported subset: refused when made, never guessed at.
  for (const char* re : {"/((?<x>a))", "/(a(?=b))", "/([[a-z]--a])", "/(\\p{L}+)", "/x(a*)*", "/((?<x>a)\\k<x>)", "/(^a)", "/(a{2,1})"}) {
    // One init is reused, with its pathname replaced in each round. The fatal check ends the test
    // at the first pattern that is accepted, since there would be no error to read.
    init.pathname = re;
    auto refused = UrlPattern::compile(init);
    ASSERT_FALSE(refused.ok()) << re;
    // The runner for the web-platform-tests table looks for this same phrase to tell refusals from
    // failures, so a new wording has to change in both places.
    EXPECT_NE(refused.error().find("is not supported"), std::string::npos) << refused.error();
  }
}

TEST(UrlPattern, LargeInputsAndPatternsStayBounded) {
  PatternInit init;
  // Nested counts multiply: 100 x 100 x 100 asks for 1,000,000 copies of a from a very short
  // pattern. It has to be refused at compile time.
  init.pathname = "/((?:(?:a{100}){100}){100})";
  auto huge = UrlPattern::compile(init);
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error(), "pathname pattern \"/((?:(?:a{100}){100}){100})\": pattern too complex");

  // Several repeatable parts in one pattern give the matcher many ways to split a path. Here :a
  // takes the whole run of q, the {-:b} part repeats zero times, and the last segment is x.
  init.pathname = "/:a{-:b}*/(x|y)+";
  auto p = UrlPattern::compile(init);
  ASSERT_TRUE(p.ok()) << p.error();
  std::string long_path = "https://h.example/";
  long_path.append(1'000'000, 'q');  // a large data: URL is this long
  long_path += "/x";
  EXPECT_TRUE(p->test(long_path));
  // Changing just the last character means the mismatch shows only after the million characters
  // before it, the costly case for a matcher that retries.
  long_path.back() = 'z';
  EXPECT_FALSE(p->test(long_path));
}

TEST(UrlPattern, ErrorsSayWhy) {
  EXPECT_EQ(UrlPattern::create("/relative/*").error(), "a relative pattern needs a base URL");
  // The base supplies the host, but its path and query do not become conditions: /app/x matches
  // without the ?x of the base.
  auto rel = UrlPattern::create("/app/*", "https://app.lumox.example/start?x");
  ASSERT_TRUE(rel.ok()) << rel.error();
  EXPECT_EQ(rel->hostname(), "app.lumox.example");
  EXPECT_TRUE(rel->test("https://app.lumox.example/app/x"));
  EXPECT_FALSE(UrlPattern::create("https://exa mple.com").ok());
  EXPECT_FALSE(UrlPattern::create("https://{example.com").ok());
  PatternInit dup;
  // Two groups with one name would make the result ambiguous, so compiling fails.
  dup.pathname = "/:a/:a";
  auto d = UrlPattern::compile(dup);
  ASSERT_FALSE(d.ok());
  EXPECT_NE(d.error().find("duplicate"), std::string::npos) << d.error();
}

}  // namespace
}  // namespace lx::url
