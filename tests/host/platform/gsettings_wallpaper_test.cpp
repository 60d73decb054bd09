/*
 * Checks how GNOME's background settings are turned into the desktop values that the wallpaper
 * code asks for. The fixture's put() writes a key through GSettings, and the test then reads it
 * back through the WallpaperSettings interface, row by row from a table. The settings live in
 * GIO's memory backend, so the user's own desktop is left alone. Without the schema the tests are
 * skipped.
 */
#include "platform/linux/gsettings_wallpaper.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/environment_guard.hpp"
#include "wallpaper/wallpaper_backdrop.hpp"

namespace {

constexpr const char* kSchema = "org.gnome.desktop.background";

// GNOME's background settings in memory, changed through GSettings as the
// desktop's own tools would.
class GSettingsWallpaper : public ::testing::Test {
 protected:
  void SetUp() override {
    // GIO looks at this variable when it picks its default backend, so it must be set before
    // settings_ is opened.
    environment_.set("GSETTINGS_BACKEND", "memory");
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // Looked up first because g_settings_new ends the whole process when a schema is not
    // installed.
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kSchema, TRUE) : nullptr;
    if (!schema) GTEST_SKIP() << "the desktop background schema is not installed";
    settings_ = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_schema_unref(schema);
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when nothing was opened.
    if (!settings_) return;
    // Reset so that values cannot carry over to another test in the same process.
    for (const char* key : {"picture-uri", "picture-options", "primary-color"}) g_settings_reset(settings_, key);
    g_object_unref(settings_);
  }
  void put(const char* key, const std::string& value) { g_settings_set_string(settings_, key, value.c_str()); }

  test_support::EnvironmentGuard environment_;
  GSettings* settings_ = nullptr;
  std::unique_ptr<platform::WallpaperSettings> wallpaper = platform::linux_x11::make_gsettings_wallpaper();
};

TEST_F(GSettingsWallpaper, PictureOptionsReadAsTheDesktopValues) {
  struct Row {
    const char* option;
    std::optional<std::string> tile;
    std::optional<std::string> style;
    const char* layout;
  };
  // With "none" both values are absent, the layout falls back to "center", and no file is reported
  // although picture-uri is still set.
  const std::vector<Row> rows = {
      {"wallpaper", "1", "0", "tile"},
      {"centered", "0", "0", "center"},
      {"scaled", "0", "6", "fit"},
      {"stretched", "0", "2", "stretch"},
      {"zoom", "0", "10", "fill"},
      {"spanned", "0", "22", "span"},
      {"none", std::nullopt, std::nullopt, "center"},
  };
  put("picture-uri", "file:///usr/share/backgrounds/sea.png");
  for (const Row& row : rows) {
    put("picture-options", row.option);
    EXPECT_EQ(wallpaper->desktop_value("TileWallpaper"), row.tile) << row.option;
    EXPECT_EQ(wallpaper->desktop_value("WallpaperStyle"), row.style) << row.option;
    EXPECT_EQ(wallpaper::wallpaper_style(*wallpaper), row.layout) << row.option;
    auto file = wallpaper->wallpaper_file();
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file.value(), row.tile ? "/usr/share/backgrounds/sea.png" : "") << row.option;
  }
}

TEST_F(GSettingsWallpaper, OnlyALocalFileIsAPicture) {
  put("picture-options", "zoom");
  // Percent escapes are decoded and "localhost" counts as this machine. Another host, another
  // scheme or a bare path gives an empty name, not an error.
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"file:///home/user/Pictures/a%20b.jpg", "/home/user/Pictures/a b.jpg"},
      {"file://localhost/srv/sea.png", "/srv/sea.png"},
      {"file://fileserver/srv/sea.png", ""},
      {"https://example.com/sea.png", ""},
      {"/home/user/sea.png", ""},
      {"", ""},
  };
  for (const auto& [uri, path] : rows) {
    put("picture-uri", uri);
    auto file = wallpaper->wallpaper_file();
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file.value(), path) << uri;
  }
}

TEST_F(GSettingsWallpaper, PrimaryColourReadsAsTheSystemColour) {
  // The byte order is turned round: red c0 ends up lowest and blue a0 highest, giving 0x00A0B0C0.
  // Short "#abc" doubles its digits to aa, bb, cc. Colour names, bad digits and wrong lengths read
  // as 0.
  const std::vector<std::pair<const char*, std::uint32_t>> rows = {
      {"#c0b0a0", 0x00A0B0C0}, {"#C0B0A0", 0x00A0B0C0}, {"#abc", 0x00CCBBAA}, {"blue", 0},
      {"#12345g", 0},          {"#1234567", 0},
  };
  for (const auto& [text, colour] : rows) {
    put("primary-color", text);
    EXPECT_EQ(wallpaper->background_colour(), colour) << text;
  }
  put("primary-color", "#c0b0a0");
  // Turning the number back into text must restore the original order.
  EXPECT_EQ(wallpaper::background_colour_text(wallpaper->background_colour()), "#c0b0a0");
}

}  // namespace
