/*
 * Checks that the tray menu, its check marks and its tooltip follow the tank's state. A menu
 * choice or a direct call changes the state, and a refresh then carries it to the icon. The
 * refresh rebuilds the menu when its shape changes, as when the giant tank's extra item comes or
 * goes or the tank is attached; otherwise it alters items in place, and the tests count rebuilds
 * to tell the two apart. Later tests make the icon or the window refuse a call and check what is
 * kept.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/tank_commands.hpp"
#include "desktop/tray.hpp"
#include "support/tray_fixture.hpp"

namespace {

using base::Json;
using desktop::TankTier;

class TrayMenu : public test_support::TrayFixture {
 protected:
  // The size submenu's items, in order.
  std::vector<std::string> size_texts() {
    // Finds the submenu by its English text, so this works only on a menu built in English. Ids
    // are joined with texts so that one comparison covers order, ids and wording.
    for (const shell::TrayMenuEntry& e : tray().menu)
      if (e.kind == shell::TrayMenuEntry::Kind::Submenu && e.text == "Tank size") {
        std::vector<std::string> texts;
        for (const auto& c : e.children) texts.push_back(c.id + "=" + c.text);
        return texts;
      }
    ADD_FAILURE() << "no size submenu";
    return {};
  }
  // Returns the checked ids in the order they were asked for, not in menu order, so expected lists
  // follow the argument.
  std::vector<std::string> checked(std::initializer_list<const char*> ids) {
    std::vector<std::string> on;
    for (const char* id : ids)
      if (item(id).checked) on.emplace_back(id);
    return on;
  }
  void choose_tier(const char* tier) {
    choose(tier);
    // The item's id is also the tier's name. ASSERT in a helper leaves only the helper, so the
    // test itself goes on after a failure here.
    ASSERT_EQ(tank().tier, desktop::parse_tank_tier(tier).value()) << tier;
  }
};

TEST(TrayTexts, TooltipsInEachLanguage) {
  struct Case {
    std::uint8_t language;
    std::uint8_t count;
    const char* fish;
  };
  // Language 9 has no texts of its own here and gets the English ones.
  const Case cases[] = {
      {0, 12, "Marevo · 12 fish"},     {0, 0, "Marevo · 0 fish"}, {3, 50, "Marevo · 魚 50 匹"},
      {4, 7, "Marevo · 물고기 7마리"}, {1, 3, "Marevo · 3 条鱼"}, {9, 5, "Marevo · 5 fish"},
  };
  for (const Case& c : cases) EXPECT_EQ(desktop::tray_tooltip_text(c.language, c.count), c.fish);
  EXPECT_EQ(desktop::tray_tier_tooltip_text(0, TankTier::wallpaper), "Marevo · Giant tank");
  EXPECT_EQ(desktop::tray_tier_tooltip_text(5, TankTier::mini), "Marevo · Acuario mini");
}

TEST(TrayTexts, TheGiantItemOnlyForTheDetachedGiantTank) {
  struct Case {
    TankTier tier;
    bool attached;
    bool giant_item;
    const char* workerw;
  };
  const Case cases[] = {
      {TankTier::mini, false, false, "Set as desktop wallpaper"},
      {TankTier::mini, true, false, "Remove from desktop wallpaper"},
      {TankTier::large, false, false, "Set as desktop wallpaper"},
      {TankTier::wallpaper, false, true, "Set as desktop wallpaper"},
      {TankTier::wallpaper, true, false, "Remove from desktop wallpaper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(desktop::tank_tier_name(c.tier)) + (c.attached ? " attached" : ""));
    desktop::TankState tank;
    tank.tier = c.tier;
    tank.attached = c.attached;
    auto built = desktop::build_tray_menu(tank, 0);
    ASSERT_TRUE(built.ok()) << built.error();
    const desktop::TrayMenu& m = built.value();
    EXPECT_EQ(m.giant_item_present, c.giant_item);
    EXPECT_EQ(m.giant_coverage.has_value(), c.giant_item);
    EXPECT_EQ(m.workerw_text_key, c.attached ? "detach" : "attach");
    // size_count stays 3 with the giant item present, so it counts the tier items without the
    // extra entry.
    EXPECT_EQ(m.size_count, 3u);
    const shell::TrayMenuEntry* giant = shell::find_tray_item(m.menu, "giant-coverage");
    ASSERT_EQ(giant != nullptr, c.giant_item);
    if (giant) {
      // The text names what a click would do: a fresh TankState is not in full screen, so the item
      // offers to enter it.
      EXPECT_EQ(giant->text, "Full screen");
    }
    EXPECT_EQ(shell::find_tray_item(m.menu, "workerw")->text, c.workerw);
  }
}

TEST_F(TrayMenu, TheGiantTankRebuildsOnceAndSwitchesItsCoverInPlace) {
  // Differences from this count are compared, so rebuilds made while the fixture was set up do not
  // matter.
  const std::size_t before = menu_rebuilds();
  choose_tier("wallpaper");
  EXPECT_EQ(menu_rebuilds(), before + 1);
  // The giant tank starts out in full screen, hence the item offers the way out.
  EXPECT_EQ(size_texts(), (std::vector<std::string>{"mini=Mini tank", "large=Large tank", "wallpaper=Giant tank",
                                                    "giant-coverage=Exit full screen"}));
  EXPECT_FALSE(item("click").enabled);
  EXPECT_TRUE(item("workerw").enabled);
  EXPECT_EQ(checked({"mini", "large", "wallpaper"}), std::vector<std::string>{"wallpaper"});
  EXPECT_EQ(tray().tooltip, "Marevo · Giant tank");

  // Leaving full screen changes the text, not the menu.
  choose("giant-coverage");
  EXPECT_EQ(tank().coverage, desktop::Coverage::workarea);
  EXPECT_EQ(item("giant-coverage").text, "Full screen");
  choose("giant-coverage");
  EXPECT_EQ(tank().coverage, desktop::Coverage::fullscreen);
  EXPECT_EQ(item("giant-coverage").text, "Exit full screen");
  ASSERT_TRUE(desktop::set_giant_fullscreen(*app, false).ok());
  EXPECT_EQ(item("giant-coverage").text, "Full screen");
  EXPECT_EQ(menu_rebuilds(), before + 1);

  // Back to the mini tank: the item goes with one more rebuild.
  choose_tier("mini");
  EXPECT_EQ(menu_rebuilds(), before + 2);
  EXPECT_EQ(size_texts(), (std::vector<std::string>{"mini=Mini tank", "large=Large tank", "wallpaper=Giant tank"}));
  EXPECT_TRUE(item("click").enabled);
  EXPECT_EQ(tray().tooltip, "Marevo · Mini tank");
}

TEST_F(TrayMenu, TheLargeTankCannotEnterTheDesktopLayer) {
  choose_tier("large");
  EXPECT_FALSE(item("workerw").enabled);
  EXPECT_TRUE(item("click").enabled);
  EXPECT_EQ(checked({"mini", "large", "wallpaper"}), std::vector<std::string>{"large"});
  EXPECT_EQ(tray().tooltip, "Marevo · Large tank");
  choose_tier("mini");
  EXPECT_TRUE(item("workerw").enabled);
}

TEST_F(TrayMenu, AnAttachedTankRebuildsWithTheDetachTextAndNoClickThrough) {
  const std::size_t before = menu_rebuilds();
  // The guard is a temporary that ends with this statement, so it is gone before the refresh needs
  // the state. Writing the field directly changes the state without a refresh of its own.
  tank_state_guard(state())->attached = true;
  (void)desktop::refresh_tray_and_emit(*app);
  EXPECT_EQ(menu_rebuilds(), before + 1);
  EXPECT_EQ(item("workerw").text, "Remove from desktop wallpaper");
  EXPECT_FALSE(item("click").enabled);
  EXPECT_TRUE(item("workerw").enabled);
  // A second refresh of the same shape changes the menu in place only.
  (void)desktop::refresh_tray_and_emit(*app);
  EXPECT_EQ(menu_rebuilds(), before + 1);
}

TEST_F(TrayMenu, ChoosingTheCheckedLightChangesNothingAndStaysChecked) {
  (void)desktop::refresh_tray_and_emit(*app);
  // Empties the event list, so that the refresh above is not counted in the checks below.
  take_events();
  const auto revision = tank().revision;
  choose("day");
  EXPECT_EQ(tank().revision, revision);
  EXPECT_TRUE(take_events().empty());
  EXPECT_EQ(checked({"day", "sunset", "night", "off"}), std::vector<std::string>{"day"});

  choose("night");
  EXPECT_EQ(tank().revision, revision + 1);
  EXPECT_EQ(tank().light_mode, "night");
  EXPECT_EQ(checked({"day", "sunset", "night", "off"}), std::vector<std::string>{"night"});
  EXPECT_EQ(take_events().size(), 1u);

  // The same for the checked size item of the tier the tank already has.
  choose("mini");
  EXPECT_EQ(tank().revision, revision + 1);
  EXPECT_EQ(checked({"mini", "large", "wallpaper"}), std::vector<std::string>{"mini"});
}

TEST_F(TrayMenu, ClickThroughFollowsTheStateEvenWhenTheWindowRefuses) {
  choose("click");
  EXPECT_TRUE(tank().click_through);
  EXPECT_TRUE(item("click").checked);
  // The first choice turned click-through on, so the next one tries to turn it off and is refused.
  // State and check mark must both still say on, and the message goes to the error list and the
  // tooltip.
  tank_window->fail_next("set_ignore_cursor", "the window is gone");
  choose("click");
  EXPECT_TRUE(tank().click_through);
  EXPECT_TRUE(item("click").checked);
  EXPECT_EQ(errors_shown(), std::vector<Json>{Json("the window is gone")});
  EXPECT_EQ(tray().tooltip, "the window is gone");
}

TEST_F(TrayMenu, ARebuildSpeaksTheLanguageAndShowsTheFishCount) {
  ASSERT_TRUE(call("set_tray_fish_count", {{"count", 9}}).ok());
  *state().language.lock() = 3;
  ASSERT_TRUE(desktop::rebuild_tray_menu(*app).ok());
  EXPECT_EQ(item("quit").text, "Marevo を終了");
  // A rebuild sets the fish tooltip, while the refresh below sets the tier's name: whichever ran
  // last is what the icon shows.
  EXPECT_EQ(tray().tooltip, "Marevo · 魚 9 匹");
  (void)desktop::refresh_tray_and_emit(*app);
  EXPECT_EQ(tray().tooltip, "Marevo · ミニ水槽");

  // A rebuild the icon refuses keeps the menu record that fits the icon.
  tray().fail_next("set_menu", "no menu today");
  EXPECT_EQ(desktop::rebuild_tray_menu(*app).error(), "no menu today");
  ASSERT_TRUE(state().tray.snapshot().has_value());
  EXPECT_EQ(item("quit").text, "Marevo を終了");
}

TEST_F(TrayMenu, AFailedRebuildIsTriedAgainByTheNextRefresh) {
  tray().fail_next("set_menu", "no menu today");
  tank_state_guard(state())->attached = true;
  (void)desktop::refresh_tray_and_emit(*app);
  // The refused rebuild left the old text although the state is attached. The kept menu record
  // still describes the old shape, so the next refresh finds the same difference and tries again.
  EXPECT_EQ(item("workerw").text, "Set as desktop wallpaper");
  (void)desktop::refresh_tray_and_emit(*app);
  EXPECT_EQ(item("workerw").text, "Remove from desktop wallpaper");
}

TEST(TrayWithoutIcon, RebuildAndRefreshDoNothing) {
  test_support::TankHarness h;
  // Having no icon is not an error: the rebuild reports success, and no menu record is made.
  EXPECT_TRUE(desktop::rebuild_tray_menu(*h.app).ok());
  (void)desktop::refresh_tray_and_emit(*h.app);
  EXPECT_FALSE(h.state().tray.snapshot().has_value());
}

class FishCount : public test_support::TrayFixture {};

TEST_F(FishCount, TheTooltipShowsItAndOnlyAShownCountIsKept) {
  struct Case {
    std::uint8_t language;
    int count;
    const char* window;
    const char* error;  // nullptr: accepted
    const char* tooltip;
    std::uint8_t stored;
  };
  // The rows run in order on one tray. Rows three and four set the language back to 0 but are
  // refused, so the tooltip keeps the Japanese text and the count 50 from row two.
  const Case cases[] = {
      {0, 50, "main", nullptr, "Marevo · 50 fish", 50},
      {3, 50, "main", nullptr, "Marevo · 魚 50 匹", 50},
      {0, 51, "main", "invalid_fish_count", "Marevo · 魚 50 匹", 50},
      {0, 4, "studio", "invalid_fish_count", "Marevo · 魚 50 匹", 50},
      {0, 0, "main", nullptr, "Marevo · 0 fish", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " from " + c.window);
    *state().language.lock() = c.language;
    auto reply = call("set_tray_fish_count", {{"count", c.count}}, c.window);
    if (c.error) {
      EXPECT_EQ(reply.error(), c.error);
    } else {
      ASSERT_TRUE(reply.ok()) << reply.error();
      EXPECT_EQ(reply.value(), Json(nullptr));
    }
    EXPECT_EQ(tray().tooltip, c.tooltip);
    EXPECT_EQ(state().tray_fish_count.load(), c.stored);
  }

  // A tooltip the icon refuses is the answer, and the count is not kept.
  tray().fail_next("set_tooltip", "tooltip refused");
  // The icon's refusal must stop the count from being stored: the 0 below is still the one from
  // the last row, not 8.
  EXPECT_EQ(call("set_tray_fish_count", {{"count", 8}}).error(), "tooltip refused");
  EXPECT_EQ(state().tray_fish_count.load(), 0);
  EXPECT_TRUE(take_events().empty());
}

}  // namespace
