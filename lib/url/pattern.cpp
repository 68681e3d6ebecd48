/*
 * Compiles the eight component patterns of a URL pattern into matchers and runs URLs against them.
 * A constructor string is split into components and passed to compile, which resolves them through
 * process_init, fills the gaps with "*" and builds one Component per slot. The protocol has to be
 * compiled before the pathname, because its matcher decides which pathname rules apply. Matching
 * feeds a URL's components in the same slot order, and every slot has to match. exec also collects
 * inputs and group values, while test only answers yes or no and works on views where it can.
 */
#include "url/pattern.h"

#include <array>
#include <charconv>

#include "sys/text.h"
#include "url/basic_parser.h"
#include "url/pattern_canonicalize.h"
#include "url/pattern_matcher.h"
#include "url/pattern_parts.h"

namespace lx::url {
namespace {

struct Component {
  std::string pattern;  // the normalised pattern string
  std::vector<std::string> names;
  ComponentMatcher matcher;
  bool has_regexp = false;
};

// The input is parsed once, and the resulting parts feed the normalised string, the group names
// and the matcher, so the three agree. what only labels error messages.
Result<Component> compile_component(const std::string& input, const EncodingCallback& encode,
                                    const PatternOptions& options, const char* what) {
  auto parts = parse_pattern_string(input, options, encode);
  if (!parts) return Error{std::string(what) + " pattern \"" + input + "\": " + parts.error()};
  Component c;
  c.pattern = generate_pattern_string(*parts, options);
  // Each part other than fixed text is one capture group, and the matcher numbers its groups in
  // this same part order. Impl::match pairs names with values by index and relies on that.
  for (const auto& p : *parts)
    if (p.type != PartType::FixedText) c.names.push_back(p.name);
  // Building can still fail after a successful parse, for example on a regular expression outside
  // the supported subset or a program that grows too large.
  auto matcher = ComponentMatcher::build(*parts, options);
  if (!matcher) return Error{std::string(what) + " pattern \"" + input + "\": " + matcher.error()};
  c.matcher = std::move(*matcher);
  c.has_regexp = false;
  for (const auto& p : *parts) c.has_regexp = c.has_regexp || p.type == PartType::Regexp;
  return c;
}

// Looks only at the first two characters: "[::1]", "{[::1]}" and "\[::1]" all count as IPv6. A
// pattern such as ":host" does not.
bool hostname_is_ipv6(std::string_view s) {
  if (s.size() < 2) return false;
  return s[0] == '[' || ((s[0] == '{' || s[0] == '\\') && s[1] == '[');
}

// Absent stays absent and valid text comes back unchanged; only text that fails the check is
// converted.
std::optional<std::string> valid_utf8(const std::optional<std::string>& s) {
  if (!s || sys::is_valid_utf8(*s)) return s;
  return sys::to_utf8_lossy(*s);
}

PatternInit with_valid_utf8(const PatternInit& in) {
  PatternInit out;
  out.protocol = valid_utf8(in.protocol);
  out.username = valid_utf8(in.username);
  out.password = valid_utf8(in.password);
  out.hostname = valid_utf8(in.hostname);
  out.port = valid_utf8(in.port);
  out.pathname = valid_utf8(in.pathname);
  out.search = valid_utf8(in.search);
  out.hash = valid_utf8(in.hash);
  out.base_url = valid_utf8(in.base_url);
  return out;
}

}  // namespace

// The slot number is the index shared by compile, match, test and the accessors, so a change of
// order has to be made in all of them.
struct UrlPattern::Impl {
  // protocol, username, password, hostname, port, pathname, search, hash
  std::array<Component, 8> components;

  std::optional<PatternMatch> match(const std::array<std::string, 8>& inputs) const {
    PatternMatch result;
    // Pointers into result, listed in slot order, let one loop fill the named fields.
    std::array<ComponentMatch*, 8> out = {&result.protocol, &result.username, &result.password, &result.hostname,
                                          &result.port,     &result.pathname, &result.search,   &result.hash};
    for (size_t i = 0; i < 8; ++i) {
      auto groups = components[i].matcher.match(inputs[i]);
      // One failing component drops the whole result, including what earlier slots had already
      // filled in.
      if (!groups) return std::nullopt;
      out[i]->input = inputs[i];
      for (size_t g = 0; g < groups->size(); ++g) out[i]->groups.emplace_back(components[i].names[g], (*groups)[g]);
    }
    return result;
  }
};

UrlPattern::UrlPattern(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// A moved-from pattern holds a null impl_, so it may only be assigned to or destroyed. These
// members are defined here because unique_ptr needs the complete Impl to destroy it.
UrlPattern::UrlPattern(UrlPattern&&) noexcept = default;
UrlPattern& UrlPattern::operator=(UrlPattern&&) noexcept = default;
UrlPattern::~UrlPattern() = default;

Result<UrlPattern> UrlPattern::compile(const PatternInit& raw_init, bool ignore_case) {
  const PatternInit init = with_valid_utf8(raw_init);
  auto processed = process_init(init, InitKind::Pattern);
  if (!processed) return processed.take_error();
  PatternInit& p = *processed;
  // This runs before the port check and the steps below, which dereference all eight fields.
  for (auto* f : {&p.protocol, &p.username, &p.password, &p.hostname, &p.port, &p.pathname, &p.search, &p.hash})
    if (!*f) *f = "*";
  // With protocol "https" and port "443" the port becomes "", since a parsed URL does not keep its
  // scheme's default port. A protocol such as "http{s}?" is not a scheme name, so its port is left
  // as written.
  if (is_special_scheme(*p.protocol) && *p.port == std::to_string(default_port(*p.protocol))) p.port = "";

  auto impl = std::make_unique<Impl>();
  auto& c = impl->components;
  PatternOptions options = default_options();
  // input points into p, so the processed init has to outlive the steps.
  struct Step {
    size_t slot;
    const std::string* input;
    EncodingCallback encode;
    PatternOptions options;
    const char* what;
  };
  // No protocol is passed, as it may itself be a pattern; the default port was already dealt with
  // above.
  const EncodingCallback port_encode = [](std::string_view v) { return canonicalize_port(v, std::nullopt); };
  // These five take no part in ignore_case, which is set only for pathname, search and hash. The
  // hostname's encoder depends on its opening characters, because IPv6 text needs a different
  // check from a domain.
  const Step first[] = {
      {0, &*p.protocol, canonicalize_protocol, options, "protocol"},
      {1, &*p.username, canonicalize_username, options, "username"},
      {2, &*p.password, canonicalize_password, options, "password"},
      {3, &*p.hostname, hostname_is_ipv6(*p.hostname) ? EncodingCallback(canonicalize_ipv6_hostname) : canonicalize_hostname,
       hostname_options(), "hostname"},
      {4, &*p.port, port_encode, options, "port"},
  };
  for (const auto& step : first) {
    auto comp = compile_component(*step.input, step.encode, step.options, step.what);
    if (!comp) return comp.take_error();
    c[step.slot] = std::move(*comp);
  }
  // Asks the compiled protocol whether it could match a special scheme. "*" and "http{s}?" do, so
  // their pathnames follow the hierarchical rules; "data" matches none and gets an opaque
  // pathname.
  bool special = false;
  for (const char* scheme : {"ftp", "file", "http", "https", "ws", "wss"})
    special = special || c[0].matcher.matches(scheme);
  PatternOptions compile_options = default_options();
  compile_options.ignore_case = ignore_case;
  PatternOptions path_options = pathname_options();
  path_options.ignore_case = ignore_case;
  auto path = special ? compile_component(*p.pathname, canonicalize_pathname, path_options, "pathname")
                      : compile_component(*p.pathname, canonicalize_opaque_pathname, compile_options, "pathname");
  if (!path) return path.take_error();
  c[5] = std::move(*path);
  auto search = compile_component(*p.search, canonicalize_search, compile_options, "search");
  if (!search) return search.take_error();
  c[6] = std::move(*search);
  auto hash = compile_component(*p.hash, canonicalize_hash, compile_options, "hash");
  if (!hash) return hash.take_error();
  c[7] = std::move(*hash);
  return UrlPattern(std::move(impl));
}

Result<UrlPattern> UrlPattern::create(std::string_view constructor_string, std::optional<std::string_view> base) {
  return create(constructor_string, base, false);
}

Result<UrlPattern> UrlPattern::create(std::string_view constructor_string, std::optional<std::string_view> base,
                                      bool ignore_case) {
  auto init = parse_constructor_string(constructor_string, base);
  if (!init) return init.take_error();
  // Without a base nothing could supply the protocol later, and compile would silently turn it
  // into "*".
  if (!base && !init->protocol) return Error{"a relative pattern needs a base URL"};
  return compile(*init, ignore_case);
}

// An absent query or fragment is matched as the empty string, the same as one that is present but
// empty.
std::optional<PatternMatch> UrlPattern::exec(const Url& url) const {
  return impl_->match({url.scheme, url.username, url.password, url.hostname(), url.port_string(), url.pathname(),
                       url.query.value_or(""), url.fragment.value_or("")});
}

std::optional<PatternMatch> UrlPattern::exec(std::string_view input, std::optional<std::string_view> base) const {
  Result<Url> url = base ? parse(input, *base) : parse(input);
  if (!url) return std::nullopt;
  return exec(*url);
}

std::optional<PatternMatch> UrlPattern::exec(const PatternInit& input) const {
  auto processed = process_init(with_valid_utf8(input), InitKind::Url);
  if (!processed) return std::nullopt;
  // With InitKind::Url every field starts as an empty string, so all eight hold a value here.
  const PatternInit& p = *processed;
  return impl_->match({*p.protocol, *p.username, *p.password, *p.hostname, *p.port, *p.pathname, *p.search, *p.hash});
}

// Gives the same answer as exec without copying the inputs or collecting groups.
bool UrlPattern::test(const Url& url) const {
  const auto& c = impl_->components;
  if (!c[0].matcher.matches(url.scheme) || !c[1].matcher.matches(url.username) ||
      !c[2].matcher.matches(url.password) || !c[3].matcher.matches(url.host ? *url.host : std::string_view()))
    return false;
  // A URL port is at most 65535, so five digits fit. Without a port the length stays 0 and the
  // empty string is matched.
  char port[8];
  size_t port_len = 0;
  if (url.port) port_len = static_cast<size_t>(std::to_chars(port, port + sizeof port, *url.port).ptr - port);
  if (!c[4].matcher.matches(std::string_view(port, port_len))) return false;
  // Checking segments one at a time avoids joining the path into a new string.
  if (c[5].matcher.is_anything()) {
    // "*" only refuses line terminators, which can only sit inside a segment.
    for (const auto& segment : url.path)
      if (!c[5].matcher.matches(segment)) return false;
  } else if (!c[5].matcher.matches(url.pathname())) {
    return false;
  }
  return c[6].matcher.matches(url.query ? *url.query : std::string_view()) &&
         c[7].matcher.matches(url.fragment ? *url.fragment : std::string_view());
}

bool UrlPattern::test(std::string_view input, std::optional<std::string_view> base) const {
  Result<Url> url = base ? parse(input, *base) : parse(input);
  return url && test(*url);
}

// Named groups and wildcards do not count, only parts written as "(...)".
bool UrlPattern::has_regexp_groups() const {
  for (const auto& c : impl_->components)
    if (c.has_regexp) return true;
  return false;
}

std::string UrlPattern::protocol() const { return impl_->components[0].pattern; }
std::string UrlPattern::username() const { return impl_->components[1].pattern; }
std::string UrlPattern::password() const { return impl_->components[2].pattern; }
std::string UrlPattern::hostname() const { return impl_->components[3].pattern; }
std::string UrlPattern::port() const { return impl_->components[4].pattern; }
std::string UrlPattern::pathname() const { return impl_->components[5].pattern; }
std::string UrlPattern::search() const { return impl_->components[6].pattern; }
std::string UrlPattern::hash() const { return impl_->components[7].pattern; }

}  // namespace lx::url
