#include "updater/program_updater.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/known_folders.hpp"
#include "platform/sim/scripted_message_boxes.hpp"
#include "support/tank_fixture.hpp"
#include "updater/update_log.hpp"

namespace {

class ProgramUpdater : public test_support::TankFixture {
 protected:
  updater::UpdaterState& updater_state() { return app->state<updater::UpdaterState>(); }
  // Waits, within a generous limit, until `done`.
  template <class Done>
  bool wait_for(Done&& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
  }
};

TEST_F(ProgramUpdater, AnExitWhileTheQuestionWaitsAnswersNoAndJoinsTheCheck) {
  updater::start_update_check(*app, true);
  // The question is posted to the UI thread, which is busy ending.
  ASSERT_TRUE(wait_for([&] { return app->posted_count() == 1; }));
  EXPECT_TRUE(updater_state().in_progress.load());
  updater::stop_updater(updater_state());
  EXPECT_FALSE(updater_state().in_progress.load());
  // The box that comes too late is never shown.
  app->run_posted();
  EXPECT_TRUE(static_cast<platform::sim::ScriptedMessageBoxes&>(app->state<platform::MessageBoxes>()).shown().empty());
  EXPECT_FALSE(std::filesystem::exists(*updater::update_log_path(platform::roaming_env_root(), "test.marevo")));
}

}  // namespace
