// An event sent to one window before its page listens to it waits for the
// listen; a page still loading misses nothing meant for it alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_app.hpp"

namespace {

using base::Json;

class HeldEvents : public ::testing::Test {
 protected:
  HeldEvents() {
    app.open("main");
    app.open("studio");
  }
  void emit_to(const std::string& label, const std::string& event, Json payload) {
    ASSERT_TRUE(app.emit(event, payload, shell::EmitTarget::window(label)));
    app.run_posted();
  }
  // What the window's page got since the last look, as "event payload".
  std::vector<std::string> take(const std::string& label) {
    app.run_posted();
    std::vector<std::string> got;
    const auto all = app.delivered();
    for (std::size_t i = seen_; i < all.size(); ++i)
      if (all[i].window == label) got.push_back(all[i].event + " " + all[i].payload.dump());
    seen_ = all.size();
    return got;
  }
  using Names = std::vector<std::string>;

  test_support::TestApp app;

 private:
  std::size_t seen_ = 0;
};

TEST_F(HeldEvents, AnEventForOneWindowIsDeliveredOnceOnTheFirstListen) {
  emit_to("studio", "onboarding-replay", nullptr);
  EXPECT_EQ(take("studio"), Names{});
  app.listen("studio", "autostart-path-warning");
  EXPECT_EQ(take("studio"), Names{});
  app.listen("studio", "onboarding-replay");
  EXPECT_EQ(take("studio"), Names{"onboarding-replay null"});
  // The page reloads and listens again: it was handed over already.
  app.listen("studio", "onboarding-replay");
  EXPECT_EQ(take("studio"), Names{});
  // Once listened to, events go straight through as before.
  emit_to("studio", "onboarding-replay", 2);
  EXPECT_EQ(take("studio"), Names{"onboarding-replay 2"});
}

TEST_F(HeldEvents, TheLastOfANameWinsAndEachNameWaitsOnItsOwn) {
  emit_to("studio", "studio-select-decor", "3");
  emit_to("studio", "studio-select-decor", "12");
  emit_to("studio", "autostart-path-warning", nullptr);
  app.listen("studio", "studio-select-decor");
  EXPECT_EQ(take("studio"), Names{R"(studio-select-decor "12")"});
  app.listen("studio", "autostart-path-warning");
  EXPECT_EQ(take("studio"), Names{"autostart-path-warning null"});
  // The other window held nothing of it.
  app.listen("main", "studio-select-decor");
  EXPECT_EQ(take("main"), Names{});
}

TEST_F(HeldEvents, BroadcastsAreNotHeld) {
  ASSERT_TRUE(app.emit("tank-state-changed", Json{{"revision", 1}}, shell::EmitTarget::all()));
  app.run_posted();
  app.listen("studio", "tank-state-changed");
  app.listen("main", "tank-state-changed");
  EXPECT_EQ(take("studio"), Names{});
  EXPECT_EQ(take("main"), Names{});
}

TEST_F(HeldEvents, ANewerEventOnItsWaySupersedesTheHeldOne) {
  emit_to("studio", "studio-select-decor", "3");
  // Sent before the listen and delivered after it: the page gets the
  // newer one alone, not the older one after it.
  ASSERT_TRUE(app.emit("studio-select-decor", "12", shell::EmitTarget::window("studio")));
  app.listen("studio", "studio-select-decor");
  EXPECT_EQ(take("studio"), (Names{R"(studio-select-decor "12")"}));
}

TEST_F(HeldEvents, AClosedWindowsHeldEventsGoWithIt) {
  emit_to("studio", "onboarding-replay", nullptr);
  app.close("studio");
  app.open("studio");
  app.listen("studio", "onboarding-replay");
  EXPECT_EQ(take("studio"), Names{});
}

}  // namespace
