/*
 * Works on paths purely as text. Splitting into components is the common first step of
 * normalizing, basename and dirname; resolving builds on joining, which ends in normalizing, and
 * extname builds on basename. Components are views into the caller's path, so results are copied
 * into new strings before they are returned.
 */
#include "webapp/core/path_ops.h"

namespace lx::webapp::core {

namespace {

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  size_t i = 0;
  // Empty parts and "." are dropped, so "/a//./b/" yields "a" and "b". The leading slash is lost
  // too, which is why callers ask is_absolute_path separately.
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(i, slash - i);
    if (!part.empty() && part != ".") out.push_back(part);
    i = slash + 1;
  }
  return out;
}

// Stops at one character so that the root "/" survives.
std::string strip_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

}  // namespace

bool is_absolute_path(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize_path(std::string_view path) {
  if (path.empty()) return ".";
  bool absolute = is_absolute_path(path);
  std::vector<std::string_view> kept;
  for (auto part : components(path)) {
    if (part != "..") {
      kept.push_back(part);
    } else if (!kept.empty() && kept.back() != "..") {
      // A ".." cancels the name before it, but never a kept "..": "a/../../b" becomes "../b",
      // while "/a/../../b" becomes "/b".
      kept.pop_back();
    } else if (!absolute) {
      kept.push_back(part);  // climbing above a relative start stays visible
    }
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '/';
    out += kept[i];
  }
  // Comes before the trailing slash is restored, so "a/../" gives "." and not "/", which would be
  // the root.
  if (out.empty()) return ".";
  if (path.back() == '/' && out.back() != '/') out += '/';
  return out;
}

std::string join_paths(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (is_absolute_path(part) || joined.empty()) joined = part;
    else joined += (joined.back() == '/' ? "" : "/") + part;
  }
  return normalize_path(joined);
}

std::string resolve_paths(std::string_view cwd, const std::vector<std::string>& parts) {
  std::vector<std::string> all{std::string(cwd)};
  all.insert(all.end(), parts.begin(), parts.end());
  return strip_trailing_slashes(join_paths(all));
}

std::optional<std::string> path_basename(std::string_view path, std::optional<std::string_view> ext) {
  auto parts = components(path);
  if (parts.empty() || parts.back() == "..") return std::nullopt;
  std::string name(parts.back());
  // The strict size test keeps a name equal to the suffix: with ".gz", "a.tar.gz" becomes "a.tar"
  // but ".gz" stays.
  if (ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext)) name.resize(name.size() - ext->size());
  return name;
}

std::optional<std::string> path_dirname(std::string_view path) {
  auto parts = components(path);
  if (parts.empty()) return std::nullopt;
  parts.pop_back();
  if (parts.empty()) return std::string(is_absolute_path(path) ? "/" : ".");
  // Rebuilt without resolving "..", so "/a/../b" gives "/a/..".
  std::string out = is_absolute_path(path) ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out;
}

std::optional<std::string> path_extname(std::string_view path) {
  auto name = path_basename(path);
  if (!name) return std::nullopt;
  size_t dot = name->rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name->size()) return std::nullopt;
  return name->substr(dot + 1);
}

}  // namespace lx::webapp::core
