/*
 * Brings component text into the form a parsed URL would have, and completes a set of components
 * from a base URL. Most canonicalisers run the basic parser from one chosen state on a throwaway
 * URL and read the affected field back. They serve both as encoders for the literal text inside
 * patterns and, through process_init, for whole input components. process_init first inherits from
 * the base, then lets given components overwrite the result; the protocol is settled before the
 * port and pathname, which depend on it.
 */
#include "url/pattern_canonicalize.h"

#include "url/basic_parser.h"
#include "url/pattern_parts.h"
#include "url/percent_encode.h"

namespace lx::url {
namespace {

// The throwaway URL the setters run against: https://dummy.invalid/
Url dummy_url() {
  Url url;
  url.scheme = "https";
  url.host = "dummy.invalid";
  // One empty segment is the path "/".
  url.path.assign(1, std::string());
  return url;
}

// For a pattern, "\/a" and "{/a}" also begin with a slash once the syntax is read, so they count
// as absolute. For a plain input only a literal leading "/" does.
bool is_absolute_pathname(std::string_view input, InitKind kind) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (kind == InitKind::Url) return false;
  if (input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// Base URL text is literal, so a "*" in its path has to be escaped before it joins a pattern, or
// it would turn into a wildcard.
std::string base_string(std::string_view input, InitKind kind) {
  return kind == InitKind::Pattern ? escape_pattern_string(input) : std::string(input);
}

}  // namespace

Result<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  // Parsing a complete URL validates the scheme and normalises its case: "HTTPS" comes back as
  // "https".
  auto url = parse(std::string(value) + "://dummy.invalid/");
  if (!url) return Error{"invalid protocol \"" + std::string(value) + "\""};
  return url->scheme;
}

Result<std::string> canonicalize_username(std::string_view value) { return percent_encode(value, EncodeSet::Userinfo); }

Result<std::string> canonicalize_password(std::string_view value) { return percent_encode(value, EncodeSet::Userinfo); }

Result<std::string> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  // The dummy's https scheme makes the parser treat the value as a domain, so "EXAMPLE.com"
  // becomes "example.com".
  Url url = dummy_url();
  if (auto st = basic_parse(value, nullptr, url, ParserState::Hostname); !st)
    return Error{"invalid hostname \"" + std::string(value) + "\": " + st.error()};
  return url.host ? *url.host : std::string();
}

// Checks characters only and does not parse an address, because a pattern's literal text may be
// just a fragment such as "[ab:". Hex digits are lower-cased, so "[AB::1]" gives "[ab::1]"; a dot
// is refused.
Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string out;
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (!is_ascii_hex(b) && c != '[' && c != ']' && c != ':')
      return Error{"invalid IPv6 hostname \"" + std::string(value) + "\""};
    out.push_back(static_cast<char>(ascii_lower(b)));
  }
  return out;
}

Result<std::string> canonicalize_port(std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  // The scheme decides whether the port is its default: "443" under "https" leaves url.port unset
  // and gives "". Without a protocol the scheme is empty and has no default port.
  url.scheme = protocol ? std::string(*protocol) : std::string();
  if (auto st = basic_parse(value, nullptr, url, ParserState::Port); !st)
    return Error{"invalid port \"" + std::string(value) + "\""};
  return url.port ? std::to_string(*url.port) : std::string();
}

Result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leading_slash = value[0] == '/';
  // A fragment without a leading slash must not gain one, nor be read as a dot segment. "." is
  // parsed as "/-." and comes back as "." once the two added characters are cut; after a bare "/"
  // it would have vanished.
  std::string modified = leading_slash ? std::string() : std::string("/-");
  modified += value;
  Url url = dummy_url();
  // The parser appends segments, so the dummy's empty one would otherwise show up as an extra
  // leading slash.
  url.path.clear();
  if (auto st = basic_parse(modified, nullptr, url, ParserState::PathStart); !st)
    return Error{"invalid pathname \"" + std::string(value) + "\""};
  std::string result = url.pathname();
  if (!leading_slash) result.erase(0, 2);
  return result;
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  url.opaque_path = true;
  // The opaque path is held in a single segment, which starts out empty for the parser to fill.
  url.path.assign(1, std::string());
  if (auto st = basic_parse(value, nullptr, url, ParserState::OpaquePath); !st)
    return Error{"invalid pathname \"" + std::string(value) + "\""};
  return url.pathname();
}

Result<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  // The query has to exist before the parser starts in this state, and the return below
  // dereferences it. canonicalize_hash does the same with the fragment.
  url.query = std::string();
  if (auto st = basic_parse(value, nullptr, url, ParserState::Query); !st)
    return Error{"invalid search \"" + std::string(value) + "\""};
  return *url.query;
}

Result<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  url.fragment = std::string();
  if (auto st = basic_parse(value, nullptr, url, ParserState::Fragment); !st)
    return Error{"invalid hash \"" + std::string(value) + "\""};
  return *url.fragment;
}

Result<PatternInit> process_init(const PatternInit& init, InitKind kind) {
  PatternInit result;
  // For an input, a missing component means empty. For a pattern it stays absent, so that compile
  // can turn it into "*".
  if (kind == InitKind::Url) {
    for (auto* field : {&result.protocol, &result.username, &result.password, &result.hostname, &result.port,
                        &result.pathname, &result.search, &result.hash})
      *field = std::string();
  }
  std::optional<Url> base;
  if (init.base_url) {
    auto parsed = parse(*init.base_url);
    if (!parsed) return Error{"invalid base URL: " + parsed.error()};
    base = std::move(*parsed);
    if (!init.protocol) result.protocol = base_string(base->scheme, kind);
    // Credentials are inherited for inputs only; a pattern leaves them absent, so they end up
    // matching anything.
    if (kind != InitKind::Pattern && !init.protocol && !init.hostname && !init.port && !init.username)
      result.username = base_string(base->username, kind);
    if (kind != InitKind::Pattern && !init.protocol && !init.hostname && !init.port && !init.username &&
        !init.password)
      result.password = base_string(base->password, kind);
    if (!init.protocol && !init.hostname) result.hostname = base_string(base->hostname(), kind);
    // A port is only digits, so it needs no escaping.
    if (!init.protocol && !init.hostname && !init.port) result.port = base->port_string();
    if (!init.protocol && !init.hostname && !init.port && !init.pathname)
      result.pathname = base_string(base->pathname(), kind);
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search)
      result.search = base_string(base->query.value_or(""), kind);
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search && !init.hash)
      result.hash = base_string(base->fragment.value_or(""), kind);
  }
  const bool pattern = kind == InitKind::Pattern;
  if (init.protocol) {
    std::string_view v = *init.protocol;
    // Accepts the "https:" spelling by dropping a single trailing colon.
    if (!v.empty() && v.back() == ':') v.remove_suffix(1);
    // Pattern text is kept as written here and below, because canonicalising it whole would damage
    // syntax such as "{" or "*". compile encodes it later through its callbacks.
    if (pattern) {
      result.protocol = std::string(v);
    } else {
      auto c = canonicalize_protocol(v);
      if (!c) return c.take_error();
      result.protocol = std::move(*c);
    }
  }
  if (init.username) {
    if (pattern) {
      result.username = *init.username;
    } else {
      auto c = canonicalize_username(*init.username);
      if (!c) return c.take_error();
      result.username = std::move(*c);
    }
  }
  if (init.password) {
    if (pattern) {
      result.password = *init.password;
    } else {
      auto c = canonicalize_password(*init.password);
      if (!c) return c.take_error();
      result.password = std::move(*c);
    }
  }
  if (init.hostname) {
    if (pattern) {
      result.hostname = *init.hostname;
    } else {
      auto c = canonicalize_hostname(*init.hostname);
      if (!c) return c.take_error();
      result.hostname = std::move(*c);
    }
  }
  // Read only now, so that it holds the given protocol, the inherited one, or "" when there is
  // neither.
  const std::string protocol = result.protocol.value_or("");
  if (init.port) {
    if (pattern) {
      result.port = *init.port;
    } else {
      auto c = canonicalize_port(*init.port, protocol);
      if (!c) return c.take_error();
      result.port = std::move(*c);
    }
  }
  if (init.pathname) {
    std::string pathname = *init.pathname;
    // A relative pathname replaces everything after the base path's last slash: "c" against "/a/b"
    // becomes "/a/c". An opaque base path has no segments to resolve against, so the pathname is
    // then left alone.
    if (base && !base->opaque_path && !is_absolute_pathname(pathname, kind)) {
      // The base is escaped before joining, so only the caller's part still acts as pattern
      // syntax.
      const std::string base_path = base_string(base->pathname(), kind);
      const size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    if (pattern) {
      result.pathname = std::move(pathname);
    } else {
      // An unknown protocol is treated like a special one, giving hierarchical path rules.
      auto c = (protocol.empty() || is_special_scheme(protocol)) ? canonicalize_pathname(pathname)
                                                                 : canonicalize_opaque_pathname(pathname);
      if (!c) return c.take_error();
      result.pathname = std::move(*c);
    }
  }
  if (init.search) {
    std::string_view v = *init.search;
    if (!v.empty() && v.front() == '?') v.remove_prefix(1);
    if (pattern) {
      result.search = std::string(v);
    } else {
      auto c = canonicalize_search(v);
      if (!c) return c.take_error();
      result.search = std::move(*c);
    }
  }
  if (init.hash) {
    std::string_view v = *init.hash;
    if (!v.empty() && v.front() == '#') v.remove_prefix(1);
    if (pattern) {
      result.hash = std::string(v);
    } else {
      auto c = canonicalize_hash(v);
      if (!c) return c.take_error();
      result.hash = std::move(*c);
    }
  }
  return result;
}

}  // namespace lx::url
