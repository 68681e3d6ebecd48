// Lexical path operations on POSIX paths ("/" separated). Nothing here touches the file system.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lx::webapp::core {

// Collapses "//", "." and "name/.." without looking at the disk. ".." above the root is dropped,
// ".." at the start of a relative path is kept, a trailing "/" is kept, and "" becomes ".".
std::string normalize_path(std::string_view path);
// Each part appended in turn; an absolute part starts over from it. The result is normalized.
std::string join_paths(const std::vector<std::string>& parts);
// The parts joined onto `cwd` (itself absolute), normalized, without a trailing "/".
std::string resolve_paths(std::string_view cwd, const std::vector<std::string>& parts);

bool is_absolute_path(std::string_view path);
// The last component; nothing for "", "/" and paths that end in "..". With `ext`, a matching
// suffix is cut off unless it is the whole name.
std::optional<std::string> path_basename(std::string_view path, std::optional<std::string_view> ext = std::nullopt);
// Everything before the last component: "/" for "/a", "." for "a"; nothing for "" and "/".
std::optional<std::string> path_dirname(std::string_view path);
// The text after the last "." of the last component, without the dot; nothing when the name has
// no dot, starts with its only dot (".profile") or ends with one.
std::optional<std::string> path_extname(std::string_view path);

}  // namespace lx::webapp::core
