/*
 * Checks where an error report ends up: a line on stderr at once, an event for the tank window,
 * and the tray icon's tooltip. The fixture gives each test a fresh app, and run_posted stands in
 * for the UI thread's turn, so the tests call it before they look at events or at the new tooltip.
 */
#include "app/error_reporter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/test_app.hpp"

namespace {

class ErrorReporter : public ::testing::Test {
 protected:
  test_support::TestApp app;

  // Opens the tank window listening for reports, and the tray icon.
  test_support::TestTray& open_tank_and_tray() {
    app.open("main");
    app.listen("main", "wallpaper-error");
    shell::TrayIconRecord record;
    record.id = app::kTrayIconId;
    record.tooltip = "Marevo · 0 fish";
    EXPECT_TRUE(app.create_tray_icon(record, {}).ok());
    return *app.test_tray(app::kTrayIconId);
  }

  // Puts the receiving window before each message, so a delivery to the wrong window fails the
  // comparison.
  std::vector<std::string> reports() {
    std::vector<std::string> out;
    for (const auto& d : app.delivered())
      if (d.event == "wallpaper-error") out.push_back(d.window + ": " + d.payload.get<std::string>());
    return out;
  }

  // Captures stderr around the call alone, so the returned line was written before any posted work
  // ran.
  std::string report(const std::string& message) {
    ::testing::internal::CaptureStderr();
    app::emit_wallpaper_error(app, message);
    return ::testing::internal::GetCapturedStderr();
  }
};

TEST_F(ErrorReporter, AReportBeforeTheWindowAndTheTrayExistIsOnlyALine) {
  EXPECT_EQ(report("无法设置全局热键监听: BadAccess"), "Marevo: 无法设置全局热键监听: BadAccess\n");
  app.run_posted();
  EXPECT_TRUE(app.delivered().empty());
  EXPECT_EQ(app.tray_icon(app::kTrayIconId), nullptr);

  // Only the tank page hears it, never the studio's.
  app.open("studio");
  app.listen("studio", "wallpaper-error");
  // The studio is open and listening, yet with no tank window nothing may be delivered.
  EXPECT_EQ(report("again"), "Marevo: again\n");
  app.run_posted();
  EXPECT_TRUE(reports().empty());
}

TEST_F(ErrorReporter, TheLastReportStaysInTheTooltip) {
  test_support::TestTray& tray = open_tank_and_tray();
  EXPECT_EQ(report("first"), "Marevo: first\n");
  EXPECT_EQ(report("second"), "Marevo: second\n");
  app.run_posted();
  EXPECT_EQ(reports(), (std::vector<std::string>{"main: first", "main: second"}));
  EXPECT_EQ(tray.tooltip, "second");

  // A tooltip that cannot be set costs the report nothing else.
  tray.fail_next("set_tooltip", "no tray host");
  // The failure hits the tooltip alone: the line and the event still come, and the tooltip keeps
  // the previous message.
  EXPECT_EQ(report("third"), "Marevo: third\n");
  app.run_posted();
  EXPECT_EQ(reports().back(), "main: third");
  EXPECT_EQ(tray.tooltip, "second");
}

TEST_F(ErrorReporter, AReportFromATaskSetsTheTooltipOnTheUiThread) {
  test_support::TestTray& tray = open_tank_and_tray();
  ::testing::internal::CaptureStderr();
  std::thread task([&] { app::emit_wallpaper_error(app, "the studio could not be opened"); });
  // Joining first makes sure that the line is complete before the capture is read.
  task.join();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Marevo: the studio could not be opened\n");
  EXPECT_EQ(tray.tooltip, "Marevo · 0 fish") << "not from the task's thread";
  // At least one piece of work must be waiting, the one that sets the tooltip.
  EXPECT_GE(app.run_posted(), 1u);
  EXPECT_EQ(tray.tooltip, "the studio could not be opened");
  EXPECT_EQ(reports(), std::vector<std::string>{"main: the studio could not be opened"});
}

}  // namespace
