// URL patterns from a constructor string, compiled once and tested many times.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sys/result.h"
#include "url/url.h"

namespace lx::url {

// The eight component pattern strings of a pattern; none = the component was not given.
struct PatternInit {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash;
};

class UrlPattern {
 public:
  // Splits a constructor string into its components (no component is compiled yet).
  static Result<PatternInit> parse_constructor_string(std::string_view input,
                                                      std::optional<std::string_view> base = std::nullopt);
  // Compiles every component; an absent one becomes "*". Regular-expression groups "(...)"
  // are refused here with a clear error rather than ever mis-matching.
  static Result<UrlPattern> compile(const PatternInit& init, bool ignore_case = false);
  static Result<UrlPattern> create(std::string_view constructor_string,
                                   std::optional<std::string_view> base = std::nullopt);

  bool test(const Url& url) const;
  bool test(std::string_view input, std::optional<std::string_view> base = std::nullopt) const;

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
