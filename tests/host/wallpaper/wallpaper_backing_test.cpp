/*
 * Tests the two commands behind the mini tank's wallpaper backing: one switches it on or off in
 * the tank state, the other answers the backdrop to the page. Switching is called directly and
 * checked by its reply, the revision and the events sent. The backdrop is asked for through the
 * command registry and answers null, not an error, unless the caller, the tank state and the
 * stored session all fit.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/base64.hpp"
#include "desktop/backing_commands.hpp"
#include "support/picture_headers.hpp"
#include "support/pressed_tank.hpp"
#include "support/scratch_folder.hpp"

namespace {

using desktop::TankTier;

// A 4 x 2 bitmap's header: all the backdrop reads of it.
const std::string kPicture = test_support::picture_headers::bmp(4, 2);

class WallpaperBacking : public test_support::TankFixture {
 protected:
  WallpaperBacking() {
    open_tank();
    const auto picture = folder / "wallpaper.bmp";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the settings name it.
    std::ofstream(picture, std::ios::binary) << kPicture;
    wallpaper_settings->set_wallpaper_file(picture.string());
  }
  ~WallpaperBacking() override { test_support::drop_session(*this); }

  // The command as the dispatcher runs it: a task of the runtime.
  base::Json backing(const std::string& window = "main") {
    // The reply arrives on another thread, so it has to be waited for before its value is read. A
    // null answer still counts as a successful reply, which is why ok is expected for refused
    // callers too.
    test_support::ReplyCapture reply;
    shell::Invoke invoke =
        test_support::make_invoke("get_mini_wallpaper_backing", base::Json::object(), window, reply.reply());
    EXPECT_TRUE(commands::dispatch_command(registry, *app, invoke));
    EXPECT_TRUE(reply.wait());
    EXPECT_TRUE(reply.ok());
    EXPECT_NE(reply.thread(), std::this_thread::get_id());
    return reply.value();
  }
  // The guard lasts for this one statement, so it is gone before a command's task needs the state.
  void set_tank(bool backing) { desktop::tank_state_guard(state())->wallpaper_backing = backing; }

  test_support::ScratchFolder folder{"marevo-backing"};
};

TEST_F(WallpaperBacking, SwitchingRaisesTheRevisionEvenForTheSameValueAndIsNotSaved) {
  const std::uint64_t before = tank().revision;
  auto first = call("set_wallpaper_backing", {{"enabled", false}});
  auto second = call("set_wallpaper_backing", {{"enabled", false}}, "studio");
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  // Both calls set false, so the second changes nothing, yet the revision rises by two: it counts
  // the calls and not the changes.
  EXPECT_EQ(second.value()["revision"], before + 2);
  EXPECT_EQ(second.value()["wallpaperBacking"], false);
  EXPECT_FALSE(tank().wallpaper_backing);
  const auto events = take_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events.back()["revision"], before + 2);
  EXPECT_FALSE(std::filesystem::exists(data_folder() / "tank-prefs.json"));
  EXPECT_FALSE(state().busy.load());
}

TEST_F(WallpaperBacking, SwitchingOutsideTheMiniTierFails) {
  test_support::press_tank_in(*this, false);
  // Read after pressing, so that the comparison below covers the refused command alone.
  const std::uint64_t before = tank().revision;
  auto reply = call("set_wallpaper_backing", {{"enabled", true}});
  EXPECT_EQ(reply.error(), "壁纸背景垫底仅适用于迷你缸");
  EXPECT_EQ(tank().revision, before);
  EXPECT_TRUE(take_events().empty());
  // A missing argument is refused before the tier is looked at.
  EXPECT_FALSE(call("set_wallpaper_backing").ok());
}

TEST_F(WallpaperBacking, TheAttachedMiniTankGetsItsBackdrop) {
  test_support::press_tank_in(*this, true);
  const base::Json backdrop = backing();
  ASSERT_TRUE(backdrop.is_object()) << backdrop;
  EXPECT_EQ(backdrop["dataUrl"], "data:image/bmp;base64," + base::base64_encode(kPicture));
  EXPECT_EQ(backdrop["style"], "center");
}

TEST_F(WallpaperBacking, AnswersNullForAnotherCallerStateOrNoSession) {
  // Not attached.
  EXPECT_TRUE(backing().is_null());
  test_support::press_tank_in(*this, true);
  // Proves that the setup does answer a backdrop, so the nulls that follow come from the one
  // condition changed before each.
  ASSERT_TRUE(backing().is_object());
  EXPECT_TRUE(backing("studio").is_null());
  set_tank(false);
  EXPECT_TRUE(backing().is_null());
  // Turns the backing on again; otherwise the last null could come from the switch and not from
  // the missing session.
  set_tank(true);
  // Attached in the record, but no session stored.
  test_support::drop_session(*this);
  EXPECT_TRUE(backing().is_null());
}

TEST_F(WallpaperBacking, AnswersNullForTheGiantTank) {
  test_support::press_tank_in(*this, false);
  EXPECT_TRUE(backing().is_null());
}

}  // namespace
