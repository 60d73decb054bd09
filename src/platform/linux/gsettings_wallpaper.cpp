/*
 * Answers wallpaper questions from two sources: GSettings for the picture, its placement and the
 * colour, and an xcb connection for the screen and monitor rectangles. A read builds a short-lived
 * Background or Display, copies out what it needs and lets the destructor release the handle, so
 * none is kept between calls. One table turns placement words into registry-style values, and a
 * word outside it counts as having no picture. Root background requests are passed straight on to
 * other functions.
 */
#include "platform/linux/gsettings_wallpaper.hpp"

#include <gio/gio.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/x11_root_background.hpp"

namespace platform::linux_x11 {
namespace {

constexpr const char* kSchema = "org.gnome.desktop.background";

// How each picture option reads as the "Control Panel\Desktop" values;
// "none" has no picture and no values.
struct OptionRow {
  std::string_view option;
  std::string_view tile;
  std::string_view style;
};
constexpr std::array<OptionRow, 6> kOptions{{{"wallpaper", "1", "0"},
                                             {"centered", "0", "0"},
                                             {"scaled", "0", "6"},
                                             {"stretched", "0", "2"},
                                             {"zoom", "0", "10"},
                                             {"spanned", "0", "22"}}};

OsError no_settings() { return OsError{2, "the desktop background settings are not installed"}; }
OsError no_display() { return OsError{1, "cannot open the X display"}; }

// The schema's settings, or none when the schema is not installed (creating
// them without it would end the process).
struct Background {
  GSettings* settings = nullptr;
  Background() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
    if (!schema) return;
    // Reading a key the schema lacks would end the process, so a schema without these three keys
    // is treated as not installed.
    const bool complete = g_settings_schema_has_key(schema, "picture-uri") &&
                          g_settings_schema_has_key(schema, "picture-options") &&
                          g_settings_schema_has_key(schema, "primary-color");
    if (complete) settings = g_settings_new_full(schema, nullptr, nullptr);
    // The GSettings object holds its own reference to the schema, so this one is dropped whether
    // or not settings was made.
    g_settings_schema_unref(schema);
  }
  ~Background() {
    if (settings) g_object_unref(settings);
  }
  // A copy would release the same settings object twice.
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // No value means the settings are unavailable; a key set to an empty string comes back as an
  // empty string. Pass only keys the constructor has checked.
  std::optional<std::string> text(const char* key) const {
    if (!settings) return std::nullopt;
    gchar* value = g_settings_get_string(settings, key);
    std::string copy = value ? value : "";
    g_free(value);
    return copy;
  }
};

// The pointer refers to the static table and stays valid; "none", empty and unknown words give
// null.
const OptionRow* option_row(const std::string& option) {
  for (const OptionRow& row : kOptions)
    if (row.option == option) return &row;
  return nullptr;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#rrggbb" or "#rgb" as 0x00BBGGRR; black for anything else.
std::uint32_t colour_value(std::string_view text) {
  // Checking the length first keeps text[0] and the digit indexes below in range, even for empty
  // text.
  if (text.size() != 7 && text.size() != 4) return 0;
  if (text[0] != '#') return 0;
  const std::size_t width = text.size() == 7 ? 2 : 1;
  std::uint32_t colour = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    int channel = 0;
    for (std::size_t d = 0; d < width; ++d) {
      const int digit = hex_digit(text[1 + i * width + d]);
      if (digit < 0) return 0;
      channel = channel * 16 + digit;
    }
    // Repeats the single digit: "f" is 15, and 15 * 17 = 255, the same as "ff".
    if (width == 1) channel *= 17;
    // Red lands in the lowest byte, so "#3465a4" becomes 0x00A46534.
    colour |= static_cast<std::uint32_t>(channel) << (8 * i);
  }
  return colour;
}

// A local "file:" URI as a path; empty for any other.
std::string local_path(const std::string& uri) {
  if (!uri.starts_with("file:")) return {};
  gchar* host = nullptr;
  gchar* path = g_filename_from_uri(uri.c_str(), &host, nullptr);
  std::string answer;
  if (path && (!host || std::string_view(host) == "localhost")) answer = path;
  g_free(host);
  g_free(path);
  return answer;
}

// A connection of the calling thread's own, for one read.
struct Display {
  xcb_connection_t* c = nullptr;
  xcb_screen_t* screen = nullptr;
  Display() {
    int number = 0;
    c = xcb_connect(nullptr, &number);
    // xcb_connect returns an object even on failure, which the destructor still has to release;
    // screen stays null, and callers test that.
    if (xcb_connection_has_error(c)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen number the display name asked for; a number past the last root leaves
    // screen null.
    for (int i = 0; it.rem > 0 && i < number; ++i) xcb_screen_next(&it);
    if (it.rem > 0) screen = it.data;
  }
  ~Display() {
    if (c) xcb_disconnect(c);
  }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Requires a non-null screen.
  ScreenRect whole() const {
    return {0, 0, static_cast<std::int32_t>(screen->width_in_pixels),
            static_cast<std::int32_t>(screen->height_in_pixels)};
  }
};

class GSettingsWallpaper final : public WallpaperSettings {
 public:
  std::optional<std::string> desktop_value(const std::string& name) override {
    const OptionRow* row = option_row(Background().text("picture-options").value_or(""));
    if (!row) return std::nullopt;
    if (name == "TileWallpaper") return std::string(row->tile);
    if (name == "WallpaperStyle") return std::string(row->style);
    return std::nullopt;
  }

  OsResult<std::string> wallpaper_file() override {
    Background background;
    const std::optional<std::string> uri = background.text("picture-uri");
    // Missing settings are an error, while no picture or a non-local URI is a successful empty
    // string.
    if (!uri) return no_settings();
    if (!option_row(background.text("picture-options").value_or(""))) return std::string();
    return local_path(*uri);
  }

  std::uint32_t background_colour() override { return colour_value(Background().text("primary-color").value_or("")); }

  OsResult<ScreenRect> virtual_screen() override {
    Display display;
    if (!display.screen) return no_display();
    return display.whole();
  }

  OsResult<std::vector<ScreenRect>> monitor_rects() override {
    Display display;
    if (!display.screen) return no_display();
    std::vector<ScreenRect> rects;
    // This reply belongs to the connection and must not be freed, unlike the monitors reply below.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(display.c, &xcb_randr_id);
    if (randr && randr->present) {
      xcb_randr_get_monitors_reply_t* reply =
          xcb_randr_get_monitors_reply(display.c, xcb_randr_get_monitors(display.c, display.screen->root, 1), nullptr);
      if (reply) {
        // Rectangles hold edges, not sizes: x 1920 with width 1280 gives a right edge of 3200. The
        // iterator points into the reply, so the reply is freed after the loop.
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem > 0; xcb_randr_monitor_info_next(&it))
          rects.push_back({it.data->x, it.data->y, it.data->x + it.data->width, it.data->y + it.data->height});
        std::free(reply);
      }
    }
    // Without RandR's monitors the screen is the one monitor.
    if (rects.empty()) rects.push_back(display.whole());
    return rects;
  }

  OsResult<std::string> root_background_png() override { return read_root_background_png(); }

  std::unique_ptr<RootBackgroundWatch> watch_root_background() override { return make_root_background_watch(); }
};

}  // namespace

std::unique_ptr<WallpaperSettings> make_gsettings_wallpaper() { return std::make_unique<GSettingsWallpaper>(); }

}  // namespace platform::linux_x11
