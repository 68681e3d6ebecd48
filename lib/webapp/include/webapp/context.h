// What the application is told about itself: configuration, assets, icon, package, permissions.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"
#include "webapp/acl.h"

namespace lx::webapp {

// The names under which pages and the program meet the layer. The layer has none of its own:
// the program gives them, and building an application without them fails.
struct PageNames {
  std::string asset_scheme;     // the embedded assets' URI scheme; pages served from it are local
  std::string page_api_global;  // the page API is window.<page_api_global>
  std::string ipc_channel;      // the script message handler the page API posts its calls to
  std::string menu_event;       // the event an activated menu item is sent as, with its id
};

struct Configuration {
  PageNames names;
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string frontend_directory;
  std::vector<std::string> bundle_icons;
  // No windows are declared in configuration: the setup hook makes them.
  std::optional<std::string> content_security_policy;
  bool inject_global_api = true;
};

// Assets stored brotli-compressed, served decompressed on request.
class EmbeddedAssetTable {
 public:
  struct Entry {
    std::string path;                  // "/index.html"
    std::span<const uint8_t> brotli;   // constant data of the program
  };
  EmbeddedAssetTable() = default;
  explicit EmbeddedAssetTable(std::vector<Entry> entries) : entries_(std::move(entries)) {}
  // Exact match of the path; the stored bytes decompressed, or nothing.
  std::optional<std::vector<uint8_t>> get(std::string_view path) const;
  const std::vector<Entry>& entries() const { return entries_; }
  std::vector<std::string> global_csp_hashes() const { return {}; }
  std::map<std::string, std::vector<std::string>> page_csp_hashes() const { return {}; }

 private:
  std::vector<Entry> entries_;
};

struct Icon {
  std::span<const uint8_t> rgba;  // constant data, not copied
  uint32_t width = 0;
  uint32_t height = 0;
};

struct SemVer {
  uint64_t major = 0, minor = 0, patch = 0;
  std::string pre;    // empty when none
  std::string build;  // empty when none
  static Result<SemVer> parse(std::string_view text);
  bool operator==(const SemVer&) const = default;
  std::string to_string() const;
};

struct PackageDetails {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string internal_name;
};

struct PermissionAuthority {
  std::map<std::string, PermissionManifest> manifests;
  GrantTable grants;
  bool app_manifest_present = false;
};

struct BuiltinContext {
  Configuration configuration;
  std::unique_ptr<EmbeddedAssetTable> assets;
  Icon default_window_icon;
  PackageDetails package;
  PermissionAuthority permission_authority;
  // Page scripts run in every page before its own scripts.
  std::vector<std::string_view> global_api_scripts;
};

// The web-view layer's own page API bundle (defines the page API global of PageNames).
std::string_view global_api_script();

// The layer's version, as the app group's framework-version query reports it.
inline constexpr std::string_view kFrameworkVersion = "1.0.0";

}  // namespace lx::webapp
