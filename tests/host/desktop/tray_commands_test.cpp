/*
 * Checks the command that stores the tray's fish count: which arguments and windows it accepts,
 * and in what order it refuses them. The tests call the command through the fixture, then through
 * the app's handler with its window grants, and last with no tray icon.
 */
#include "desktop/tray_commands.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/tray_fixture.hpp"

namespace {

using base::Json;

class TrayCommands : public test_support::TrayFixture {
 protected:
  std::uint8_t fish_count() { return state().tray_fish_count.load(); }
};

TEST_F(TrayCommands, FishCountFromTheTankWindowUpToFifty) {
  const std::string invalid = "invalid argument `count` for command set_tray_fish_count: ";
  struct Case {
    const char* window;
    Json args;
    std::optional<std::string> error;  // nothing: accepted
    bool prefix_only = false;
  };
  // Three checks show here: a value that does not fit 8 bits (256, −1, 2.5) is an argument error
  // even from the studio; 51 to 255 parse but exceed the limit; and a good count from the studio
  // gets the same answer as one too high.
  const Case cases[] = {
      {"main", {{"count", 50}}, std::nullopt},
      {"main", {{"count", 0}}, std::nullopt},
      {"main", {{"count", 51}}, "invalid_fish_count"},
      {"main", {{"count", 255}}, "invalid_fish_count"},
      {"main", {{"count", 256}}, invalid, true},
      {"main", {{"count", -1}}, invalid, true},
      {"main", {{"count", 2.5}}, invalid, true},
      {"main", {{"count", "7"}}, invalid, true},
      {"main", Json::object(), "command set_tray_fish_count missing required argument `count`"},
      {"studio", {{"count", 5}}, "invalid_fish_count"},
      {"studio", {{"count", 256}}, invalid, true},
  };
  // Carried from row to row: a refused count must leave the last accepted one in place.
  std::uint8_t expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " " + c.args.dump());
    auto reply = call("set_tray_fish_count", c.args, c.window);
    if (c.error) {
      ASSERT_FALSE(reply.ok());
      if (c.prefix_only) {
        EXPECT_EQ(reply.error().rfind(*c.error, 0), 0u) << reply.error();
      } else {
        EXPECT_EQ(reply.error(), *c.error);
      }
    } else {
      ASSERT_TRUE(reply.ok()) << reply.error();
      EXPECT_EQ(reply.value(), Json(nullptr));
      expected = static_cast<std::uint8_t>(c.args["count"].get<int>());
    }
    EXPECT_EQ(fish_count(), expected);
  }
  EXPECT_TRUE(take_events().empty());
}

TEST_F(TrayCommands, TheStudioIsRefusedByTheGrantsBeforeTheBody) {
  test_support::TestApp shell_app(commands::make_command_handler(std::move(registry)), test_support::test_context(),
                                  std::make_shared<shell::ManagedStates>());
  test_support::ReplyCapture reply;
  shell_app.handle_call("studio", true, Json{{"cmd", "set_tray_fish_count"}, {"args", {{"count", 5}}}}, reply.reply());
  ASSERT_TRUE(reply.answered());
  // The body would answer invalid_fish_count, so this text shows that the grant check came first.
  EXPECT_EQ(reply.error(), "command set_tray_fish_count not allowed for window `studio`");
}

TEST_F(TrayCommands, WithoutATrayIconTheCountIsNotKept) {
  test_support::TankHarness h;
  desktop::register_tray_commands(h.registry);
  auto reply = h.call("set_tray_fish_count", {{"count", 7}});
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply.value(), Json(nullptr));
  // 0 is the starting value: the reply above is a success though 7 was not stored.
  EXPECT_EQ(h.state().tray_fish_count.load(), 0);
}

}  // namespace
