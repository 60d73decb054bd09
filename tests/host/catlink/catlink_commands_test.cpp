/*
 * Calls the registered commands by name, as a window would, and checks their replies, files and
 * events against a scratch home and a test vault. APPDATA points into that home, so the sync
 * folder the commands work out is the one the tests write their records to, and changing the
 * variable in the middle of a test takes the folder away. A reply comes back from the call itself,
 * while the events for the windows are looked at after the app has run its posted work.
 */
#include "catlink/catlink_commands.hpp"

#include <gtest/gtest.h>

#include <string>

#include "catlink/sync_folder.hpp"
#include "catlink/wallet.hpp"
#include "commands/args.hpp"
#include "platform/clock.hpp"
#include "support/dispatch_call.hpp"
#include "support/environment_guard.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"
#include "support/test_app.hpp"
#include "support/vault_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using base::Json;

class CatlinkCommands : public ::testing::Test {
 protected:
  CatlinkCommands() {
    env_.set("APPDATA", (home_ / "roaming").c_str());
    auto states = std::make_shared<shell::ManagedStates>();
    states->manage(test_support::make_test_vault(home_ / "local", home_ / "secret"));
    catlink::register_catlink_commands(registry_);
    app_ = std::make_unique<test_support::TestApp>(shell::CommandHandler{}, test_support::test_context(), states);
  }
  // A destructor's body runs before the members go, so the app is gone while the registry, the
  // scratch folder and the changed environment still stand.
  ~CatlinkCommands() override { app_.reset(); }

  test_support::ReplyCapture call(const std::string& command, Json args, const std::string& window) {
    return test_support::dispatch_call(registry_, *app_, command, std::move(args), window);
  }
  fs::path sync() const { return home_ / "roaming" / "Brambel" / "sync"; }
  void write_wallet(const std::string& text) {
    fs::create_directories(sync());
    test_support::write_bytes(catlink::wallet_path(sync()), text);
  }

  test_support::EnvironmentGuard env_;
  test_support::ScratchFolder scratch_{"marevo-catlink-commands"};
  // Refers into scratch_, which therefore has to be declared above it.
  const fs::path& home_ = scratch_.path();
  commands::CommandRegistry registry_;
  std::unique_ptr<test_support::TestApp> app_;
};

TEST_F(CatlinkCommands, EachCommandAnswersOnlyItsWindows) {
  struct Case {
    const char* command;
    Json args;
    const char* window;
    const char* error;
  };
  // Each row pairs a command with a window it refuses; the draw's arguments are valid, so only the
  // window can be the reason.
  const Case cases[] = {
      {"get_cat_connection", Json::object(), "main", "studio_only"},
      {"wallet_get_state", Json::object(), "dev", "studio_or_main_only"},
      {"wallet_fish_ink_draw", {{"pool", "silver"}}, "main", "studio_only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto reply = call(c.command, c.args, c.window);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), c.error);
  }
  // The studio may draw, so these two calls get as far as the arguments: first pool is missing,
  // then it is a number.
  EXPECT_EQ(call("wallet_fish_ink_draw", Json::object(), "studio").error(),
            commands::missing_argument_error("wallet_fish_ink_draw", "pool"));
  EXPECT_TRUE(call("wallet_fish_ink_draw", {{"pool", 1}}, "studio")
                  .error()
                  .starts_with(commands::invalid_argument_error("wallet_fish_ink_draw", "pool", "")));
  // Neither the refusals nor the argument errors may create the folder APPDATA names.
  EXPECT_FALSE(fs::exists(home_ / "roaming"));
}

TEST_F(CatlinkCommands, TheCatConnectionFollowsItsRecord) {
  EXPECT_EQ(call("get_cat_connection", Json::object(), "studio").value(), false);
  fs::create_directories(sync());
  // The record is stamped with the present time, and visible is false: a hidden cat window still
  // counts as connected.
  const Json record = {{"v", 1},    {"ts", platform::unix_time_ms()},
                       {"pid", 99}, {"rect", {0, 0, 10, 10}},
                       {"dpi", 1},  {"visible", false}};
  test_support::write_bytes(sync() / catlink::kCatWindowFile, record.dump());
  EXPECT_EQ(call("get_cat_connection", Json::object(), "studio").value(), true);
  // The record stays on disk; with all three variables gone there is no folder to look in, and the
  // answer turns false.
  env_.unset("APPDATA");
  env_.unset("XDG_CONFIG_HOME");
  env_.unset("HOME");
  EXPECT_EQ(call("get_cat_connection", Json::object(), "studio").value(), false);
}

TEST_F(CatlinkCommands, TheWalletStateShowsTheEmptyWalletForWhatCannotBeRead) {
  const Json empty = catlink::wallet_view_json(catlink::wallet_view(catlink::WalletRecord{}));
  EXPECT_EQ(call("wallet_get_state", Json::object(), "main").value(), empty);
  // 10000 copper make a gold and 100 a silver, so 123456 splits into 12, 34 and a remainder of 56.
  write_wallet(R"({"copper":123456})");
  for (const char* window : {"main", "studio"}) {
    const Json view = call("wallet_get_state", Json::object(), window).value();
    EXPECT_EQ(view["gold"], 12);
    EXPECT_EQ(view["silver"], 34);
    EXPECT_EQ(view["remCopper"], 56);
  }
  write_wallet(R"({"copper":-5})");
  EXPECT_EQ(call("wallet_get_state", Json::object(), "studio").value(), empty);
  // Showing the state only reads: the refused record keeps its bytes.
  EXPECT_EQ(test_support::read_bytes(catlink::wallet_path(sync())), R"({"copper":-5})");

  // An empty APPDATA is no folder at all, never one under the working folder.
  env_.set("APPDATA", "");
  env_.unset("XDG_CONFIG_HOME");
  env_.unset("HOME");
  EXPECT_EQ(call("wallet_get_state", Json::object(), "main").value(), empty);
  // A missing folder may be shown as an empty wallet, but a draw has to pay and so fails outright.
  EXPECT_EQ(call("wallet_fish_ink_draw", {{"pool", "silver"}}, "studio").error(), "wallet_unavailable");
}

TEST_F(CatlinkCommands, ADrawTellsEveryWindowTheVaultChanged) {
  app_->open("studio");
  app_->open("main");
  app_->listen("studio", "vault-progress-changed");
  app_->listen("main", "vault-progress-changed");
  app_->run_posted();
  // Exactly the price of the first silver draw, which leaves 0.
  write_wallet(R"({"copper":300})");
  auto drawn = call("wallet_fish_ink_draw", {{"pool", "silver"}}, "studio");
  ASSERT_TRUE(drawn.ok()) << drawn.error();
  const Json view = drawn.value();
  std::vector<std::string> keys;
  for (const auto& [key, value] : view.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"pool", "inkId", "isNew", "inkTier", "inkLabel", "usedTicket", "costCopper",
                                            "wallet"}));
  EXPECT_EQ(view["costCopper"], 300);
  EXPECT_EQ(view["wallet"]["copper"], 0);
  EXPECT_EQ(view["isNew"], true);
  app_->run_posted();
  const auto delivered = app_->delivered();
  // One delivery for each of the two listening windows, though only the studio asked for the draw.
  ASSERT_EQ(delivered.size(), 2u);
  for (const auto& d : delivered) {
    EXPECT_EQ(d.event, "vault-progress-changed");
    EXPECT_TRUE(d.payload.is_null());
  }

  auto refused = call("wallet_fish_ink_draw", {{"pool", "silver"}}, "studio");
  // The error gives what the wallet holds, then the price, which rose from 300 to 1000 with the
  // first paid draw. The delivery count stays at 2, so a refused draw announces nothing.
  EXPECT_EQ(refused.error(), "insufficient_copper:0:1000");
  app_->run_posted();
  EXPECT_EQ(app_->delivered().size(), 2u);
}

}  // namespace
