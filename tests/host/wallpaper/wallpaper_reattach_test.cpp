/*
 * Tests how a tank that was attached to the desktop last time is attached again after a start. The
 * stored choice and the tier decide whether a thread starts; its retry loop sleeps, posts a try to
 * the UI thread and reads a shared done flag to learn whether another try is needed. The timing
 * tests run that loop on the test's own thread with a counted clock, others call a single try
 * directly, and one starts the real thread. A try also respects the busy flag that mode switches
 * share.
 */
#include "wallpaper/wallpaper_reattach.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "desktop/desktop_calls.hpp"
#include "desktop/wallpaper_mode.hpp"
#include "platform/desktop_layer.hpp"
#include "platform/stoppable_thread.hpp"
#include "support/files.hpp"
#include "support/pressed_tank.hpp"
#include "wallpaper/wallpaper_pref.hpp"

namespace {

using desktop::TankTier;
using std::chrono::milliseconds;

class WallpaperReattach : public test_support::TankFixture {
 protected:
  WallpaperReattach() {
    window = &open_tank();
    window->rect = {1286, 0, 634, 1036};
    window->visible = true;
  }
  ~WallpaperReattach() override {
    // The retry thread works on the app and its state, so it is stopped first, while the base
    // fixture still exists.
    desktop::stop_wallpaper_reattach(state());
    test_support::drop_session(*this);
  }

  // Runs the retry on this thread with a clock of its own: each sleep first
  // runs what was posted to the UI thread (at the time it was posted), then
  // moves the clock on. Answers when each try ran and when the retry ended.
  struct Run {
    std::vector<long> tries;
    long ended = 0;
  };
  Run run_retry() {
    Run run;
    long now = 0;
    wallpaper::wallpaper_reattach_retry(
        *app,
        [&](milliseconds d) {
          // One try at most is posted per sleep; what a try posts itself runs with it.
          if (app->run_posted() > 0) run.tries.push_back(now);
          // The clock moves only after the posted work has run, so a try posted after the first
          // 450 ms sleep is logged as 450, not as the end of the wait that follows it.
          now += static_cast<long>(d.count());
          return true;
        },
        [this](const wallpaper::DoneFlag& done) { desktop::reattach_wallpaper_task(*app, done); });
    run.ended = now;
    return run;
  }

  test_support::TestWindow* window = nullptr;
};

// Each try is followed by a 250 ms wait: 450 + 250 = 700, then 2000 ms more to the second try at
// 2700, and 2700 + 250 = 2950 ends the run without a third.
TEST_F(WallpaperReattach, TwoTriesAfter450And2700MsThatFailQuietlyAndKeepTheChoice) {
  wallpaper::save_wallpaper_pref(*app, desktop::wallpaper_pref_format(), true);
  // Explorer is not there yet: every attach fails.
  sim_desktop().fail("FindWindowExW", platform::kErrorInvalidWindowHandle, {}, -1);
  app->listen("main", "wallpaper-error");
  const Run run = run_retry();
  EXPECT_EQ(run.tries, (std::vector<long>{450, 2700}));
  EXPECT_EQ(run.ended, 2950);
  EXPECT_FALSE(tank().attached);
  EXPECT_EQ(tank().revision, 0u);
  EXPECT_FALSE(state().busy.load());
  EXPECT_EQ(test_support::read_bytes(data_folder() / "wallpaper-pref.json"), R"({"enabled":true})");
  for (const auto& d : app->delivered()) EXPECT_NE(d.event, "wallpaper-error") << "nothing is reported";
}

TEST_F(WallpaperReattach, AFirstTryThatAttachesEndsTheRetryAfter700MsAndALeaveUndoesIt) {
  wallpaper::save_wallpaper_pref(*app, desktop::wallpaper_pref_format(), true);
  app->listen("main", "tank-state-changed");
  const Run run = run_retry();
  EXPECT_EQ(run.tries, (std::vector<long>{450}));
  EXPECT_EQ(run.ended, 700);
  const desktop::TankState attached = tank();
  EXPECT_TRUE(attached.attached);
  EXPECT_TRUE(attached.click_through);
  EXPECT_EQ(attached.coverage, desktop::Coverage::desktop);
  EXPECT_EQ(attached.revision, 1u);
  EXPECT_TRUE(state().wallpaper_session.lock()->has_value());
  EXPECT_FALSE(state().busy.load());
  const platform::WindowHandle handle = window->native_handle().value();
  EXPECT_EQ(sim_desktop().parent_of(handle), sim_desktop().target_worker());

  auto left = desktop::leave_wallpaper_mode(*app);
  ASSERT_TRUE(left.ok()) << left.error();
  EXPECT_FALSE(left->attached);
  EXPECT_EQ(left->revision, 2u);
  EXPECT_EQ(sim_desktop().parent_of(handle), 0u);
  EXPECT_EQ(sim_desktop().style_of(handle), 0x94000000u);
  EXPECT_EQ(sim_desktop().ex_style_of(handle), 0x000C0088u);
  EXPECT_EQ(window->rect, (shell::Rect{1286, 0, 634, 1036}));
  EXPECT_FALSE(state().wallpaper_session.lock()->has_value());
  EXPECT_EQ(test_support::read_bytes(data_folder() / "wallpaper-pref.json"), R"({"enabled":false})");
}

TEST_F(WallpaperReattach, ATryThatFindsNothingToDoEndsTheRetryAfter700Ms) {
  struct Case {
    const char* what;
    TankTier tier;
    bool attached;
  };
  const Case cases[] = {
      {"attached by hand before the try", TankTier::mini, true},
      {"the large tier can never be attached", TankTier::large, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The guard lives only in this block: the try runs on this same thread and needs the tank
      // state, so holding the guard across run_retry could block the test.
      auto t = desktop::tank_state_guard(state());
      t->tier = c.tier;
      t->attached = c.attached;
    }
    const Run run = run_retry();
    EXPECT_EQ(run.tries, (std::vector<long>{450}));
    EXPECT_EQ(run.ended, 700);
    EXPECT_EQ(tank().revision, 0u) << "the try only marks itself done";
    // The retry ends because the done flag is set, not because the tank was attached: in the large
    // tier it stays detached and SetParent is not called.
    EXPECT_EQ(sim_desktop().calls("SetParent"), 0);
  }
}

TEST_F(WallpaperReattach, ATryDuringAModeSwitchOrWithoutTheWindowIsLeftToTheNext) {
  // A busy flag set by someone else must be left as it is, and done must stay false, since a true
  // there would end the retry without its second try.
  state().busy = true;
  auto done = std::make_shared<std::atomic<bool>>(false);
  desktop::reattach_wallpaper_task(*app, done);
  EXPECT_FALSE(done->load());
  EXPECT_TRUE(state().busy.load()) << "the switch keeps its flag";
  state().busy = false;

  app->close("main");
  desktop::reattach_wallpaper_task(*app, done);
  EXPECT_FALSE(done->load());
  EXPECT_FALSE(state().busy.load());
}

// The tank starts topmost, full screen and taking clicks. The attach fails at FindWindowExW, and
// the window must have all three again, whatever the try changed on the way.
TEST_F(WallpaperReattach, AFailedGiantTryGivesTheWindowBackItsTopBandAndClicks) {
  window->rect = {0, 0, 1920, 1080};
  window->always_on_top = true;
  {
    auto t = desktop::tank_state_guard(state());
    t->tier = TankTier::wallpaper;
    t->coverage = desktop::Coverage::fullscreen;
  }
  sim_desktop().fail("FindWindowExW", platform::kErrorInvalidWindowHandle, {}, -1);
  auto done = std::make_shared<std::atomic<bool>>(false);
  desktop::reattach_wallpaper_task(*app, done);
  EXPECT_FALSE(done->load());
  EXPECT_TRUE(window->always_on_top);
  EXPECT_FALSE(window->ignore_cursor);
  EXPECT_EQ(window->rect, (shell::Rect{0, 0, 1920, 1080}));
  EXPECT_FALSE(tank().attached);
}

TEST_F(WallpaperReattach, TheThreadStartsOnlyForAStoredAttachOutsideTheLargeTier) {
  struct Case {
    const char* what;
    std::optional<std::string> file;
    TankTier tier;
    bool starts;
  };
  const Case cases[] = {
      {"attached last time", R"({"enabled":true})", TankTier::mini, true},
      {"the giant tank", R"({"enabled":true})", TankTier::wallpaper, true},
      {"the large tier", R"({"enabled":true})", TankTier::large, false},
      {"left last time", R"({"enabled":false})", TankTier::mini, false},
      {"no file", std::nullopt, TankTier::mini, false},
      {"a malformed file", "{enabled:true}", TankTier::mini, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(data_folder() / "wallpaper-pref.json");
    if (c.file) {
      std::filesystem::create_directories(data_folder());
      test_support::write_bytes(data_folder() / "wallpaper-pref.json", *c.file);
    }
    desktop::tank_state_guard(state())->tier = c.tier;
    *state().wallpaper_reattach.lock() = platform::StoppableThread();  // none left from the case before
    desktop::start_wallpaper_reattach(*app);
    EXPECT_EQ(state().wallpaper_reattach.lock()->running(), c.starts);

    // Stopping cuts its sleep short and joins it.
    desktop::stop_wallpaper_reattach(state());
    EXPECT_FALSE(state().wallpaper_reattach.lock()->running());
    // A count of 1 means the thread was still in a sleep when it was stopped. The count starts at
    // 0 in each case because the loop first puts a fresh thread object in place.
    EXPECT_EQ(state().wallpaper_reattach.lock()->waits_cut_short(), c.starts ? 1 : 0);
    app->run_posted();
  }
}

}  // namespace
