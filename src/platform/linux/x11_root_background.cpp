/*
 * Fetches the picture that background setters publish on the X root window and returns it as a
 * PNG, and separately tells when it may have changed. A read goes from the root property to a
 * pixmap id, checks the pixmap's size and pixel format, copies it in bands to RGBA and encodes the
 * result. The watch opens a connection of its own and collects property events there, while
 * reading uses the connection that x() gives. The two share only the list of property names, so a
 * caller has to read again after a change is seen.
 */
#include "platform/linux/x11_root_background.hpp"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/linux/x11_connection.hpp"
#include "platform/png_image.hpp"

namespace platform::linux_x11 {
namespace {

// The property each setter writes; the first that names a pixmap counts.
constexpr std::array<std::string_view, 2> kPropertyNames = {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"};

// One GetImage answer stays below this, so a large picture comes in bands.
constexpr std::size_t kBandBytes = 8u << 20;

OsError nothing_published() { return {2, "no root background is published"}; }
OsError too_large() { return {8, "the root background is too large"}; }
OsError unsupported_depth() { return {50, "the root background's pixel format is not supported"}; }

// Looks the name up without creating it. If no client ever interned the name, no property can bear
// it, so the caller can go on to the next.
std::optional<xcb_atom_t> existing_atom(xcb_connection_t* c, std::string_view name) {
  Freed<xcb_intern_atom_reply_t> reply{
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr)};
  if (!reply || reply->atom == XCB_ATOM_NONE) return std::nullopt;
  return reply->atom;
}

// The pixmap a property names: one 32-bit value of type PIXMAP.
std::optional<xcb_pixmap_t> published_pixmap(xcb_connection_t* c, xcb_window_t root) {
  for (std::string_view name : kPropertyNames) {
    const std::optional<xcb_atom_t> atom = existing_atom(c, name);
    if (!atom) continue;
    Freed<xcb_get_property_reply_t> reply{
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, *atom, XCB_ATOM_PIXMAP, 0, 1), nullptr)};
    // On a type mismatch the server still replies, but with the real type and no value, so the
    // reply's type, format and length are all checked before the bytes are used.
    if (!reply || reply->type != XCB_ATOM_PIXMAP || reply->format != 32 || xcb_get_property_value_length(reply.p) != 4)
      continue;
    xcb_pixmap_t pixmap = 0;
    std::memcpy(&pixmap, xcb_get_property_value(reply.p), sizeof pixmap);
    // A property holding None names no picture; the next name still gets its turn.
    if (pixmap != XCB_NONE) return pixmap;
  }
  return std::nullopt;
}

// Where each colour sits in a pixel of the root's visual.
struct Channels {
  int red = 0;
  int green = 0;
  int blue = 0;
};

// Accepts only a mask that covers one whole, aligned byte. 0x00FF0000 has 16 trailing zeros and
// leaves 0xFF, giving 16; 0xF800 leaves 0x1F after a shift of 11 and is refused.
std::optional<int> byte_shift(std::uint32_t mask) {
  const int shift = std::countr_zero(mask);
  // A zero mask counts 32 trailing zeros, and shifting a 32-bit value by 32 is undefined, so that
  // test must come first.
  if (shift >= 32 || mask >> shift != 0xFF || shift % 8 != 0) return std::nullopt;
  return shift;
}

// A pixmap has a depth but no visual, so the colour masks are taken from the visual of the root
// window it is made for.
std::optional<Channels> root_channels(const xcb_screen_t* screen) {
  for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem > 0; xcb_depth_next(&depths)) {
    for (auto v = xcb_depth_visuals_iterator(depths.data); v.rem > 0; xcb_visualtype_next(&v)) {
      if (v.data->visual_id != screen->root_visual) continue;
      auto r = byte_shift(v.data->red_mask), g = byte_shift(v.data->green_mask), b = byte_shift(v.data->blue_mask);
      if (!r || !g || !b) return std::nullopt;
      return Channels{*r, *g, *b};
    }
  }
  return std::nullopt;
}

// Whether the server lays out pixels of `depth` as 32-bit words.
bool thirty_two_bit_pixels(const xcb_setup_t* setup, std::uint8_t depth) {
  // Depth does not settle the storage: a server may keep depth 24 in 24 or in 32 bits per pixel.
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
    if (f.data->depth == depth) return f.data->bits_per_pixel == 32;
  return false;
}

// Copies one band of 32-bit pixels into opaque RGBA.
void put_band(const std::uint8_t* data, bool msb_first, const Channels& ch, int width, int rows, std::uint8_t* rgba) {
  for (std::size_t i = 0, n = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows); i < n; ++i) {
    const std::uint8_t* p = data + i * 4;
    // The word is put together in the server's byte order, whatever the host's is. With the least
    // significant byte first, bytes 10 20 30 00 (hex) make 0x00302010; shifts of 16, 8 and 0 then
    // give red 30, green 20 and blue 10.
    const std::uint32_t pixel =
        msb_first ? std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3]
                  : std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    rgba[i * 4] = static_cast<std::uint8_t>(pixel >> ch.red);
    rgba[i * 4 + 1] = static_cast<std::uint8_t>(pixel >> ch.green);
    rgba[i * 4 + 2] = static_cast<std::uint8_t>(pixel >> ch.blue);
    // The fourth byte of the source is ignored, as depth 24 gives it no meaning; the result is
    // opaque for depth 32 too.
    rgba[i * 4 + 3] = 0xFF;
  }
}

OsResult<RgbaImage> read_pixmap(XConnection& conn, xcb_pixmap_t pixmap) {
  xcb_connection_t* c = conn.c;
  xcb_generic_error_t* error = nullptr;
  // A pixmap freed since the property was written answers BadDrawable here.
  Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), &error)};
  if (!geometry) return reply_error(error);
  const std::uint32_t width = geometry->width;
  const std::uint32_t height = geometry->height;
  // Checked before the buffer is sized, so these limits also bound the memory one read can take.
  if (width == 0 || height == 0 || width > kMaxRootPictureSide || height > kMaxRootPictureSide ||
      std::uint64_t{width} * height > kMaxRootPicturePixels)
    return too_large();
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_screen_t* screen = conn.ewmh.screens[conn.screen];
  if ((geometry->depth != 24 && geometry->depth != 32) || !thirty_two_bit_pixels(setup, geometry->depth))
    return unsupported_depth();
  const std::optional<Channels> channels = root_channels(screen);
  if (!channels) return unsupported_depth();

  RgbaImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.rgba.resize(std::size_t{width} * height * 4);
  // Whole rows per request: at width 1920 a row takes 7680 bytes, so a band holds 1092 rows and a
  // height of 2160 comes as 1092 and 1068. At least one row keeps the loop moving.
  const int band = static_cast<int>(std::max<std::size_t>(1, kBandBytes / (std::size_t{width} * 4)));
  const bool msb_first = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  for (int top = 0; top < image.height; top += band) {
    const int rows = std::min(band, image.height - top);
    Freed<xcb_get_image_reply_t> reply{
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, static_cast<std::int16_t>(top),
                                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows), ~0u),
                            &error)};
    // One failed band gives up the whole picture; a partly filled image is never returned.
    if (!reply) return reply_error(error);
    // Rows of 32-bit pixels need no padding, so the size is exact. A shorter reply is refused,
    // since put_band would read past its end.
    const std::size_t expected = std::size_t{width} * static_cast<std::size_t>(rows) * 4;
    if (static_cast<std::size_t>(xcb_get_image_data_length(reply.p)) < expected) return unsupported_depth();
    put_band(xcb_get_image_data(reply.p), msb_first, *channels, image.width, rows,
             image.rgba.data() + std::size_t{width} * static_cast<std::size_t>(top) * 4);
  }
  return image;
}

// Owns its connection from construction on and closes it when destroyed, which is why it cannot be
// copied: two copies would disconnect twice.
class X11RootBackgroundWatch final : public RootBackgroundWatch {
 public:
  X11RootBackgroundWatch(xcb_connection_t* c, std::vector<xcb_atom_t> atoms) : c_(c), atoms_(std::move(atoms)) {}
  ~X11RootBackgroundWatch() override { xcb_disconnect(c_); }
  X11RootBackgroundWatch(const X11RootBackgroundWatch&) = delete;
  X11RootBackgroundWatch& operator=(const X11RootBackgroundWatch&) = delete;

  bool changed() override {
    bool seen = false;
    // Empties the queue without blocking, so several changes since the last call are reported as
    // one and the next call starts afresh.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      // The top bit only marks events sent by another client and is masked off before the type is
      // compared.
      if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        // The root carries many other properties, and a change to those must not count.
        seen = seen || std::find(atoms_.begin(), atoms_.end(), notify->atom) != atoms_.end();
      }
      // xcb allocates each event with malloc and leaves freeing it to the caller.
      std::free(event);
    }
    return seen;
  }

 private:
  xcb_connection_t* c_;
  std::vector<xcb_atom_t> atoms_;
};

}  // namespace

OsResult<std::string> read_root_background_png() {
  XConnection* conn = x();
  if (!conn) return no_display();
  const std::optional<xcb_pixmap_t> pixmap = published_pixmap(conn->c, conn->root);
  if (!pixmap) return nothing_published();
  OsResult<RgbaImage> image = read_pixmap(*conn, *pixmap);
  if (!image) return image.error();
  base::Result<std::string> png = encode_png(image.value());
  if (!png) return OsError{50, png.error()};
  return std::move(png.value());
}

std::unique_ptr<RootBackgroundWatch> make_root_background_watch() {
  int number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &number);
  // xcb_connect returns an object even when it fails, and that object has to be released as well.
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Steps to the screen the display name selects; number 1 takes one step. A number beyond the
  // last screen runs the iterator out, and no watch is made.
  for (int i = 0; it.rem > 0 && i < number; ++i) xcb_screen_next(&it);
  if (it.rem == 0) {
    xcb_disconnect(c);
    return nullptr;
  }
  // Interned even when absent: a setter that comes later writes these.
  std::vector<xcb_atom_t> atoms;
  for (std::string_view name : kPropertyNames) {
    Freed<xcb_intern_atom_reply_t> reply{
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr)};
    // A name that could not be interned is simply not watched; the other one still is.
    if (reply) atoms.push_back(reply->atom);
  }
  // Each client keeps its own event mask on the root: this one leaves the
  // toolkit's untouched.
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, it.data->root, XCB_CW_EVENT_MASK, &mask);
  // Polling for events does not send buffered requests, so without this flush the event mask might
  // never reach the server.
  xcb_flush(c);
  // From here the watch is responsible for the connection; the early returns above had to close it
  // themselves.
  return std::make_unique<X11RootBackgroundWatch>(c, std::move(atoms));
}

}  // namespace platform::linux_x11
