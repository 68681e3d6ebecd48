// A WHATWG URL parser: parse with an optional base, serialise, origin, host serialisation.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"

namespace lx::url {

struct Url {
  std::string scheme;                 // lower case, without ":"
  std::string username;               // percent-encoded
  std::string password;               // percent-encoded
  std::optional<std::string> host;    // serialised host (domain, "[v6]", IPv4 dotted, opaque); none = null host
  std::optional<uint16_t> port;       // none when absent or the scheme's default
  bool opaque_path = false;           // true: path[0] holds the opaque path
  std::vector<std::string> path;      // path segments (percent-encoded)
  std::optional<std::string> query;   // without "?"
  std::optional<std::string> fragment;  // without "#"

  std::string href() const;
  std::string origin() const;          // "null" for opaque origins
  std::string protocol() const;        // scheme + ":"
  std::string host_serialized() const; // host[:port], "" when null
  std::string hostname() const;        // host or ""
  std::string port_string() const;     // "" or decimal
  std::string pathname() const;
  std::string search() const;          // "" or "?" + query (empty query gives "")
  std::string hash() const;            // "" or "#" + fragment
  bool is_special() const;
};

// Parses input against an optional base. The error text says why parsing failed.
Result<Url> parse(std::string_view input, const Url* base = nullptr);
Result<Url> parse(std::string_view input, std::string_view base);

// The host parser alone (domain to ASCII, IPv4, IPv6, opaque when !special); the serialised host.
Result<std::string> parse_host(std::string_view input, bool is_special);

}  // namespace lx::url
