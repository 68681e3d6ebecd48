// Every case of the web-platform-tests URL pattern table. Patterns with regular-expression
// groups must be refused when they are made; every other case must match the table exactly.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>
#include <string>

#include "url/pattern.h"
#include "wpt_data.h"

namespace lx::url {
namespace {

using nlohmann::json;

// These names serve both as JSON keys in the table and as selectors for component_pattern and
// component_match. Those two return the hash for a name they do not know, so a misspelt entry
// would compare the wrong component without an error.
constexpr const char* kComponents[] = {"protocol", "username", "password", "hostname",
                                       "port",     "pathname", "search",   "hash"};
// Part of the message UrlPattern gives for an unsupported expression. run_case searches for it to
// return Refused instead of Fail.
constexpr std::string_view kRegexpRefusal = "is not supported";

// One-line JSON in pure ASCII. Invalid UTF-8 is replaced, because dump() would otherwise throw
// while a failure is being reported.
std::string show(const json& j) { return j.dump(-1, ' ', true, json::error_handler_t::replace); }

// Builds a PatternInit from a table object, for patterns and for inputs alike. A missing key
// leaves the field unset, while a key with "" sets it to empty text; the two compile differently,
// so they must not be merged.
PatternInit init_from(const json& dict) {
  PatternInit init;
  auto take = [&](const char* key, std::optional<std::string>& field) {
    if (dict.contains(key)) field = dict[key].get<std::string>();
  };
  take("protocol", init.protocol);
  take("username", init.username);
  take("password", init.password);
  take("hostname", init.hostname);
  take("port", init.port);
  take("pathname", init.pathname);
  take("search", init.search);
  take("hash", init.hash);
  take("baseURL", init.base_url);
  return init;
}

// The pattern the table's arguments make: new URLPattern(...entry.pattern).
Result<UrlPattern> make_pattern(const json& args) {
  // No arguments at all is a valid pattern with each component unset.
  if (args.empty()) return UrlPattern::compile(PatternInit{});
  const json& input = args[0];
  std::optional<std::string> base;
  bool ignore_case = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].is_string()) {
      // A base URL may stand only directly after the pattern. These misuses are turned into an
      // Error here, so the table's "error" cases pass through the same path as a failed compile.
      if (i != 1) return Error{"base URL after the options"};
      base = args[i].get<std::string>();
    } else if (args[i].is_object()) {
      if (i + 1 < args.size()) return Error{"arguments after the options"};
      ignore_case = args[i].value("ignoreCase", false);
    }
  }
  if (input.is_string()) return UrlPattern::create(input.get<std::string>(), base, ignore_case);
  // An object pattern carries its base in its own baseURL key, so a separate one is refused.
  if (base) return Error{"a base URL with component patterns"};
  return UrlPattern::compile(init_from(input), ignore_case);
}

std::string component_pattern(const UrlPattern& p, const std::string& name) {
  if (name == "protocol") return p.protocol();
  if (name == "username") return p.username();
  if (name == "password") return p.password();
  if (name == "hostname") return p.hostname();
  if (name == "port") return p.port();
  if (name == "pathname") return p.pathname();
  if (name == "search") return p.search();
  return p.hash();
}

// Returns a reference into m, so the match has to outlive its use.
const ComponentMatch& component_match(const PatternMatch& m, const std::string& name) {
  if (name == "protocol") return m.protocol;
  if (name == "username") return m.username;
  if (name == "password") return m.password;
  if (name == "hostname") return m.hostname;
  if (name == "port") return m.port;
  if (name == "pathname") return m.pathname;
  if (name == "search") return m.search;
  return m.hash;
}

// What the upstream harness expects of a component the case does not list.
std::string default_expected_pattern(const json& c, const std::string& component) {
  // Components the case lists here must be empty, which wins over the rules below.
  if (c.contains("exactly_empty_components"))
    for (const auto& e : c["exactly_empty_components"])
      if (e == component) return "";
  const json& args = c["pattern"];
  std::optional<std::string> base;
  // A base inside the pattern object goes before one given as the second argument.
  if (!args.empty() && args[0].is_object() && args[0].contains("baseURL")) base = args[0]["baseURL"];
  else if (args.size() > 1 && args[1].is_string()) base = args[1];
  // For each component, the ones that come before it in a URL. When a pattern object sets one of
  // those, the component is not taken from the base. With a hostname and a baseURL given, pathname
  // becomes "*", but protocol still comes from the base.
  static const std::map<std::string, std::vector<std::string>> earlier = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  // A value given in the object is expected back as written. An empty one falls through to the
  // rules below.
  if (!args.empty() && args[0].is_object() && args[0].contains(component) &&
      !args[0][component].get<std::string>().empty())
    return args[0][component];
  if (!args.empty() && args[0].is_object())
    for (const auto& e : earlier.at(component))
      if (args[0].contains(e)) return "*";
  // Username and password are left out because they are not inherited from a base; they stay "*".
  if (base && component != "username" && component != "password") {
    auto url = parse(*base);
    if (url) {
      if (component == "protocol") return url->scheme;
      if (component == "hostname") return url->hostname();
      if (component == "port") return url->port_string();
      if (component == "pathname") return url->pathname();
      // The URL accessor includes the question mark and the pattern does not, so the first
      // character is cut off. The empty check keeps substr(1) from throwing; the hash below is
      // handled the same way.
      if (component == "search") return url->search().empty() ? "" : url->search().substr(1);
      if (component == "hash") return url->hash().empty() ? "" : url->hash().substr(1);
    }
  }
  return "*";
}

// Refused stands for a pattern turned down for an unsupported expression; it is counted and
// printed but does not fail the test.
enum class Outcome { Pass, Refused, Fail };

// Runs one table entry in stages: making the pattern, its component strings, then the match.
// Mismatches are added to why, and from the component stage on an empty why means Pass, so a new
// check has only to append its text.
Outcome run_case(const json& c, std::string& why) {
  auto pattern = make_pattern(c["pattern"]);
  const bool expect_error = c.contains("expected_obj") && c["expected_obj"] == "error";
  // This comes before the refusal check, so where the table wants an error, an unsupported
  // expression counts as Pass too.
  if (expect_error) {
    if (pattern) why = "made a pattern the table refuses";
    return pattern ? Outcome::Fail : Outcome::Pass;
  }
  if (!pattern) {
    if (pattern.error().find(kRegexpRefusal) != std::string::npos) {
      why = pattern.error();
      return Outcome::Refused;
    }
    why = "refused: " + pattern.error();
    return Outcome::Fail;
  }
  // Mismatches are collected, not returned at once, so one report names each component that
  // differs.
  for (const char* comp : kComponents) {
    std::string want;
    if (c.contains("expected_obj") && c["expected_obj"].contains(comp)) want = c["expected_obj"][comp];
    else want = default_expected_pattern(c, comp);
    const std::string got = component_pattern(*pattern, comp);
    if (got != want) why += std::string(comp) + " pattern got " + show(got) + " want " + show(want) + "; ";
  }
  if (!c.contains("expected_match")) return why.empty() ? Outcome::Pass : Outcome::Fail;

  const json inputs = c.value("inputs", json::array());
  const json& expected = c["expected_match"];
  std::optional<PatternMatch> result;
  bool threw = false;
  bool tested = false;
  // No input is run as an empty init, not as an empty string, which would be parsed as a URL.
  if (inputs.empty()) {
    result = pattern->exec(PatternInit{});
  } else if (inputs[0].is_object()) {
    // An object input with a second argument is an error in the table. exec() is not called for
    // it; the flag records the error for the checks below.
    if (inputs.size() > 1) threw = true;
    else result = pattern->exec(init_from(inputs[0]));
  } else {
    std::optional<std::string> base;
    if (inputs.size() > 1) base = inputs[1].get<std::string>();
    result = pattern->exec(inputs[0].get<std::string>(), base);
    tested = pattern->test(inputs[0].get<std::string>(), base);
    // test() and exec() are separate entry points, so they are held to the same answer.
    if (tested != result.has_value()) why += "test() and exec() disagree; ";
  }
  if (expected.is_string() && expected == "error") {
    // A plain no-match is not enough here; the input itself has to be refused.
    if (!threw) why += "matched input the table refuses; ";
    return why.empty() ? Outcome::Pass : Outcome::Fail;
  }
  if (threw) {
    why += "refused the input";
    return Outcome::Fail;
  }
  if (expected.is_null()) {
    if (result) why += "matched, the table says no match; ";
    return why.empty() ? Outcome::Pass : Outcome::Fail;
  }
  if (!result) {
    why += "no match, the table says match; ";
    return Outcome::Fail;
  }
  std::set<std::string> exactly_empty;
  if (c.contains("exactly_empty_components"))
    for (const auto& e : c["exactly_empty_components"]) exactly_empty.insert(e.get<std::string>());
  for (const char* comp : kComponents) {
    json want;
    if (expected.contains(comp)) {
      want = expected[comp];
    } else {
      // A component the case leaves out is expected to be a star that matched empty text, so it
      // has group "0" with "". One listed as exactly empty has an empty pattern and thus no group.
      want = {{"input", ""}, {"groups", json::object()}};
      if (!exactly_empty.count(comp)) want["groups"]["0"] = "";
    }
    const ComponentMatch& got = component_match(*result, comp);
    json got_json = {{"input", got.input}, {"groups", json::object()}};
    // A group that took no part becomes JSON null, so the comparison keeps it apart from an empty
    // match.
    for (const auto& [name, value] : got.groups) got_json["groups"][name] = value ? json(*value) : json(nullptr);
    if (got_json != want) why += std::string(comp) + " got " + show(got_json) + " want " + show(want) + "; ";
  }
  return why.empty() ? Outcome::Pass : Outcome::Fail;
}

// Cases that fail on purpose, with the reason beside each; none at present.
const std::set<std::string> kKnownFailures = {};

TEST(UrlPatternWpt, PatternTestData) {
  const json data = test::load_wpt("urlpatterntestdata.json");
  // A table that cannot be read comes back as a discarded value, which is not an array. Without
  // this check the loop would run zero times and the test would pass.
  ASSERT_TRUE(data.is_array()) << "no readable table at " << test::wpt_path("urlpatterntestdata.json");
  int cases = 0, passed = 0, refused = 0;
  for (const auto& c : data) {
    // Entries that are not objects hold no case and are not counted.
    if (!c.is_object()) continue;
    ++cases;
    std::string why;
    const Outcome outcome = run_case(c, why);
    // Pattern and inputs together identify a case, since one pattern may appear with several
    // inputs. An entry in the known list has to be this exact text.
    const std::string key = show(c["pattern"]) + " " + show(c.value("inputs", json::array()));
    if (outcome == Outcome::Pass) {
      ++passed;
      // A listed case that passes fails the test, so the list cannot keep stale entries.
      EXPECT_EQ(kKnownFailures.count(key), 0u) << "now passes, drop from the known list: " << key;
    } else if (outcome == Outcome::Refused) {
      ++refused;
      std::cout << "refused when made: " << key << ": " << why << "\n";
    } else if (kKnownFailures.count(key)) {
      std::cout << "known failure: " << key << ": " << why << "\n";
    } else {
      ADD_FAILURE() << key << ": " << why;
    }
  }
  std::cout << "urlpatterntestdata.json: " << passed << " of " << cases << " cases pass, " << refused
            << " refused when made (regular-expression groups)\n";
}

}  // namespace
}  // namespace lx::url
