#include "updater/program_updater.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/known_folders.hpp"
#include "platform/sim/scripted_message_boxes.hpp"
#include "support/tank_fixture.hpp"
#include "updater/update_log.hpp"

extern char** environ;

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
  updater_state().check_feed = [](const std::shared_ptr<platform::StopFlag>&, const updater::StagingPlace&) {
    return updater::FeedOutcome(updater::UpToDate{});
  };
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

// After an update: the program being replaced is told that set-up finished,
// and what needs it gone follows its end on the UI thread, which runs on
// meanwhile.
TEST_F(ProgramUpdater, WhatNeedsTheReplacedProgramGoneWaitsWithoutHoldingTheLoop) {
  int sign[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sign), 0);
  *updater_state().ready_sign.lock() = platform::ReadySign(sign[1]);
  // A child plays the replaced program, ending when the test says.
  char sleep_path[] = "/bin/sleep";
  char seconds[] = "60";
  char* argv[] = {sleep_path, seconds, nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, sleep_path, nullptr, nullptr, argv, environ), 0);
  const int process_fd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  ASSERT_GE(process_fd, 0);
  *updater_state().previous.lock() = platform::ProcessHandle(process_fd);

  bool alone = false;
  updater::after_replaced_program(*app, [&] { alone = true; });
  char got = 0;
  EXPECT_EQ(::recv(sign[0], &got, 1, 0), 1);
  EXPECT_EQ(got, '1');
  // Back at once, with the replaced program still running; the loop runs.
  EXPECT_FALSE(alone);
  bool other_work = false;
  ASSERT_TRUE(app->post([&] { other_work = true; }));
  app->run_posted();
  EXPECT_TRUE(other_work);
  EXPECT_FALSE(alone);

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(wait_for([&] { return app->posted_count() > 0; }));
  app->run_posted();
  EXPECT_TRUE(alone);
  EXPECT_FALSE(updater_state().previous.lock()->has_value());
  ::close(sign[0]);
}

TEST_F(ProgramUpdater, WithNoProgramToWaitForTheRestRunsAtOnce) {
  bool alone = false;
  updater::after_replaced_program(*app, [&] { alone = true; });
  EXPECT_TRUE(alone);
  EXPECT_EQ(app->posted_count(), 0u);
}

}  // namespace
