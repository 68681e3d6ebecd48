// Every case of the web-platform-tests URL tables: urltestdata.json and toascii.json.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>

#include "url/url.h"
#include "wpt_data.h"

namespace lx::url {
namespace {

using nlohmann::json;

// ASCII-only output with invalid UTF-8 replaced, so printing a case can neither throw nor garble
// the log.
std::string show(const json& c) { return c.dump(-1, ' ', true, json::error_handler_t::replace); }

// Compares one urltestdata case; returns the mismatch, or "" when it passes.
std::string check_url_case(const json& c) {
  const std::string input = c["input"];
  // A placeholder error that both branches below overwrite.
  Result<Url> url = Error{""};
  if (c["base"].is_null()) {
    url = parse(input);
  } else {
    url = parse(input, c["base"].get<std::string>());
  }
  // Where the table wants a failure, any error passes; its text is not compared.
  if (c.value("failure", false)) return url ? "parsed as " + url->href() : "";
  if (!url) return "failed: " + url.error();
  std::string diff;
  // Compares just the keys the case lists and appends each mismatch, so diff stays empty when they
  // all agree.
  auto cmp = [&](const char* key, const std::string& got) {
    if (c.contains(key) && c[key].get<std::string>() != got)
      diff += std::string(key) + " got \"" + got + "\" want \"" + c[key].get<std::string>() + "\"; ";
  };
  cmp("href", url->href());
  cmp("origin", url->origin());
  cmp("protocol", url->protocol());
  cmp("username", url->username);
  cmp("password", url->password);
  // This one includes a port that is not the default, while hostname below leaves it out.
  cmp("host", url->host_serialized());
  cmp("hostname", url->hostname());
  cmp("port", url->port_string());
  cmp("pathname", url->pathname());
  cmp("search", url->search());
  cmp("hash", url->hash());
  return diff;
}

// Cases that fail on purpose, with the reason beside each; none at present.
const std::set<std::string> kKnownUrlFailures = {};
const std::set<std::string> kKnownToAsciiFailures = {};

// The known lists are written with JSON escapes so the file stays ASCII.
std::string escaped(const std::string& s) {
  // Dumps the text as a JSON string to get its escapes; the next line cuts off the surrounding
  // quotes.
  const std::string quoted = json(s).dump(-1, ' ', true, json::error_handler_t::replace);
  return quoted.substr(1, quoted.size() - 2);
}

TEST(UrlWpt, UrlTestData) {
  const json data = test::load_wpt("urltestdata.json");
  // An unreadable table is not an array, so it stops here instead of passing with no cases.
  ASSERT_TRUE(data.is_array()) << "no readable table at " << test::wpt_path("urltestdata.json");
  int cases = 0, passed = 0;
  for (const auto& c : data) {
    if (!c.is_object()) continue;
    ++cases;
    const std::string diff = check_url_case(c);
    const std::string input = c["input"];
    if (diff.empty()) {
      ++passed;
      // The key is the input alone, without the base. Cases that share an input share one entry,
      // so listing it while one of them passes is reported here.
      EXPECT_EQ(kKnownUrlFailures.count(escaped(input)), 0u) << "now passes, drop from the known list: " << show(c);
      continue;
    }
    // A listed failure is printed and skipped, so it counts as a case but not as passed.
    if (kKnownUrlFailures.count(escaped(input))) {
      std::cout << "known failure: " << show(c["input"]) << " base " << show(c["base"]) << ": " << diff << "\n";
      continue;
    }
    ADD_FAILURE() << show(c["input"]) << " base " << show(c["base"]) << ": " << diff;
  }
  std::cout << "urltestdata.json: " << passed << " of " << cases << " cases pass\n";
}

TEST(UrlWpt, ToAscii) {
  const json data = test::load_wpt("toascii.json");
  ASSERT_TRUE(data.is_array()) << "no readable table at " << test::wpt_path("toascii.json");
  int cases = 0, passed = 0;
  for (const auto& c : data) {
    if (!c.is_object()) continue;
    ++cases;
    const std::string input = c["input"];
    // As a host of a special URL (the domain parser) and through parse_host directly.
    auto url = parse("https://" + input + "/x");
    std::string diff;
    // A null output means the host has to be refused, by parse here and by parse_host below.
    if (c["output"].is_null()) {
      if (url) diff = "parsed as " + url->hostname();
    } else if (!url) {
      diff = "failed: " + url.error();
    } else if (url->hostname() != c["output"].get<std::string>()) {
      diff = "got " + url->hostname();
    }
    // Hosts can be parsed without a URL around them, and both ways have to agree on the result.
    auto host = parse_host(input, true);
    // Skipped when parse already differs, so the first reason is the one reported.
    if (diff.empty()) {
      // For a null output success is the mismatch; otherwise it is a failure or another host. The
      // result is dereferenced only after the check that it holds one.
      if (c["output"].is_null() ? host.ok() : (!host || *host != c["output"].get<std::string>()))
        diff = "parse_host differs from parse";
    }
    if (diff.empty()) {
      ++passed;
      EXPECT_EQ(kKnownToAsciiFailures.count(escaped(input)), 0u) << "now passes, drop from the known list: " << show(c);
      continue;
    }
    // Reached only with a mismatch, since passing cases have already moved on.
    if (kKnownToAsciiFailures.count(escaped(input))) {
      std::cout << "known failure: " << show(c["input"]) << ": " << diff << "\n";
      continue;
    }
    ADD_FAILURE() << show(c["input"]) << " want " << show(c["output"]) << ": " << diff;
  }
  std::cout << "toascii.json: " << passed << " of " << cases << " cases pass\n";
}

}  // namespace
}  // namespace lx::url
