/*
 * Drives the relay that passes a topic from one of the two windows to the other, and the highlight
 * signal that goes from the studio to the tank window. Calls go through the command registry into
 * a test app, which records the events that listening windows receive once its posted work has
 * run. A call passes three stages in order: its arguments are read, its sender is matched to a
 * target window, and its topic is checked for that sender. A refusal at any stage sends nothing.
 */
#include "studio/studio_sync.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/dispatch_call.hpp"
#include "support/test_app.hpp"

namespace {

using base::Json;

// Both windows open and listening to the relay's events.
class StudioSync : public ::testing::Test {
 protected:
  // A window has to be open and listening for an event to be recorded for it. Both windows listen
  // to both events, so a signal sent to the wrong window, or back to its sender, would show up as
  // well.
  StudioSync() {
    studio::register_studio_sync_commands(registry);
    for (const char* label : {"main", "studio"}) {
      app.open(label);
      app.listen(label, "studio-sync");
      app.listen(label, "onboarding-highlight-tank");
    }
  }

  test_support::ReplyCapture call(const std::string& command, Json args, const std::string& window) {
    return test_support::dispatch_call(registry, app, command, std::move(args), window);
  }

  // Events are posted, not delivered during the call, so the queue has to run first. The list
  // keeps growing over the life of the app; callers compare its size with an earlier one.
  std::vector<test_support::TestApp::Delivered> delivered() {
    app.run_posted();
    return app.delivered();
  }

  test_support::TestApp app;
  commands::CommandRegistry registry;
};

TEST_F(StudioSync, RelaysAllowedTopicsToTheOtherWindowOnly) {
  struct Case {
    const char* sender;
    Json args;
    const char* target;
    Json payload;
  };
  // The payload is an array of topic and place, with null when no place was given. decor-preview
  // always has a third item, null if there is no preview, while a preview sent with another topic
  // is dropped. Both input forms leave as an object: [0.5, -1.25] becomes x 0.5 and z -1.25, and
  // an extra y is gone.
  const Case cases[] = {
      {"studio", {{"topic", "draw"}, {"place", nullptr}}, "main", Json::array({"draw", nullptr})},
      {"main", {{"topic", "draw"}, {"place", nullptr}}, "studio", Json::array({"draw", nullptr})},
      {"studio", {{"topic", "decor"}, {"place", "12"}}, "main", Json::array({"decor", "12"})},
      {"main", {{"topic", "coins"}}, "studio", Json::array({"coins", nullptr})},
      {"main", {{"topic", "fish"}}, "studio", Json::array({"fish", nullptr})},
      {"main", {{"topic", "view"}}, "studio", Json::array({"view", nullptr})},
      {"main", {{"topic", "draw-plant"}, {"place", "plant-2"}}, "studio", Json::array({"draw-plant", "plant-2"})},
      {"studio", {{"topic", "feed"}, {"place", "f-91"}}, "main", Json::array({"feed", "f-91"})},
      {"studio", {{"topic", "fx-brightness"}, {"place", "soft"}}, "main", Json::array({"fx-brightness", "soft"})},
      {"studio", {{"topic", "fxBrightness"}, {"place", "vivid"}}, "main", Json::array({"fxBrightness", "vivid"})},
      // Only the drag preview carries a third item.
      {"studio", {{"topic", "draw"}, {"preview", Json::array({1, 2})}}, "main", Json::array({"draw", nullptr})},
      {"studio",
       {{"topic", "decor-preview"}, {"place", "rock"}},
       "main",
       Json::array({"decor-preview", "rock", nullptr})},
      {"studio",
       {{"topic", "decor-preview"}, {"place", "rock"}, {"preview", nullptr}},
       "main",
       Json::array({"decor-preview", "rock", nullptr})},
      {"studio",
       {{"topic", "decor-preview"}, {"place", "rock"}, {"preview", Json::array({0.5, -1.25})}},
       "main",
       Json::array({"decor-preview", "rock", {{"x", 0.5}, {"z", -1.25}}})},
      {"studio",
       {{"topic", "decor-preview"}, {"preview", {{"x", 1}, {"z", 2}, {"y", 9}}}},
       "main",
       Json::array({"decor-preview", nullptr, {{"x", 1.0}, {"z", 2.0}}})},
  };
  std::size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sender) + " " + c.args.dump());
    auto reply = call("studio_sync", c.args, c.sender);
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply.value(), Json(nullptr));
    const auto events = delivered();
    // Exactly one more event than before means that the sender did not get a copy of its own
    // signal.
    ASSERT_EQ(events.size(), seen + 1);
    EXPECT_EQ(events.back().window, c.target);
    EXPECT_EQ(events.back().event, "studio-sync");
    EXPECT_EQ(events.back().payload, c.payload);
    // The texts are compared too, because the number format matters: a coordinate given as 1 has
    // to leave as 1.0, which a comparison of values could let pass.
    EXPECT_EQ(events.back().payload.dump(), c.payload.dump());
    seen = events.size();
  }
}

TEST_F(StudioSync, RefusalsSendNothing) {
  const std::string preview_error = "invalid argument `preview` for command studio_sync: ";
  struct Case {
    const char* sender;
    Json args;
    std::string error;
    // Set where the message ends in details of the bad value; then just the fixed beginning is
    // compared.
    bool prefix_only;
  };
  // Topics must match exactly, so "Decor", "decor " and the empty string are all unknown. A topic
  // reserved for the studio gives the tank window the same answer as a topic that does not exist.
  const Case cases[] = {
      {"main", {{"topic", "decor-preview"}, {"preview", Json::array({1, 2})}}, "未知状态主题", false},
      {"main", {{"topic", "feed"}, {"place", "f-1"}}, "未知状态主题", false},
      {"main", {{"topic", "fx-brightness"}}, "未知状态主题", false},
      {"main", {{"topic", "fxBrightness"}}, "未知状态主题", false},
      {"studio", {{"topic", "Decor"}}, "未知状态主题", false},
      {"studio", {{"topic", "pick"}, {"place", "7"}}, "未知状态主题", false},
      {"studio", {{"topic", ""}}, "未知状态主题", false},
      {"studio", {{"topic", "decor "}}, "未知状态主题", false},
      // The sender is checked before the topic.
      {"dev", {{"topic", "decor"}}, "未知窗口", false},
      {"dev", {{"topic", "nonsense"}}, "未知窗口", false},
      {"Main", {{"topic", "draw"}}, "未知窗口", false},
      // Arguments are read before either check.
      {"dev", {{"topic", "decor-preview"}, {"preview", Json::array({1, 2, 3})}}, preview_error, true},
      {"studio", {{"topic", "decor-preview"}, {"preview", {{"x", 1}}}}, preview_error, true},
      {"studio", {{"topic", "decor-preview"}, {"preview", "0.5,1"}}, preview_error, true},
      {"main", {{"topic", "draw"}, {"place", 5}}, "invalid argument `place` for command studio_sync: ", true},
      {"main", {{"place", "x"}}, "command studio_sync missing required argument `topic`", false},
      {"main", {{"topic", nullptr}}, "invalid argument `topic` for command studio_sync: ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sender) + " " + c.args.dump());
    auto reply = call("studio_sync", c.args, c.sender);
    ASSERT_FALSE(reply.ok());
    if (c.prefix_only) {
      EXPECT_EQ(reply.error().rfind(c.error, 0), 0u) << reply.error();
    } else {
      EXPECT_EQ(reply.error(), c.error);
    }
  }
  // One check after the loop covers all the cases, since the list of events is never cleared
  // between them.
  EXPECT_TRUE(delivered().empty());
}

TEST_F(StudioSync, SignalToAClosedWindowIsLostQuietly) {
  app.close("studio");
  // The reply says that the signal was accepted, not that a window received it. The sender gets no
  // hint that the studio was closed.
  auto reply = call("studio_sync", {{"topic", "fish"}}, "main");
  EXPECT_TRUE(reply.ok()) << reply.error();
  EXPECT_TRUE(delivered().empty());
}

TEST_F(StudioSync, OnboardingHighlightComesFromTheStudioOnly) {
  // Labels are case-sensitive, so "Studio" is refused like a stranger.
  for (const char* caller : {"main", "dev", "Studio"}) {
    SCOPED_TRACE(caller);
    auto refused = call("highlight_onboarding_tank", Json::object(), caller);
    EXPECT_EQ(refused.error(), "studio_only");
  }
  EXPECT_TRUE(delivered().empty());

  auto reply = call("highlight_onboarding_tank", Json::object(), "studio");
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply.value(), Json(nullptr));
  // A single event in the whole list shows that the studio, which listens to the same name, did
  // not receive its own signal.
  const auto events = delivered();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].window, "main");
  EXPECT_EQ(events[0].event, "onboarding-highlight-tank");
  EXPECT_EQ(events[0].payload, Json(nullptr));
}

TEST(StudioSyncTopics, TableAndTargets) {
  struct Case {
    const char* topic;
    bool known;
    bool studio_only;
    bool with_preview;
  };
  // Both spellings fx-brightness and fxBrightness are topics in their own right, but fx_brightness
  // is not. The studio_only flag and the with_preview flag are separate: feed has the first
  // without the second.
  const Case cases[] = {
      {"decor", true, false, false},       {"coins", true, false, false},          {"fish", true, false, false},
      {"view", true, false, false},        {"draw", true, false, false},           {"draw-plant", true, false, false},
      {"feed", true, true, false},         {"fx-brightness", true, true, false},   {"fxBrightness", true, true, false},
      {"decor-preview", true, true, true}, {"fx_brightness", false, false, false}, {"tank", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic);
    const studio::SyncTopic* topic = studio::find_sync_topic(c.topic);
    // An unknown topic is a null pointer, so the flags may be read just after this check.
    ASSERT_EQ(topic != nullptr, c.known);
    if (!topic) continue;
    EXPECT_EQ(topic->studio_only, c.studio_only);
    EXPECT_EQ(topic->with_preview, c.with_preview);
  }
  // The target is the opposite window. A label that is neither of the two gives an error, not a
  // default.
  EXPECT_EQ(studio::sync_target("main").value(), "studio");
  EXPECT_EQ(studio::sync_target("studio").value(), "main");
  EXPECT_EQ(studio::sync_target("").error(), "未知窗口");
}

}  // namespace
