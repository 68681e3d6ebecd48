#include "webapp/core/command_table.h"
#include "webapp/core/groups.h"
#include "webapp/app_state.h"
#include "webapp/core/image_resource.h"

namespace lx::webapp::core {

namespace {

// Kept by the calling view until its page closes it or the view moves on to another document.
Reply stored(const Invoke& call, Result<std::shared_ptr<ImageResource>> image) {
  if (!image) return image.take_error();
  auto table = resources_of(call);
  if (!table) return table.take_error();
  return Json((*table)->add(std::move(*image)));
}

Result<std::shared_ptr<ImageResource>> image_arg(const Invoke& call) {
  auto rid = need_u64(call, "rid");
  if (!rid) return rid.take_error();
  auto table = resources_of(call);
  if (!table) return table.take_error();
  return (*table)->get_as<ImageResource>(*rid, "an Image");
}

Reply make_new(Invoke& call) {
  auto rgba = need_bytes(call, "rgba");
  if (!rgba) return rgba.take_error();
  auto width = need_u32(call, "width");
  if (!width) return width.take_error();
  auto height = need_u32(call, "height");
  if (!height) return height.take_error();
  return stored(call, image_from_rgba(std::move(*rgba), *width, *height));
}

Reply from_bytes(Invoke& call) {
  auto bytes = need_bytes(call, "bytes");
  if (!bytes) return bytes.take_error();
  return stored(call, image_from_encoded(*bytes));
}

// Reads any file the user can read, and its errors tell whether a path exists: only for the
// pages the application's gate admits.
Reply from_path(Invoke& call) {
  const LocalFileGate& gate = call.app().impl()->local_file_gate;
  if (!gate) return Error{kNoLocalFiles};
  if (Status admitted = gate(call); !admitted) return admitted.take_error();
  auto path = need_string(call, "path");
  if (!path) return path.take_error();
  return stored(call, image_from_file(*path));
}

Reply rgba(Invoke& call) {
  auto image = image_arg(call);
  if (!image) return image.take_error();
  return Json((*image)->rgba);
}

Reply size(Invoke& call) {
  auto image = image_arg(call);
  if (!image) return image.take_error();
  return Json{{"width", (*image)->width}, {"height", (*image)->height}};
}

// Images are immutable once made, so none of these needs the main thread.
constexpr CommandRow kRows[] = {
    {"new", "rgba: integer[] (0..255, width*height*4 of them); width: u32; height: u32 -> rid", make_new},
    {"from_bytes", "bytes: integer[] (an encoded PNG, JPEG, ICO, ... file) -> rid", from_bytes},
    {"from_path", "path: string (an image file) -> rid", from_path},
    {"rgba", "rid: integer -> integer[] (RGBA rows, top first)", rgba},
    {"size", "rid: integer -> {width, height}", size},
};

}  // namespace

// The image group's commands, one row each.
GroupTable image_table() { return {"image", kRows, {}}; }

}  // namespace lx::webapp::core
