/*
 * Converts between PNG bytes and an RgbaImage of tightly packed 8-bit RGBA rows, using gdk-pixbuf
 * in memory. Decoding feeds the whole input to a PNG-only loader, closes it, brings the picture to
 * four channels and copies it out; encoding wraps the caller's pixels in a pixbuf and saves that
 * to a buffer. Failures come back as a Result carrying GLib's own message when there is one.
 */
#include "platform/png_image.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <memory>
#include <string>

namespace platform {
namespace {

struct GObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};

}  // namespace

base::Result<RgbaImage> decode_png(std::string_view bytes) {
  using Fail = base::Result<RgbaImage>;
  GError* error = nullptr;
  std::unique_ptr<GdkPixbufLoader, GObjectDeleter> loader(gdk_pixbuf_loader_new_with_type("png", &error));
  // Frees the GLib error after copying its text, so each call must be followed by a return; error
  // is not reset here.
  const auto failed = [&](const char* step) {
    std::string message = step;
    if (error) {
      message += ": ";
      message += error->message;
      g_error_free(error);
    }
    return Fail::failure(message);
  };
  if (!loader) return failed("no PNG loader");
  const bool written =
      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
  // Closing is needed even after a failed write.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr);
  if (!written || !closed) return failed("not a readable PNG");
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!decoded) return failed("not a readable PNG");
  // Adds an opaque alpha channel where the PNG has none and keeps an existing one. The result is a
  // new pixbuf with its own reference, unlike the loader's.
  std::unique_ptr<GdkPixbuf, GObjectDeleter> rgba(gdk_pixbuf_add_alpha(decoded, false, 0, 0, 0));
  if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba.get()) != 8 || gdk_pixbuf_get_n_channels(rgba.get()) != 4) {
    return failed("unsupported pixel format");
  }
  RgbaImage image;
  image.width = gdk_pixbuf_get_width(rgba.get());
  image.height = gdk_pixbuf_get_height(rgba.get());
  if (image.width <= 0 || image.height <= 0) return failed("empty image");
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  image.rgba.resize(row * static_cast<std::size_t>(image.height));
  // Rows are copied singly because the pixbuf's stride may include padding. At width 3 a row is 12
  // bytes, so row 2 lands at offset 24 whatever the stride.
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(image.rgba.data() + row * static_cast<std::size_t>(y), pixels + static_cast<std::ptrdiff_t>(stride) * y,
                row);
  }
  return image;
}

base::Result<std::string> encode_png(const RgbaImage& image) {
  using Fail = base::Result<std::string>;
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  // The sign checks come first, so a negative width, which makes row huge, is refused before row
  // is used.
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() != row * static_cast<std::size_t>(image.height))
    return Fail::failure("cannot encode PNG: no pixels of that size");
  // The pixbuf only borrows the pixels for the save below.
  std::unique_ptr<GdkPixbuf, GObjectDeleter> pixbuf(gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB,
                                                                             TRUE, 8, image.width, image.height,
                                                                             static_cast<int>(row), nullptr, nullptr));
  if (!pixbuf) return Fail::failure("cannot encode PNG");
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  // A fast level: the picture goes straight to the page, once per change.
  if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", &error, "compression", "1", nullptr)) {
    std::string message = "cannot encode PNG";
    if (error) {
      message += ": ";
      message += error->message;
      g_error_free(error);
    }
    return Fail::failure(message);
  }
  // PNG data contains NUL bytes, so the length must be passed. GLib allocated the buffer, hence
  // g_free.
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

}  // namespace platform
