// Build tool: decodes an image into raw RGBA rows (8 bits per channel, no padding), checking its size.
// Usage: icon_rgba IMAGE WIDTH HEIGHT OUT
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct PixbufDeleter {
  void operator()(GdkPixbuf* p) const { g_object_unref(p); }
};
using PixbufPtr = std::unique_ptr<GdkPixbuf, PixbufDeleter>;
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

int fail(const std::string& why) {
  std::fprintf(stderr, "icon_rgba: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return fail("usage: icon_rgba IMAGE WIDTH HEIGHT OUT");
  const int want_w = std::atoi(argv[2]), want_h = std::atoi(argv[3]);
  GError* error = nullptr;
  PixbufPtr image(gdk_pixbuf_new_from_file(argv[1], &error));
  if (!image) {
    std::string why = std::string(argv[1]) + ": " + (error ? error->message : "cannot be read");
    if (error) g_error_free(error);
    return fail(why);
  }
  if (!gdk_pixbuf_get_has_alpha(image.get())) image.reset(gdk_pixbuf_add_alpha(image.get(), FALSE, 0, 0, 0));
  if (!image) return fail("cannot add an alpha channel");
  const int w = gdk_pixbuf_get_width(image.get()), h = gdk_pixbuf_get_height(image.get());
  if (w != want_w || h != want_h)
    return fail(std::string(argv[1]) + " is " + std::to_string(w) + "x" + std::to_string(h) + ", not " +
                argv[2] + "x" + argv[3]);
  if (gdk_pixbuf_get_colorspace(image.get()) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(image.get()) != 8 || gdk_pixbuf_get_n_channels(image.get()) != 4)
    return fail("unexpected pixel layout");

  std::unique_ptr<FILE, FileCloser> out(std::fopen(argv[4], "wb"));
  if (!out) return fail(std::string("cannot write ") + argv[4]);
  const guchar* pixels = gdk_pixbuf_read_pixels(image.get());
  const int stride = gdk_pixbuf_get_rowstride(image.get());
  for (int y = 0; y < h; ++y)
    if (std::fwrite(pixels + static_cast<size_t>(y) * stride, 4, w, out.get()) != static_cast<size_t>(w))
      return fail(std::string("cannot write ") + argv[4]);
  if (std::fclose(out.release()) != 0) return fail(std::string("cannot write ") + argv[4]);
  return 0;
}
