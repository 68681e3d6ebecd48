/*
 * Answers the pages' path commands by checking the arguments and passing them to the functions of
 * path_ops.h. The first argument that fails to parse ends a command with its error. Only resolve
 * and resolve_directory bring in something from outside the arguments: the working directory and a
 * base directory.
 */
#include <glib.h>

#include "gobj/handles.h"
#include "webapp/core/base_dirs.h"
#include "webapp/core/command_table.h"
#include "webapp/core/groups.h"
#include "webapp/core/path_ops.h"

namespace lx::webapp::core {

namespace {


// Turns a missing result into an error that quotes the path as the page sent it, so "/" asked for
// its parent gives "path `/` has no parent directory".
Reply answer(std::optional<std::string> value, std::string_view path, std::string_view what) {
  if (!value) return Error{"path `" + std::string(path) + "` has no " + std::string(what)};
  return Json(std::move(*value));
}

Reply basename(Invoke& call) {
  auto path = need_string(call, "path");
  if (!path) return path.take_error();
  auto ext = maybe_string(call, "ext");
  if (!ext) return ext.take_error();
  // The view points into the string held by `ext`, which must outlive the path_basename call.
  std::optional<std::string_view> cut;
  if (*ext) cut = **ext;
  return answer(path_basename(*path, cut), *path, "base name");
}

Reply dirname(Invoke& call) {
  auto path = need_string(call, "path");
  if (!path) return path.take_error();
  return answer(path_dirname(*path), *path, "parent directory");
}

Reply extname(Invoke& call) {
  auto path = need_string(call, "path");
  if (!path) return path.take_error();
  return answer(path_extname(*path), *path, "extension");
}

Reply is_absolute(Invoke& call) {
  auto path = need_string(call, "path");
  if (!path) return path.take_error();
  return Json(is_absolute_path(*path));
}

Reply join(Invoke& call) {
  auto paths = need_strings(call, "paths");
  if (!paths) return paths.take_error();
  // An empty list joins to ".", not to an empty string.
  return Json(join_paths(*paths));
}

Reply normalize(Invoke& call) {
  auto path = need_string(call, "path");
  if (!path) return path.take_error();
  return Json(normalize_path(*path));
}

Reply resolve(Invoke& call) {
  auto paths = need_strings(call, "paths");
  if (!paths) return paths.take_error();
  gobj::GCharPtr cwd(g_get_current_dir());
  // The working directory goes in as the first part, so from "/home/u" the parts "a" and "../b"
  // give "/home/u/b". If it can't be read, "/" keeps the result absolute.
  return Json(resolve_paths(cwd ? cwd.get() : "/", *paths));
}

Reply resolve_directory(Invoke& call) {
  auto directory = need_string(call, "directory");
  if (!directory) return directory.take_error();
  auto path = maybe_string(call, "path");
  if (!path) return path.take_error();
  auto base = base_directory(*directory, call.app().context().configuration.identifier);
  if (!base) return base.take_error();
  // Without `path` the base goes out just as base_directory gave it; with one, join_paths also
  // normalizes the whole.
  if (!*path) return Json(std::move(*base));
  return Json(join_paths({*base, **path}));
}

// Lexical work only: no command here reads or creates anything on disk.
constexpr CommandRow kRows[] = {
    {"resolve_directory", "directory: string (a name of base_dirs.h); path: string, optional (joined on) -> string",
     resolve_directory},
    {"resolve", "paths: string[] -> string (absolute, from the working directory)", resolve},
    {"normalize", "path: string -> string", normalize},
    {"join", "paths: string[] -> string (normalized; an absolute part starts over)", join},
    {"dirname", "path: string -> string", dirname},
    {"extname", "path: string -> string (without the dot)", extname},
    {"basename", "path: string; ext: string, optional (cut from the end) -> string", basename},
    {"is_absolute", "path: string -> boolean", is_absolute},
};

}  // namespace

// The path group's commands, one row each.
GroupTable path_table() { return {"path", kRows, {}}; }

}  // namespace lx::webapp::core
