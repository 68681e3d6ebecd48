/*
 * Builds ImageResource objects from three sources: raw RGBA bytes, an encoded image held in
 * memory, and a file on disk. Raw bytes are only measured against the given size and moved in. The
 * other two go through gdk-pixbuf and meet in from_pixbuf, which brings the result to four
 * channels and copies it into a buffer of its own. Failures come back as an Error with a text for
 * the caller.
 */
#include "webapp/core/image_resource.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

#include "gobj/handles.h"

namespace lx::webapp::core {

namespace {

using gobj::GErrorPtr;
using gobj::GObjectPtr;

// Only borrows `decoded`: the caller keeps its reference, and the image returned shares no memory
// with it.
Result<std::shared_ptr<ImageResource>> from_pixbuf(GdkPixbuf* decoded) {
  if (gdk_pixbuf_get_colorspace(decoded) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(decoded) != 8)
    return Error{"unsupported image format (not 8-bit RGB)"};
  // Always hand out four channels, whatever the file had.
  gobj::GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_get_has_alpha(decoded) ? GDK_PIXBUF(g_object_ref(decoded))
                                                                 : gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  // gdk_pixbuf_add_alpha can return null, so this is checked before the pixels are read.
  if (!pixbuf || gdk_pixbuf_get_n_channels(pixbuf.get()) != 4) return Error{"unsupported image format"};
  auto image = std::make_shared<ImageResource>();
  image->width = static_cast<uint32_t>(gdk_pixbuf_get_width(pixbuf.get()));
  image->height = static_cast<uint32_t>(gdk_pixbuf_get_height(pixbuf.get()));
  const size_t row = size_t(image->width) * 4;
  const size_t stride = static_cast<size_t>(gdk_pixbuf_get_rowstride(pixbuf.get()));
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
  image->rgba.resize(row * image->height);
  // Rows are copied one at a time because a pixbuf may pad them: row y starts at y * stride in the
  // source but at y * row here.
  for (uint32_t y = 0; y < image->height; ++y)
    std::copy_n(pixels + y * stride, row, image->rgba.data() + y * row);
  return image;
}

}  // namespace

Result<std::shared_ptr<ImageResource>> image_from_rgba(std::vector<uint8_t> rgba, uint32_t width, uint32_t height) {
  // Zero sizes are refused first: 0 x 5 would want 0 bytes, and an empty list would pass the
  // length check.
  if (width == 0 || height == 0) return Error{"image width and height must be at least 1"};
  uint64_t want = uint64_t(width) * height * 4;
  if (rgba.size() != want)
    return Error{"image data has " + std::to_string(rgba.size()) + " bytes, but " + std::to_string(width) + " x " +
                 std::to_string(height) + " RGBA pixels need " + std::to_string(want)};
  auto image = std::make_shared<ImageResource>();
  image->rgba = std::move(rgba);
  image->width = width;
  image->height = height;
  return image;
}

Result<std::shared_ptr<ImageResource>> image_from_encoded(const std::vector<uint8_t>& bytes) {
  gobj::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  GError* raw = nullptr;
  bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &raw);
  // The loader must be closed either way; a write error is the one worth reporting.
  GError* close_error = nullptr;
  bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &close_error : nullptr);
  gobj::GErrorPtr error(raw ? raw : close_error);
  if (raw && close_error) g_error_free(close_error);
  if (!written || !closed) return Error{std::string("failed to decode image: ") + (error ? error->message : "unknown format")};
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!pixbuf) return Error{"failed to decode image: no image in the data"};
  // The pixels are copied out while `loader` is still in scope; the pixbuf may go with it.
  return from_pixbuf(pixbuf);
}

Result<std::shared_ptr<ImageResource>> image_from_file(const std::string& path) {
  GError* raw = nullptr;
  gobj::GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file(path.c_str(), &raw));
  // Takes ownership only after the call above has filled `raw`, so the message is freed on either
  // return.
  gobj::GErrorPtr error(raw);
  if (!pixbuf) return Error{"failed to read image `" + path + "`: " + (error ? error->message : "unknown error")};
  return from_pixbuf(pixbuf.get());
}

}  // namespace lx::webapp::core
