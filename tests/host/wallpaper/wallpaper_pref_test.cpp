// "wallpaper-pref.json" as the desktop stores it: replaced whole, read
// back only when it is a valid record of a readable size and kind.
#include "wallpaper/wallpaper_pref.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "desktop/desktop_calls.hpp"
#include "support/files.hpp"
#include "support/pressed_tank.hpp"

namespace {

namespace fs = std::filesystem;

class WallpaperPref : public test_support::TankFixture {
 protected:
  // The tests also list this folder, so the record is expected to be the only thing in it.
  fs::path pref_file() { return data_folder() / "wallpaper-pref.json"; }
};

TEST_F(WallpaperPref, TheChoiceIsReplacedWholeAndOnlyAValidRecordIsRead) {
  EXPECT_EQ(wallpaper::load_wallpaper_pref(*app, desktop::wallpaper_pref_format()), std::nullopt) << "no file yet";
  wallpaper::save_wallpaper_pref(*app, desktop::wallpaper_pref_format(), true);
  // The text is compared byte for byte, so a change in spacing or fields fails here even if the
  // loader still understands it.
  EXPECT_EQ(test_support::read_bytes(pref_file()), R"({"enabled":true})");
  EXPECT_EQ(wallpaper::load_wallpaper_pref(*app, desktop::wallpaper_pref_format()), true);
  wallpaper::save_wallpaper_pref(*app, desktop::wallpaper_pref_format(), false);
  EXPECT_EQ(wallpaper::load_wallpaper_pref(*app, desktop::wallpaper_pref_format()), false);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(data_folder())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"wallpaper-pref.json"}) << "no temporary file is left behind";

  struct Case {
    const char* what;
    std::string text;
  };
  // The last two records hold proper booleans, so only the repeated key and the size can get them
  // refused. The large one is 70 * 1024 = 71680 letters plus 25 bytes of JSON around them.
  const Case unreadable[] = {
      {"not JSON", "enabled"},
      {"another type", R"({"enabled":"yes"})"},
      {"a duplicated key", R"({"enabled":true,"enabled":false})"},
      {"too large", R"({"enabled":true,"pad":")" + std::string(70 * 1024, 'x') + "\"}"},
  };
  for (const Case& c : unreadable) {
    SCOPED_TRACE(c.what);
    test_support::write_bytes(pref_file(), c.text);
    EXPECT_EQ(wallpaper::load_wallpaper_pref(*app, desktop::wallpaper_pref_format()), std::nullopt);
  }
  // A FIFO at the name is refused without waiting for a writer.
  fs::remove(pref_file());
  // mkfifo fails on a name that exists, hence the removal before it. A loader that opened the FIFO
  // with a plain blocking read would hang the test here.
  ASSERT_EQ(mkfifo(pref_file().c_str(), 0600), 0);
  EXPECT_EQ(wallpaper::load_wallpaper_pref(*app, desktop::wallpaper_pref_format()), std::nullopt);
}

}  // namespace
