// libFuzzer target over the URL parser, the host parser and URL patterns. Built and run by
// fuzz.sh, never by the normal build. Besides crashes and sanitizer reports it checks that
// parsing is idempotent: parse(href(parse(x))) gives the same URL as parse(x).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "url/pattern.h"
#include "url/pattern_canonicalize.h"
#include "url/pattern_matcher.h"
#include "url/pattern_parts.h"
#include "sys/text.h"
#include "url/url.h"

namespace {

void fail(const char* what, std::string_view a, std::string_view b) {
  std::fprintf(stderr, "%s\n  first:  %.*s\n  second: %.*s\n", what, static_cast<int>(a.size()), a.data(),
               static_cast<int>(b.size()), b.data());
  std::abort();
}

bool same(const lx::url::Url& a, const lx::url::Url& b) {
  return a.scheme == b.scheme && a.username == b.username && a.password == b.password && a.host == b.host &&
         a.port == b.port && a.opaque_path == b.opaque_path && a.path == b.path && a.query == b.query &&
         a.fragment == b.fragment;
}

void check_round_trip(const lx::url::Url& url) {
  const std::string href = url.href();
  auto again = lx::url::parse(href);
  if (!again) fail("serialised URL does not parse", href, again.error());
  if (!same(url, *again)) fail("serialised URL parses differently", href, again->href());
}

// Pieces of the input separated by NUL bytes.
std::vector<std::string_view> split(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '\0') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0] % 5;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto pieces = split(rest);
  switch (mode) {
    case 0: {  // URL, with a base when there is a second piece
      auto url = lx::url::parse(pieces[0]);
      if (url) {
        check_round_trip(*url);
        (void)url->origin();
        (void)url->host_serialized();
      }
      if (pieces.size() > 1) {
        auto relative = lx::url::parse(pieces[1], pieces[0]);
        if (relative) check_round_trip(*relative);
      }
      break;
    }
    case 1: {  // host alone
      for (bool special : {true, false}) {
        auto host = lx::url::parse_host(pieces[0], special);
        if (host && special) {
          auto again = lx::url::parse_host(*host, true);
          if (!again || *again != *host) fail("serialised host parses differently", *host, again ? *again : again.error());
        }
      }
      break;
    }
    case 2: {  // constructor string, tested against a URL
      auto pattern = lx::url::UrlPattern::create(pieces[0], pieces.size() > 2 ? std::optional(pieces[2]) : std::nullopt,
                                                 (data[0] & 8) != 0);
      if (!pattern) break;
      (void)pattern->protocol();
      (void)pattern->pathname();
      (void)pattern->hostname();
      if (pieces.size() > 1) {
        const bool t = pattern->test(pieces[1]);
        const bool e = pattern->exec(pieces[1]).has_value();
        if (t != e) fail("test() and exec() disagree", pieces[0], pieces[1]);
      }
      break;
    }
    case 3: {  // component patterns and component inputs
      lx::url::PatternInit init;
      std::optional<std::string>* fields[] = {&init.protocol, &init.username, &init.password, &init.hostname,
                                              &init.port,     &init.pathname, &init.search,   &init.hash};
      for (size_t i = 0; i < pieces.size() && i < 8; ++i)
        if (!pieces[i].empty()) *fields[(i + data[0] / 4) % 8] = std::string(pieces[i]);
      auto pattern = lx::url::UrlPattern::compile(init, (data[0] & 16) != 0);
      if (!pattern) break;
      lx::url::PatternInit input;
      std::optional<std::string>* in_fields[] = {&input.protocol, &input.username, &input.password, &input.hostname,
                                                 &input.port,     &input.pathname, &input.search,   &input.hash};
      for (size_t i = 8; i < pieces.size() && i < 16; ++i) *in_fields[i - 8] = std::string(pieces[i]);
      (void)pattern->exec(input);
      // The normalised pattern strings need not compile again: the standard canonicalises each
      // piece of fixed text on its own ("o{}?1" becomes "o" and "0.0.0.1"), so only their
      // making is exercised here.
      (void)pattern->hostname();
      (void)pattern->search();
      break;
    }
    case 4: {  // the shortcuts for common shapes against the general matcher
      if (pieces.size() < 2) break;
      // The public entry points hand the matcher valid UTF-8 only.
      const std::string pattern_text = lx::sys::to_utf8_lossy(pieces[0]);
      const std::string subject = lx::sys::to_utf8_lossy(pieces[1]);
      lx::url::PatternOptions options =
          (data[0] & 8) ? lx::url::pathname_options() : ((data[0] & 16) ? lx::url::hostname_options() : lx::url::default_options());
      options.ignore_case = (data[0] & 32) != 0;
      auto parts = lx::url::parse_pattern_string(
          pattern_text, options, [](std::string_view v) -> lx::Result<std::string> { return std::string(v); });
      if (!parts) break;
      auto fast = lx::url::ComponentMatcher::build(*parts, options);
      auto general = lx::url::ComponentMatcher::build(*parts, options, true);
      if (fast.ok() != general.ok()) fail("shortcut and general matcher differ in building", pattern_text, subject);
      if (!fast) break;
      if (fast->match(subject) != general->match(subject))
        fail("shortcut and general matcher differ", pattern_text, subject);
      break;
    }
  }
  return 0;
}
