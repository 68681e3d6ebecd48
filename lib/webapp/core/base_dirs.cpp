/*
 * Turns a directory name into a path using the environment, the user-dirs file and the home
 * directory. base_directory is the way in: it resolves an application name by finding its base
 * through plain and joining the identifier to it, and passes other known names to plain as they
 * are. From there xdg handles a variable with a fallback under home, and special handles the
 * user's own folders. Failures travel up as error results, with text meant for the caller.
 */
#include "webapp/core/base_dirs.h"

#include <glib.h>

#include <fstream>
#include <optional>

#include "sys/env.h"
#include "sys/spawn.h"
#include "webapp/core/path_ops.h"

namespace lx::webapp::core {

namespace {

// An unset variable and a relative value look the same to callers, so both lead to the fallback or
// the error.
std::optional<std::string> absolute_env(const char* name) {
  auto v = sys::env_utf8(name);
  if (v && is_absolute_path(*v)) return v;
  return std::nullopt;
}

Result<std::string> home() {
  if (auto h = absolute_env("HOME")) return normalize_path(*h);
  // Without HOME, GLib asks the password database.
  const char* h = g_get_home_dir();
  // Checked again because GLib's answer may be null or relative.
  if (h && is_absolute_path(h)) return normalize_path(h);
  return Error{"the home directory is not known (HOME is not set)"};
}

// $VAR when it is absolute, else ~/fallback.
Result<std::string> xdg(const char* var, std::string_view fallback) {
  // With XDG_CACHE_HOME set to "cache" the value is ignored and ~/.cache is used. The home
  // directory is needed only on that second way, so an absolute variable works without it.
  if (auto v = absolute_env(var)) return normalize_path(*v);
  auto h = home();
  if (!h) return h;
  return join_paths({*h, std::string(fallback)});
}

// XDG_<key>_DIR from user-dirs.dirs: "$HOME/…" or an absolute path, in double quotes.
std::optional<std::string> user_dir(const std::string& key) {
  auto config = xdg("XDG_CONFIG_HOME", ".config");
  auto h = home();
  if (!config || !h) return std::nullopt;
  // A missing file needs no check: the first getline fails and nothing is found.
  std::ifstream file(*config + "/user-dirs.dirs");
  std::string line, wanted = "XDG_" + key + "_DIR=";
  std::optional<std::string> found;
  while (std::getline(file, line)) {
    size_t start = line.find_first_not_of(" \t");
    // The key must start at the first non-blank character, which skips commented-out lines, and
    // `wanted` ends in "=", so a longer key does not match.
    if (start == std::string::npos || line.compare(start, wanted.size(), wanted) != 0) continue;
    std::string value = line.substr(start + wanted.size());
    if (value.size() < 2 || value.front() != '"') continue;
    // The search starts after the opening quote; whatever follows the closing one is ignored.
    size_t close = value.find('"', 1);
    if (close == std::string::npos) continue;
    value = value.substr(1, close - 1);
    // Drops the five characters of "$HOME" and puts the home path there: with /home/u,
    // "$HOME/Music" becomes /home/u/Music.
    if (value.starts_with("$HOME")) value = *h + value.substr(5);
    // A relative value is passed over, leaving an earlier valid assignment in force.
    if (!is_absolute_path(value)) continue;
    found = normalize_path(value);  // the last assignment wins, as in the shell file it is
  }
  return found;
}

// `key` is the name used in the user-dirs file, while `name` is the one the page asked for and is
// used in the error.
Result<std::string> special(const std::string& key, std::string_view name) {
  if (auto d = user_dir(key)) return *d;
  if (key == "DESKTOP") {
    auto h = home();
    if (!h) return h;
    return join_paths({*h, "Desktop"});
  }
  return Error{"the " + std::string(name) + " directory is not set for this user"};
}

std::string unknown(std::string_view name) {
  std::string list;
  for (auto n : base_directory_names()) list += (list.empty() ? "" : ", ") + std::string(n);
  return "unknown directory `" + std::string(name) + "`; expected one of " + list;
}

Result<std::string> data() { return xdg("XDG_DATA_HOME", ".local/share"); }

// Resolves every accepted name except the app ones, which base_directory handles itself.
Result<std::string> plain(std::string_view name) {
  if (name == "home") return home();
  if (name == "data" || name == "localData") return data();
  if (name == "config") return xdg("XDG_CONFIG_HOME", ".config");
  if (name == "cache") return xdg("XDG_CACHE_HOME", ".cache");
  if (name == "executable") return xdg("XDG_BIN_HOME", ".local/bin");
  if (name == "runtime") {
    if (auto v = absolute_env("XDG_RUNTIME_DIR")) return normalize_path(*v);
    return Error{"the runtime directory is not set (XDG_RUNTIME_DIR)"};
  }
  if (name == "temp") {
    if (auto v = absolute_env("TMPDIR")) return normalize_path(*v);
    return std::string("/tmp");
  }
  if (name == "font") {
    auto d = data();
    if (!d) return d;
    return join_paths({*d, "fonts"});
  }
  if (name == "resource") {
    auto exe = sys::own_executable();
    if (!exe) return exe;
    auto dir = path_dirname(*exe);
    if (!dir) return Error{"the directory of the executable is not known"};
    return *dir;
  }
  struct Special {
    std::string_view name;
    const char* key;
  };
  static constexpr Special kSpecial[] = {
      {"desktop", "DESKTOP"}, {"document", "DOCUMENTS"},   {"download", "DOWNLOAD"}, {"picture", "PICTURES"},
      {"video", "VIDEOS"},    {"audio", "MUSIC"},          {"public", "PUBLICSHARE"}, {"template", "TEMPLATES"},
  };
  for (const auto& s : kSpecial)
    if (s.name == name) return special(s.key, name);
  // base_directory has already refused names outside the list, so this is reached when a name is
  // in base_directory_names but has no branch here. Add new names in both places.
  return Error{unknown(name)};
}

}  // namespace

const std::vector<std::string_view>& base_directory_names() {
  // Built once; the views point at string literals, so they and the returned reference stay valid
  // until exit.
  static const std::vector<std::string_view> names = {
      "home",     "data",     "localData", "config",  "cache",  "runtime", "temp",     "executable",
      "font",     "resource", "desktop",   "document", "download", "picture", "video",  "audio",
      "public",   "template", "appData",   "appLocalData", "appConfig", "appCache", "appLog"};
  return names;
}

Result<std::string> base_directory(std::string_view name, std::string_view identifier) {
  struct App {
    std::string_view name, base, tail;
  };
  // `base` is a name that plain understands, and `tail` goes after the identifier. With data at
  // /home/u/.local/share and the identifier org.example.app, appLog gives
  // /home/u/.local/share/org.example.app/logs.
  static constexpr App kApp[] = {
      {"appData", "data", ""},     {"appLocalData", "localData", ""}, {"appConfig", "config", ""},
      {"appCache", "cache", ""},   {"appLog", "data", "logs"},
  };
  for (const auto& a : kApp) {
    if (a.name != name) continue;
    auto base = plain(a.base);
    if (!base) return base;
    return join_paths({*base, std::string(identifier), std::string(a.tail)});
  }
  bool known = false;
  for (auto n : base_directory_names()) known |= (n == name);
  if (!known) return Error{unknown(name)};
  return plain(name);
}

}  // namespace lx::webapp::core
