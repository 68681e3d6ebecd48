// URL patterns from a constructor string, compiled once and tested many times.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sys/result.h"
#include "url/url.h"

namespace lx::url {

// The eight component pattern strings of a pattern; none = the component was not given.
struct PatternInit {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash;
  // A URL that supplies the components the pattern leaves out (as the standard's baseURL).
  std::optional<std::string> base_url;
};

// What one component matched: its input and each group's value (none: the group took no part).
struct ComponentMatch {
  std::string input;
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

struct PatternMatch {
  ComponentMatch protocol, username, password, hostname, port, pathname, search, hash;
};

class UrlPattern {
 public:
  // Splits a constructor string into its components (no component is compiled yet). With a
  // base, the result's base_url is set to it.
  static Result<PatternInit> parse_constructor_string(std::string_view input,
                                                      std::optional<std::string_view> base = std::nullopt);
  // Compiles every component; an absent one becomes "*". Regular-expression groups "(...)"
  // outside a small supported subset (literals, ".", classes, "(?:...)", "|", quantifiers)
  // are refused here with a clear error rather than ever mis-matching.
  static Result<UrlPattern> compile(const PatternInit& init, bool ignore_case = false);
  static Result<UrlPattern> create(std::string_view constructor_string,
                                   std::optional<std::string_view> base = std::nullopt);
  static Result<UrlPattern> create(std::string_view constructor_string, std::optional<std::string_view> base,
                                   bool ignore_case);

  bool test(const Url& url) const;
  bool test(std::string_view input, std::optional<std::string_view> base = std::nullopt) const;

  // As test, with the input and group values of every component; none when it does not match.
  std::optional<PatternMatch> exec(const Url& url) const;
  std::optional<PatternMatch> exec(std::string_view input, std::optional<std::string_view> base = std::nullopt) const;
  // Components given one by one are canonicalised the way a URL's would be; base_url fills in
  // the ones left out. A component that does not canonicalise means no match.
  std::optional<PatternMatch> exec(const PatternInit& input) const;

  // Whether a component uses a "(...)" regular-expression group (only a small, exactly matched
  // subset of JavaScript expressions is accepted; the rest are refused by compile).
  bool has_regexp_groups() const;

  // The normalised pattern string of each component.
  std::string protocol() const;
  std::string username() const;
  std::string password() const;
  std::string hostname() const;
  std::string port() const;
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;

  UrlPattern(UrlPattern&&) noexcept;
  UrlPattern& operator=(UrlPattern&&) noexcept;
  ~UrlPattern();

 private:
  struct Impl;
  explicit UrlPattern(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace lx::url
