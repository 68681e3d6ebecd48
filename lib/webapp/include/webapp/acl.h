// Permission manifests, the resolved grant table and the admission check of page calls.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"
#include "url/pattern.h"

namespace lx::webapp {

struct PermissionRecord {
  std::string identifier;
  std::vector<std::string> commands_allow;
  std::vector<std::string> commands_deny;
};

struct PermissionSet {
  std::string identifier;   // "default"
  std::string description;  // empty
  std::vector<std::string> permissions;  // record ids, or "core:<group>:default"
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, PermissionRecord> permissions;  // sorted by identifier
  std::map<std::string, PermissionSet> permission_sets;  // always empty here
};

// Builds a manifest by the naming rule: "allow-"/"deny-" + command with "_" as "-".
PermissionManifest make_manifest(const std::vector<std::string>& commands,
                                 std::optional<std::vector<std::string>> default_set);

// A window or web-view label glob: whole-label, case-sensitive, "*" matches any run.
class LabelGlob {
 public:
  static Result<LabelGlob> compile(std::string_view glob);
  bool matches(std::string_view label) const;
  const std::string& source() const { return source_; }

 private:
  std::string source_;
  std::vector<std::string> pieces_;  // the text between stars
  bool leading_star_ = false, trailing_star_ = false;
};

struct OriginRule {
  enum class Kind { Local, Remote } kind = Kind::Local;
  std::shared_ptr<url::UrlPattern> pattern;  // Remote only
  std::string source;                        // Remote only
};

struct CommandGrant {
  OriginRule origin;
  std::vector<LabelGlob> window_globs;
  std::vector<LabelGlob> webview_globs;
};

struct GrantTable {
  std::map<std::string, std::vector<CommandGrant>> allowed;
  std::map<std::string, std::vector<CommandGrant>> denied;
};

// One capability: what it grants, to which pages and windows.
struct Capability {
  bool local = true;
  std::vector<std::string> remote_patterns;
  std::vector<std::string> window_globs;
  std::vector<std::string> webview_globs;
  // Permission names, "<manifest>:<permission>" ("core:default", "__app-acl__:allow-x").
  std::vector<std::string> permissions;
};

// Resolves a capability over the manifests into a grant table (patterns and globs compiled once).
Result<GrantTable> resolve_capability(const std::map<std::string, PermissionManifest>& manifests,
                                      const Capability& capability);

// Compiles a remote origin pattern with the table's rules: a hostname without port matches only
// the default port; an absent or empty search/hash, and an absent, empty or "/" pathname, match anything.
Result<url::UrlPattern> compile_origin_pattern(std::string_view text);

struct CallOrigin {
  std::string_view url;  // the calling page's current URL
  bool local = false;    // served from the embedded-asset scheme (or another registered scheme)
  std::string_view window_label;
  std::string_view webview_label;
};

// The admission check: the grants that admit the call, or nothing when it is refused.
std::optional<std::vector<const CommandGrant*>> admit(const GrantTable& table, std::string_view key,
                                                      const CallOrigin& origin);

// "Command {} not allowed by ACL"
std::string acl_refusal(std::string_view command);

}  // namespace lx::webapp
