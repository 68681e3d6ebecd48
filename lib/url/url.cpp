/*
 * Turns a Url record back into strings and offers two parse overloads over basic_parse, which
 * fills the record. The accessors build their strings on each call and add the delimiters that the
 * fields leave out. href keeps an empty query or fragment distinct from an absent one, whereas
 * search and hash return "" for both.
 */
#include "url/url.h"

#include <string>

#include "url/basic_parser.h"

namespace lx::url {

bool Url::is_special() const { return is_special_scheme(scheme); }

std::string Url::protocol() const { return scheme + ":"; }

std::string Url::hostname() const { return host ? *host : std::string(); }

std::string Url::port_string() const { return port ? std::to_string(*port) : std::string(); }

std::string Url::host_serialized() const {
  if (!host) return std::string();
  if (!port) return *host;
  return *host + ":" + std::to_string(*port);
}

std::string Url::pathname() const {
  // An opaque path is a single string and gets no leading slash.
  if (opaque_path) return path.empty() ? std::string() : path[0];
  std::string out;
  for (const auto& segment : path) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

std::string Url::search() const { return query && !query->empty() ? "?" + *query : std::string(); }

std::string Url::hash() const { return fragment && !fragment->empty() ? "#" + *fragment : std::string(); }

std::string Url::href() const {
  std::string out;
  // Only a size hint: path and credentials are not measured, and the string grows as needed.
  out.reserve(scheme.size() + 3 + (host ? host->size() : 0) + 16 + (query ? query->size() : 0) +
              (fragment ? fragment->size() : 0));
  out += scheme;
  out.push_back(':');
  if (host) {
    out += "//";
    // A password without a username still needs the "@", giving ":pw@".
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) {
        out.push_back(':');
        out += password;
      }
      out.push_back('@');
    }
    out += *host;
    if (port) {
      out.push_back(':');
      out += std::to_string(*port);
    }
  }
  if (!host && !opaque_path && path.size() > 1 && path[0].empty()) out += "/.";
  if (opaque_path) {
    if (!path.empty()) out += path[0];
  } else {
    for (const auto& segment : path) {
      out.push_back('/');
      out += segment;
    }
  }
  if (query) {
    out.push_back('?');
    out += *query;
  }
  if (fragment) {
    out.push_back('#');
    out += *fragment;
  }
  return out;
}

std::string Url::origin() const {
  if (scheme == "blob") {
    auto inner = parse(pathname());
    // Only http and https inner URLs are followed, so the recursion goes one level deep at most.
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
    return "null";
  }
  if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp")
    return scheme + "://" + host_serialized();
  return "null";
}

Result<Url> parse(std::string_view input, const Url* base) {
  Url url;
  if (auto st = basic_parse(input, base, url); !st) return st.take_error();
  return url;
}

Result<Url> parse(std::string_view input, std::string_view base) {
  auto base_url = parse(base);
  if (!base_url) return Error{"invalid base URL: " + base_url.error()};
  // The pointer refers to a local, which outlives the call it is passed to.
  return parse(input, &*base_url);
}

}  // namespace lx::url
