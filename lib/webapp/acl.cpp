/*
 * Decides which commands a page may call. resolve_capability compiles a capability's label globs
 * and origin patterns, expands its permission names through the manifests into command keys, and
 * fills a GrantTable with one grant per key and origin. admit then looks up a call's key, lets a
 * denial override any allowance, and returns the grants that fit the caller's origin and labels.
 * Compilation happens while resolving, so one malformed pattern or unknown permission fails the
 * whole capability.
 */
#include "webapp/acl.h"

#include <set>

namespace lx::webapp {
namespace {

// Used for permission names only: command "read_file" gets "allow-read-file", while its record
// keeps the underscore spelling that goes into the key.
std::string kebab(std::string_view command) {
  std::string s(command);
  for (char& c : s)
    if (c == '_') c = '-';
  return s;
}

constexpr std::string_view kAppManifest = "__app-acl__";
constexpr std::string_view kCorePrefix = "core:";

// The key a page sends for a command of this manifest: the plain name for the app's own
// commands, "plugin:<group>|<command>" for a plugin group ("core:window" is group "window").
std::string command_key(std::string_view manifest, std::string_view command) {
  if (manifest == kAppManifest) return std::string(command);
  std::string_view group = manifest;
  if (group.substr(0, kCorePrefix.size()) == kCorePrefix) group.remove_prefix(kCorePrefix.size());
  std::string key = "plugin:";
  key += group;
  key += '|';
  key += command;
  return key;
}

// The vectors keep the order and the sets detect repeats, so each pair must be changed together,
// through add_once.
struct Expanded {
  std::vector<std::string> allow, deny;  // command keys in first-seen order
  std::set<std::string> seen_allow, seen_deny;
};

void add_once(std::vector<std::string>& list, std::set<std::string>& seen, std::string key) {
  if (seen.insert(key).second) list.push_back(std::move(key));
}

// Expands "<manifest>:<permission>", where "default" stands for the manifest's default set and a
// set's names are either records of that manifest or "<manifest>:default" references.
Status expand(const std::map<std::string, PermissionManifest>& manifests, std::string_view name,
              Expanded& out, std::set<std::string>& in_progress) {
  // Splits at the last colon because manifest names can hold one: "core:window:default" is
  // permission "default" of manifest "core:window".
  size_t colon = name.rfind(':');
  if (colon == std::string_view::npos) return Error{"permission " + std::string(name) + " names no manifest"};
  std::string manifest_key(name.substr(0, colon));
  std::string_view permission = name.substr(colon + 1);
  auto m = manifests.find(manifest_key);
  if (m == manifests.end()) return Error{"permission " + std::string(name) + " names an unknown manifest"};
  const PermissionManifest& manifest = m->second;

  if (permission == "default") {
    if (!manifest.default_set) return Error{"manifest " + manifest_key + " has no default set"};
    // Holds the default sets now being expanded, so meeting a name again means a cycle, which
    // would otherwise recurse without end.
    if (!in_progress.insert(std::string(name)).second)
      return Error{"default set " + std::string(name) + " refers to itself"};
    for (const auto& entry : manifest.default_set->permissions) {
      // A bare entry is qualified with the current manifest; one with a colon is taken as a full
      // name and may lead to another manifest.
      Status s = entry.find(':') != std::string::npos
                     ? expand(manifests, entry, out, in_progress)
                     : expand(manifests, manifest_key + ":" + entry, out, in_progress);
      if (!s) return s;
    }
    // Removed once done, so that two branches may refer to the same default set without being
    // taken for a cycle. After a failure the name stays in, as the whole expansion is given up.
    in_progress.erase(std::string(name));
    return ok_status();
  }

  auto r = manifest.permissions.find(std::string(permission));
  if (r == manifest.permissions.end()) return Error{"unknown permission " + std::string(name)};
  // One record can both allow and deny commands, so both lists are read.
  for (const auto& c : r->second.commands_allow) add_once(out.allow, out.seen_allow, command_key(manifest_key, c));
  for (const auto& c : r->second.commands_deny) add_once(out.deny, out.seen_deny, command_key(manifest_key, c));
  return ok_status();
}

Result<std::vector<LabelGlob>> compile_globs(const std::vector<std::string>& texts) {
  std::vector<LabelGlob> globs;
  for (const auto& t : texts) {
    auto g = LabelGlob::compile(t);
    if (!g) return g.take_error();
    globs.push_back(std::move(g.value()));
  }
  return globs;
}

// An empty list matches no label.
bool any_matches(const std::vector<LabelGlob>& globs, std::string_view label) {
  for (const auto& g : globs)
    if (g.matches(label)) return true;
  return false;
}

// A local rule looks only at the local flag. A remote rule refuses a local call even if its URL
// would fit, and a rule with no pattern matches nothing.
bool origin_matches(const OriginRule& rule, const CallOrigin& origin) {
  if (rule.kind == OriginRule::Kind::Local) return origin.local;
  return !origin.local && rule.pattern && rule.pattern->test(origin.url);
}

}  // namespace

// Gives each command a pair of records: "read_file" yields "allow-read-file" and "deny-read-file".
// Without a default_set, expanding this manifest's "default" is an error.
PermissionManifest make_manifest(const std::vector<std::string>& commands,
                                 std::optional<std::vector<std::string>> default_set) {
  PermissionManifest m;
  for (const auto& c : commands) {
    std::string k = kebab(c);
    m.permissions["allow-" + k] = PermissionRecord{"allow-" + k, {c}, {}};
    m.permissions["deny-" + k] = PermissionRecord{"deny-" + k, {}, {c}};
  }
  if (default_set) m.default_set = PermissionSet{"default", "", std::move(*default_set)};
  return m;
}

Result<LabelGlob> LabelGlob::compile(std::string_view glob) {
  LabelGlob g;
  g.source_ = std::string(glob);
  size_t start = 0;
  for (;;) {
    // Cuts the text at each star: "a*b" gives "a" and "b", and "*" gives two empty pieces.
    size_t star = glob.find('*', start);
    g.pieces_.emplace_back(glob.substr(start, star == std::string_view::npos ? std::string_view::npos : star - start));
    if (star == std::string_view::npos) break;
    start = star + 1;
  }
  // pieces_ holds one more entry than there are stars: the first is anchored at the start of the
  // label and the last at its end (either may be empty).
  g.leading_star_ = !glob.empty() && glob.front() == '*';
  g.trailing_star_ = !glob.empty() && glob.back() == '*';
  return g;
}

bool LabelGlob::matches(std::string_view label) const {
  // With no star the label must equal the text exactly.
  if (pieces_.size() == 1) return label == pieces_[0];
  const std::string& head = pieces_.front();
  const std::string& tail = pieces_.back();
  // Keeps head and tail from sharing characters: "ab*ba" must not match "aba", which has the right
  // start and end but only 3 of the 4 characters needed.
  if (label.size() < head.size() + tail.size()) return false;
  if (label.substr(0, head.size()) != head) return false;
  if (label.substr(label.size() - tail.size()) != tail) return false;
  // The middle pieces, leftmost first, inside what head and tail leave over.
  std::string_view middle = label.substr(head.size(), label.size() - head.size() - tail.size());
  for (size_t i = 1; i + 1 < pieces_.size(); ++i) {
    // Taking the leftmost hit leaves the most text for later pieces, so no backtracking is needed.
    // For "a*b*c" and "aXbYc" the middle is "XbY"; "b" is found at 1 and "Y" remains. The empty
    // piece from "**" matches at 0 and uses nothing up.
    size_t at = middle.find(pieces_[i]);
    if (at == std::string_view::npos) return false;
    middle.remove_prefix(at + pieces_[i].size());
  }
  return true;
}

Result<url::UrlPattern> compile_origin_pattern(std::string_view text) {
  // An empty text, or one naming no host, would compile to a pattern that admits every site.
  if (text.empty()) return Error{"an empty URL pattern would admit every page"};
  auto parsed = url::UrlPattern::parse_constructor_string(text);
  if (!parsed) return Error{"invalid URL pattern \"" + std::string(text) + "\": " + parsed.error()};
  url::PatternInit init = std::move(parsed.value());
  if (!init.hostname || init.hostname->empty() || *init.hostname == "*")
    return Error{"the URL pattern \"" + std::string(text) + "\" names no host and would admit every site"};
  // A host named without a port means the scheme's default port only.
  if (init.hostname && !init.hostname->empty() && !init.port) init.port = "";
  // Parts that the text leaves out are widened to match anything, so that a query or fragment does
  // not stop a page from matching.
  if (!init.search || init.search->empty()) init.search = "*";
  if (!init.hash || init.hash->empty()) init.hash = "*";
  // A bare "/" is widened too, so naming just a site covers all its paths, while a path such as
  // "/docs" is kept.
  if (!init.pathname || init.pathname->empty() || *init.pathname == "/") init.pathname = "*";
  // Only absent credentials are widened; unlike the search, an empty string here is kept.
  if (!init.username) init.username = "*";
  if (!init.password) init.password = "*";
  auto compiled = url::UrlPattern::compile(init);
  if (!compiled) return Error{"invalid URL pattern \"" + std::string(text) + "\": " + compiled.error()};
  return std::move(compiled.value());
}

Result<GrantTable> resolve_capability(const std::map<std::string, PermissionManifest>& manifests,
                                      const Capability& capability) {
  auto window_globs = compile_globs(capability.window_globs);
  if (!window_globs) return window_globs.take_error();
  auto webview_globs = compile_globs(capability.webview_globs);
  if (!webview_globs) return webview_globs.take_error();

  // One grant per execution context, shared by every command of the capability.
  std::vector<OriginRule> origins;
  if (capability.local) origins.push_back(OriginRule{OriginRule::Kind::Local, nullptr, ""});
  for (const auto& text : capability.remote_patterns) {
    auto p = compile_origin_pattern(text);
    if (!p) return p.take_error();
    // The compiled pattern is held by shared pointer, so copying the rule into many grants does
    // not compile or copy it again.
    origins.push_back(OriginRule{OriginRule::Kind::Remote,
                                 std::make_shared<url::UrlPattern>(std::move(p.value())), text});
  }

  Expanded commands;
  for (const auto& name : capability.permissions) {
    // Cycle tracking starts afresh for each permission, whereas commands is shared, so a key named
    // by several permissions is listed once.
    std::set<std::string> in_progress;
    Status s = expand(manifests, name, commands, in_progress);
    if (!s) return s.take_error();
  }

  // Builds a new list on each call because the loops below move the grants out of it.
  auto grants_for = [&] {
    std::vector<CommandGrant> grants;
    for (const auto& o : origins) grants.push_back(CommandGrant{o, *window_globs, *webview_globs});
    return grants;
  };
  GrantTable table;
  for (const auto& key : commands.allow) {
    auto& list = table.allowed[key];
    for (auto& g : grants_for()) list.push_back(std::move(g));
  }
  for (const auto& key : commands.deny) {
    // Creates the entry even when there are no origins; admit tests only whether the key is
    // present.
    auto& list = table.denied[key];
    for (auto& g : grants_for()) list.push_back(std::move(g));
  }
  return table;
}

// Returns either nothing, meaning refused, or a list with at least one grant. The pointers refer
// into table, so they hold only while it lives and its lists stay unchanged.
std::optional<std::vector<const CommandGrant*>> admit(const GrantTable& table, std::string_view key,
                                                      const CallOrigin& origin) {
  std::string k(key);
  // A denied key is refused whatever the origin or labels of its grants, and before any allowance
  // is looked at.
  if (table.denied.count(k)) return std::nullopt;
  auto it = table.allowed.find(k);
  if (it == table.allowed.end()) return std::nullopt;
  std::vector<const CommandGrant*> kept;
  for (const auto& grant : it->second) {
    if (!origin_matches(grant.origin, origin)) continue;
    // One label is enough: the grant is dropped only if neither the webview nor the window
    // matches.
    if (!any_matches(grant.webview_globs, origin.webview_label) && !any_matches(grant.window_globs, origin.window_label))
      continue;
    kept.push_back(&grant);
  }
  if (kept.empty()) return std::nullopt;
  return kept;
}

std::string acl_refusal(std::string_view command) {
  std::string s = "Command ";
  s += command;
  s += " not allowed by ACL";
  return s;
}

}  // namespace lx::webapp
