// Set-up's last step: key counting starts, or the program runs without it
// and says why.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/setup.hpp"
#include "cloud/cloud_bridge.hpp"
#include "desktop/state.hpp"
#include "economy/brush_vault/ink_rules.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/typing_counter/typing_counter.hpp"
#include "platform/key_source.hpp"
#include "platform/sim/sim_monitors.hpp"
#include "support/environment_guard.hpp"
#include "support/quiet_updater.hpp"
#include "support/scratch_folder.hpp"
#include "support/sim_desktop.hpp"
#include "support/test_app.hpp"

namespace {

// A key source whose install() always fails. Its text has to reach standard error unchanged, since
// the test searches for it.
class RefusedSource final : public platform::KeySource {
 public:
  base::Status install() override { return base::Status::failure("the X server has no XInput 2"); }
  void run(const std::function<void(const platform::KeyEvent&)>&) override {}
  void stop() override {}
};

// All that setup_app needs, built on a scratch home. Members are destroyed in reverse order, so
// the app goes first, then its states, then the environment is restored and the folder removed
// last.
struct Program {
  test_support::ScratchFolder home{"marevo-keys-setup"};
  test_support::EnvironmentGuard environment;
  std::shared_ptr<shell::ManagedStates> states = std::make_shared<shell::ManagedStates>();
  std::unique_ptr<test_support::TestApp> app;

  explicit Program(typing_counter::KeySourceChoice choice) {
    // Both variables are set before the first state is made, so paths derived from them lead into
    // the scratch home and not to the real user's data.
    environment.set("LOCALAPPDATA", (home / "local").c_str());
    environment.set("APPDATA", (home / "roaming").c_str());
    states->manage(std::make_unique<desktop::State>());
    states->manage<platform::Monitors>(platform::sim::make_default_monitors());
    states->manage(closed_vault::make_closed_vault(std::nullopt, brush_vault::catalog_ink_id));
    states->manage(typing_counter::make_key_counter_slot());
    states->manage(cloud::make_cloud_bridge());
    // The test's key source reaches set-up this way: setup_app is given nothing but the app, so
    // the choice has to be among its managed states.
    states->manage(std::make_unique<typing_counter::KeySourceChoice>(std::move(choice)));
    test_support::manage_sim_desktop(*states);
    test_support::manage_quiet_updater(*states);
    app = std::make_unique<test_support::TestApp>(shell::CommandHandler{}, test_support::test_context(), states);
    // Comes last because it needs the finished app, while the simulated desktop's states had to be
    // there before the app was made.
    test_support::bind_sim_desktop(*app);
  }
  bool counting() { return app->state<typing_counter::KeyCounterSlot>().lock()->has_value(); }
};

TEST(KeyCountingAtSetUp, AHookThatCannotInstallIsReportedAndTheProgramRunsOn) {
  Program program({[] { return std::make_shared<RefusedSource>(); }});
  testing::internal::CaptureStderr();
  const base::Status s = app::setup_app(*program.app);
  // The capture ends before the first ASSERT, whose early return would otherwise leave standard
  // error captured.
  const std::string stderr_text = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_FALSE(program.counting());
  // A search and not a comparison, so other lines written during set-up do not matter. The
  // "Marevo: " prefix and the line end are part of what is checked.
  EXPECT_NE(stderr_text.find("Marevo: the X server has no XInput 2\n"), std::string::npos) << stderr_text;
}

TEST(KeyCountingAtSetUp, AnInstalledHookFillsTheSlotUntilExit) {
  Program program({[] { return std::shared_ptr(platform::make_silent_key_source()); }});
  ASSERT_TRUE(app::setup_app(*program.app).ok());
  EXPECT_TRUE(program.counting());
  testing::internal::CaptureStderr();
  // Stopping empties the slot, which is what counting() looks at, and a hook that ends in time
  // gives no message.
  typing_counter::stop_key_counter(program.app->state<typing_counter::KeyCounterSlot>());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(program.counting());
}

}  // namespace
