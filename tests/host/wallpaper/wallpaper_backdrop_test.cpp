/*
 * Tests the capture of the desktop wallpaper as a JSON backdrop for a tank window pressed into the
 * WorkerW. The fixture presses a mini tank, writes a picture and names it in simulated settings; a
 * test then changes the file, a desktop value or the outcome of a system call and captures again.
 * A capture answers either the whole backdrop or nothing, with no partial answer for a failed
 * read. Captures within one test share the fixture's cache, so a test that rewrites the picture
 * has to mind its path, length and write time.
 */
#include "wallpaper/wallpaper_backdrop.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "platform/desktop_layer.hpp"
#include "support/picture_headers.hpp"
#include "support/pressed_tank.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using platform::ScreenRect;

namespace headers = test_support::picture_headers;

// The header of a small PNG picture: all the backdrop reads of it.
const std::string kPng = headers::png(64, 48);

// Binary mode keeps the bytes as given, with no newline translation, and truncation drops the tail
// of a longer earlier picture, so the file's length is the length of the bytes.
void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

base::Json rect(const ScreenRect& r) { return base::Json::array({r.left, r.top, r.right, r.bottom}); }

// The mini tank pressed into the simulated WorkerW, a picture on disk as
// the wallpaper and a cache of the test's own.
class WallpaperBackdrop : public test_support::TankFixture {
 protected:
  // The tank has to be open before it can be pressed. The picture is a valid header followed by
  // text that is no image data, which is enough because the host passes the bytes on without
  // decoding them.
  WallpaperBackdrop() {
    open_tank();
    pressed = test_support::press_tank_in(*this, true);
    picture = folder / "wallpaper.png";
    write_bytes(picture, kPng + "pixels");
    wallpaper_settings->set_wallpaper_file(picture.string());
  }
  ~WallpaperBackdrop() override { test_support::drop_session(*this); }

  // Passes the window and the WorkerW recorded when the tank was pressed, so a test can move the
  // window afterwards and see the capture compare the two with the desktop as it is now.
  std::optional<base::Json> capture() {
    return wallpaper::capture_wallpaper_backdrop(sim_desktop(), *wallpaper_settings, pressed.saved.tank_window,
                                                 pressed.saved.worker_w, cache);
  }
  // An empty string stands for no backdrop, which lets a test compare the answer with one EXPECT.
  // A backdrop's own URL is not empty, since it starts with its "data:" prefix.
  std::string data_url() {
    auto backdrop = capture();
    return backdrop ? (*backdrop)["dataUrl"].get<std::string>() : std::string();
  }

  test_support::ScratchFolder folder{"marevo-backdrop"};
  test_support::PressedTank pressed;
  fs::path picture;
  wallpaper::BackdropImageCache cache{"test wallpaper image"};
};

TEST_F(WallpaperBackdrop, StyleFollowsTheDesktopValues) {
  struct Row {
    std::optional<std::string> tile;
    std::optional<std::string> style;
    const char* expected;
  };
  // A tile value of "1" wins over the style, so "1" with "10" is "tile" and not "fill". Another
  // tile value, such as "2", leaves the choice to the style. A style that is absent or not in the
  // table, such as "7", ends as "center".
  const std::vector<Row> rows = {
      {"1", "10", "tile"},           {"1", std::nullopt, "tile"}, {"0", "10", "fill"},  {std::nullopt, "6", "fit"},
      {"0", "2", "stretch"},         {"0", "22", "span"},         {"0", "0", "center"}, {"0", std::nullopt, "center"},
      {std::nullopt, "7", "center"}, {"2", "6", "fit"},
  };
  for (const Row& row : rows) {
    wallpaper_settings->set_desktop_value("TileWallpaper", row.tile);
    wallpaper_settings->set_desktop_value("WallpaperStyle", row.style);
    EXPECT_EQ(wallpaper::wallpaper_style(*wallpaper_settings), row.expected)
        << row.tile.value_or("-") << " " << row.style.value_or("-");
  }
  // A value longer than the registry reader takes counts as absent.
  wallpaper_settings->set_desktop_value("TileWallpaper", std::nullopt);
  // The value is 42 characters long and begins with a valid "10", so "center" instead of "fill"
  // shows that it is dropped whole and not cut to its start.
  wallpaper_settings->set_desktop_value("WallpaperStyle", "10" + std::string(40, ' '));
  EXPECT_EQ(wallpaper::wallpaper_style(*wallpaper_settings), "center");
  // An unreadable value too.
  wallpaper_settings->set_desktop_value("WallpaperStyle", "6");
  // If the "6" could be read the style would be "fit", as in the table above, so "center" can only
  // come from the failed query.
  wallpaper_settings->fail("RegQueryValueExW", 5, "Access is denied.", 2);
  EXPECT_EQ(wallpaper::wallpaper_style(*wallpaper_settings), "center");
}

TEST_F(WallpaperBackdrop, AnswersTheBackdropInItsKeyOrder) {
  // The lowest byte is red and the third is blue: 0x00A0B0C0 has red C0, green B0 and blue A0,
  // which is written "#c0b0a0".
  wallpaper_settings->set_background_colour(0x00A0B0C0);
  auto backdrop = capture();
  ASSERT_TRUE(backdrop);
  std::vector<std::string> keys;
  for (const auto& [key, value] : backdrop->items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"viewport", "surfaces", "style", "color", "dataUrl"}));
  EXPECT_EQ((*backdrop)["viewport"], rect(test_support::kCatCornerRect));
  EXPECT_EQ((*backdrop)["style"], "center");
  EXPECT_EQ((*backdrop)["color"], "#c0b0a0");
  EXPECT_EQ((*backdrop)["dataUrl"], "data:image/png;base64," + base::base64_encode(kPng + "pixels"));
}

TEST_F(WallpaperBackdrop, SpanAndTileCoverTheVirtualScreenOtherStylesEachMonitor) {
  const ScreenRect whole{-1920, 0, 1920, 1200};
  const ScreenRect left{-1920, 120, 0, 1200};
  const ScreenRect right{0, 0, 1920, 1080};
  // The right monitor is listed first and the left one has negative coordinates, so the last
  // comparison also checks that surfaces keep the order of the monitors and are not sorted by
  // position.
  wallpaper_settings->set_screens(whole, {right, left});

  wallpaper_settings->set_desktop_value("WallpaperStyle", "22");
  EXPECT_EQ((*capture())["surfaces"], base::Json::array({rect(whole)}));
  // The style is still "22" here, so this checks that a tiled picture covers the whole screen as a
  // spanned one does.
  wallpaper_settings->set_desktop_value("TileWallpaper", "1");
  EXPECT_EQ((*capture())["surfaces"], base::Json::array({rect(whole)}));
  wallpaper_settings->set_desktop_value("TileWallpaper", "0");
  wallpaper_settings->set_desktop_value("WallpaperStyle", "6");
  EXPECT_EQ((*capture())["surfaces"], base::Json::array({rect(right), rect(left)}));

  // A failed enumeration answers nothing.
  wallpaper_settings->fail("EnumDisplayMonitors", 1461, "Invalid monitor handle.");
  // The style is "6" at this point, which needs the list of monitors; without it there are no
  // surfaces to answer.
  EXPECT_FALSE(capture());
  // Goes back to the spanned style, since its surface comes from the virtual screen's metrics and
  // so reaches the call that fails next.
  wallpaper_settings->set_desktop_value("WallpaperStyle", "22");
  wallpaper_settings->fail("GetSystemMetrics", 5, "Access is denied.");
  EXPECT_FALSE(capture());
}

TEST_F(WallpaperBackdrop, ColourIsRedGreenBlueInLowerCase) {
  EXPECT_EQ(wallpaper::background_colour_text(0x00A0B0C0), "#c0b0a0");
  EXPECT_EQ(wallpaper::background_colour_text(0x00000000), "#000000");
  // The top byte is no part of the colour: 0xFF0A0B0C gives the same text as 0x000A0B0C would. The
  // leading zeros are kept, so the text has six digits.
  EXPECT_EQ(wallpaper::background_colour_text(0xFF0A0B0C), "#0c0b0a");
}

TEST_F(WallpaperBackdrop, SniffsFiveTypesAndAnswersNothingForAnyOther) {
  struct Row {
    std::string bytes;
    const char* type;  // nullptr: refused
  };
  // The refused rows come close to a real type: a RIFF file that stops one letter before the end
  // of "WEBP", a RIFF file of another kind, seven of the eight bytes of the PNG signature, and a
  // GIF version that is neither 87a nor 89a.
  const std::vector<Row> rows = {
      {kPng, "png"},
      {headers::jpeg(640, 480), "jpeg"},
      {headers::bmp(640, 480), "bmp"},
      {headers::gif(640, 480).replace(3, 3, "87a"), "gif"},
      {headers::gif(640, 480), "gif"},
      {headers::webp_lossy(640, 480), "webp"},
      {headers::webp_extended(640, 480), "webp"},
      {std::string("RIFF\x04\0\0\0WEB", 11), nullptr},
      {std::string("RIFF\x10\0\0\0AVI LIST", 16), nullptr},
      {std::string("\x89PNG\r\n\x1a", 7), nullptr},
      {"GIF88a..", nullptr},
      {"<svg xmlns='http://www.w3.org/2000/svg'/>", nullptr},
      {"", nullptr},
  };
  for (const Row& row : rows) {
    write_bytes(picture, row.bytes);
    fs::last_write_time(picture, fs::last_write_time(picture) + std::chrono::seconds(1));
    const std::string url = data_url();
    if (row.type)
      EXPECT_TRUE(url.starts_with(std::string("data:image/") + row.type + ";base64,")) << row.type << ": " << url;
    else
      EXPECT_EQ(url, "") << row.bytes;
  }
}

TEST_F(WallpaperBackdrop, ReadsAPictureUpToThirtyTwoMebibytesAndNoMore) {
  std::string bytes = kPng;
  // Growing the header with filler keeps 64 x 48 readable at the front, so the length of the file
  // alone decides. A file of exactly kMaxWallpaperBytes is still read.
  bytes.resize(wallpaper::kMaxWallpaperBytes, 'x');
  write_bytes(picture, bytes);
  EXPECT_TRUE(capture());
  // One byte more is refused, and the new length also keeps the cached picture of the first
  // capture from answering.
  bytes.push_back('x');
  write_bytes(picture, bytes);
  EXPECT_FALSE(capture());
}

// The page decodes the picture whole: one past 16384 pixels a side or a
// hundred megapixels, or whose size cannot be read, is treated as a picture
// that cannot be read, however small its file.
TEST_F(WallpaperBackdrop, APictureTooLargeToDecodeIsTreatedAsUnreadable) {
  struct Row {
    const char* what;
    std::string bytes;
    bool taken;
  };
  const std::vector<Row> rows = {
      {"png, 20000 x 20000", headers::png(20000, 20000), false},
      {"png, 16384 x 6103", headers::png(16384, 6103), true},
      {"png, 16385 x 1", headers::png(16385, 1), false},
      {"jpeg, 10001 x 10000", headers::jpeg(10001, 10000), false},
      {"jpeg, 10000 x 10000", headers::jpeg(10000, 10000), true},
      {"bmp, 1 x 20000", headers::bmp(1, -20000), false},
      {"gif, 65535 x 65535", headers::gif(65535, 65535), false},
      {"webp, 30000 x 20000", headers::webp_extended(30000, 20000), false},
      {"png without its size", kPng.substr(0, 20), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The padding makes a file of some 48 KiB, far below the limit on bytes, so a refusal comes
    // from the picture's dimensions. In the last row the zeros stand where the height was cut off.
    write_bytes(picture, row.bytes + std::string(48 * 1024, '\0'));
    fs::last_write_time(picture, fs::last_write_time(picture) + std::chrono::seconds(1));
    EXPECT_EQ(capture().has_value(), row.taken);
  }
}

TEST_F(WallpaperBackdrop, AnUnchangedFileIsNotReadAgain) {
  const std::string first = data_url();
  // Two failed captures would both give an empty string and compare equal below, so the first must
  // be known to hold a picture.
  ASSERT_FALSE(first.empty());
  // Other bytes of the same length under the same time: the cached picture.
  const fs::file_time_type written = fs::last_write_time(picture);
  write_bytes(picture, kPng + "PIXELS");
  // Writing changed the time, so the old one is put back. "pixels" and "PIXELS" are both six bytes
  // long, which leaves path, length and time as they were and only the content different.
  fs::last_write_time(picture, written);
  EXPECT_EQ(data_url(), first);
  // A new time, a new length or another path reads it again.
  fs::last_write_time(picture, written + std::chrono::seconds(2));
  const std::string second = data_url();
  EXPECT_EQ(second, "data:image/png;base64," + base::base64_encode(kPng + "PIXELS"));
  write_bytes(picture, kPng + "PIXELS!");
  // Sets the time of the previous read again, so the one added byte is the only thing that can
  // tell the cache to read anew.
  fs::last_write_time(picture, written + std::chrono::seconds(2));
  EXPECT_EQ(data_url(), "data:image/png;base64," + base::base64_encode(kPng + "PIXELS!"));
  const fs::path other = folder / "other.png";
  write_bytes(other, kPng + "other");
  wallpaper_settings->set_wallpaper_file(other.string());
  EXPECT_EQ(data_url(), "data:image/png;base64," + base::base64_encode(kPng + "other"));
}

TEST_F(WallpaperBackdrop, AnswersNothingWhenAnyReadFails) {
  // Shows that the fixture's setup can be captured, so a refusal below comes from the change made
  // just before it.
  EXPECT_TRUE(capture());
  // No picture, a missing one, a folder, a failed question for it.
  wallpaper_settings->set_wallpaper_file("");
  EXPECT_FALSE(capture());
  wallpaper_settings->set_wallpaper_file((folder / "missing.png").string());
  EXPECT_FALSE(capture());
  wallpaper_settings->set_wallpaper_file(folder.path().string());
  EXPECT_FALSE(capture());
  wallpaper_settings->set_wallpaper_file(picture.string());
  // The failure is used up by the next capture, and the one after it succeeds again: a failed read
  // leaves nothing behind that would spoil later answers.
  wallpaper_settings->fail("SystemParametersInfoW", 5, "Access is denied.");
  EXPECT_FALSE(capture());
  EXPECT_TRUE(capture());

  // The tank's client area, the physical-pixel switch.
  sim_desktop().fail("GetClientRect", platform::kErrorInvalidWindowHandle);
  EXPECT_FALSE(capture());
  sim_desktop().fail("SetThreadDpiAwarenessContext", 87, "The parameter is incorrect.");
  EXPECT_FALSE(capture());
  EXPECT_TRUE(capture());
}

TEST_F(WallpaperBackdrop, AnswersNothingOnceTheTankLeftTheWorkerW) {
  // The tank's saved record still names the WorkerW as its parent, so the refusal has to come from
  // asking the desktop for the window's present parent.
  ASSERT_FALSE(sim_desktop().set_parent(pressed.saved.tank_window, 0).failed());
  EXPECT_FALSE(capture());
}

// Where the desktop's settings name no picture that can be read, the
// picture an X desktop published on the root is tiled over the whole screen
// from its corner; where neither can be read, nothing (the plain backdrop).
TEST_F(WallpaperBackdrop, WithoutAPictureInTheSettingsTheRootBackgroundIsTiled) {
  const std::string root = headers::png(1920, 1080) + "root pixels";
  const std::string root_url = "data:image/png;base64," + base::base64_encode(root);
  const std::string settings_url = "data:image/png;base64," + base::base64_encode(kPng + "pixels");
  // "fill" on two monitors differs from a tiled root in both style and surfaces, so the checks
  // below can tell which source was used.
  wallpaper_settings->set_desktop_value("WallpaperStyle", "10");
  wallpaper_settings->set_screens({0, 0, 3840, 1080}, {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}});
  struct Row {
    const char* what;
    std::string file;
    bool settings_fail;
    std::optional<std::string> published;
    bool root_fails;
    std::optional<std::string> url;  // none: no backdrop
  };
  const std::string missing = (folder / "missing.png").string();
  // The root is consulted only after the settings gave no readable picture, so the first row
  // ignores it although it is published. A root picture must pass the same size limit as a file,
  // and one that fails it leaves no backdrop.
  const std::vector<Row> rows = {
      {"a picture in the settings wins", picture.string(), false, root, false, settings_url},
      {"no settings, a published root", "", true, root, false, root_url},
      {"no picture named, a published root", "", false, root, false, root_url},
      {"a missing picture, a published root", missing, false, root, false, root_url},
      {"no settings, nothing published", "", true, std::nullopt, false, std::nullopt},
      {"no settings, the pixmap cannot be read", "", true, root, true, std::nullopt},
      {"no settings, a root too large to decode", "", true, headers::png(20000, 20000), false, std::nullopt},
      {"no settings, a root that is no PNG", "", true, "GIF89a" + std::string(64, '\0'), false, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    wallpaper_settings->set_wallpaper_file(row.file);
    if (row.settings_fail) wallpaper_settings->fail("SystemParametersInfoW", 2, "not installed");
    wallpaper_settings->set_root_background(row.published);
    if (row.root_fails) wallpaper_settings->fail("XGetImage", 4, "BadPixmap (invalid Pixmap parameter)");
    const std::optional<base::Json> backdrop = capture();
    // Both failures are cleared before the checks, because the loop may go on to the next row from
    // there, and a failure that this capture did not use up would otherwise reach that row.
    wallpaper_settings->fail("SystemParametersInfoW", 0, "", 0);
    wallpaper_settings->fail("XGetImage", 0, "", 0);
    ASSERT_EQ(backdrop.has_value(), row.url.has_value());
    if (!backdrop) continue;
    EXPECT_EQ((*backdrop)["dataUrl"], *row.url);
    const bool from_root = *row.url == root_url;
    // The root is tiled even though the desktop's style value still says "10". The surface follows
    // from that: one rectangle of 3840 x 1080 for the root, and one for each monitor for the
    // picture of the settings.
    EXPECT_EQ((*backdrop)["style"], from_root ? "tile" : "fill");
    EXPECT_EQ((*backdrop)["surfaces"],
              from_root ? base::Json::array({rect({0, 0, 3840, 1080})})
                        : base::Json::array({rect({0, 0, 1920, 1080}), rect({1920, 0, 3840, 1080})}));
  }
}

}  // namespace
