/*
 * Sends the vault commands through the dispatcher to a vault in a scratch folder, and checks the
 * replies, the error texts and the file left on disk. Tests reach the vault in two ways: through
 * call, ok and error, as a window would, and through the vault pointer, to change its catalog,
 * folder or account between commands. Many tests compare the file's bytes before and after, or
 * check that the folder is absent, because a refused command must save nothing. A few call the
 * vault functions directly where no command covers them.
 */
#include "economy/brush_vault/vault_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/args.hpp"
#include "economy/brush_vault/brush_actions.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/closed_vault/utc_day.hpp"
#include "support/dispatch_call.hpp"
#include "support/scratch_folder.hpp"
#include "support/test_app.hpp"
#include "support/vault_fixture.hpp"
#include "support/vault_view_keys.hpp"

namespace {

namespace fs = std::filesystem;
using base::Json;

// Built anew for each test, so no vault state carries over from one test to the next.
class VaultCommands : public ::testing::Test {
 protected:
  // The local states pointer ends with the constructor, so the vault pointer stays valid only
  // while the app holds those states. The commands are registered before the app exists; a call
  // brings the two together.
  VaultCommands() {
    auto states = std::make_shared<shell::ManagedStates>();
    vault = &states->manage(test_support::make_test_vault(home_ / "local", home_ / "secret"));
    brush_vault::register_vault_commands(registry);
    app = std::make_unique<test_support::TestApp>(shell::CommandHandler{}, test_support::test_context(), states);
  }
  // The app goes first, while the registry and the scratch folder still exist, whatever order the
  // members are declared in.
  ~VaultCommands() override { app.reset(); }

  test_support::ReplyCapture call(const std::string& command, Json args = Json::object(),
                                  const std::string& window = "studio") {
    return test_support::dispatch_call(registry, *app, command, std::move(args), window);
  }
  // For calls that must succeed. A failure is reported with the command's name and its error text,
  // which the bare value would not show.
  Json ok(const std::string& command, Json args = Json::object(), const std::string& window = "studio") {
    auto reply = call(command, std::move(args), window);
    EXPECT_TRUE(reply.ok()) << command << ": " << reply.error();
    return reply.value();
  }
  // Returns the full error text, so that tests can compare it exactly: these strings are what the
  // caller of a command receives.
  std::string error(const std::string& command, Json args = Json::object()) {
    auto reply = call(command, std::move(args));
    EXPECT_FALSE(reply.ok()) << command;
    return reply.error();
  }

  // Spelled out instead of asked from the vault, so the checks for an absent folder do not depend
  // on the directory the vault holds.
  fs::path vault_folder() const { return home_ / "local" / "Marevo" / "closed-vault"; }
  // A missing file reads as an empty string, so take the first copy only after a command that
  // saved; otherwise two absent files would compare as equal.
  std::string vault_bytes() const {
    std::ifstream in(vault_folder() / "offline.vault", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The brush command takes its whole request under the single argument "action".
  static Json action(Json a) { return Json{{"action", std::move(a)}}; }

  test_support::ScratchFolder scratch_{"marevo-vault-commands"};
  // Refers into scratch_, so it must stay declared after it.
  const fs::path& home_ = scratch_.path();
  // Not owned; the managed states own the vault.
  closed_vault::ClosedVault* vault = nullptr;
  commands::CommandRegistry registry;
  std::unique_ptr<test_support::TestApp> app;
};

// Keeps the object's own order, so comparing with a list also checks the order in which a reply
// writes its members.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST_F(VaultCommands, GetStateAnswersTheViewToBothWindows) {
  for (const char* window : {"main", "studio"}) {
    const Json view = ok("vault_get_state", Json::object(), window);
    EXPECT_EQ(keys_of(view), test_support::kVaultViewKeys);
    EXPECT_EQ(view["typing_target"], 300);
    EXPECT_EQ(view["starter_available"], true);
    EXPECT_EQ(view["tank_id"], "mini");
  }
  // Reading a vault that was never saved answers the defaults and creates nothing on disk.
  EXPECT_FALSE(fs::exists(vault_folder()));
}

// The arguments are checked before the seal: a missing or mistyped packId gets its own error,
// while any text, even an empty one, gets "catalog_sealed".
TEST_F(VaultCommands, OpenPackIsSealed) {
  EXPECT_EQ(error("vault_open_pack", {{"packId", "starter"}}), "catalog_sealed");
  EXPECT_EQ(error("vault_open_pack", {{"packId", ""}}), "catalog_sealed");
  EXPECT_EQ(error("vault_open_pack"), commands::missing_argument_error("vault_open_pack", "packId"));
  // The real error ends in a detail about the value. Building it with an empty detail gives the
  // part that can be compared.
  EXPECT_TRUE(error("vault_open_pack", {{"packId", 3}})
                  .starts_with(commands::invalid_argument_error("vault_open_pack", "packId", "")));
  EXPECT_FALSE(fs::exists(vault_folder()));
}

TEST_F(VaultCommands, AStarterOpenAnswersTheDrawAndTheSavedView) {
  // The first starter step draws from tier 1 and the second from tier 3, following the catalog's
  // starter tiers. Which ink comes out is random, so only the id's prefix is checked.
  const Json result = ok("vault_brush_action", action({{"kind", "open"}, {"starter", true}}));
  EXPECT_EQ(keys_of(result),
            (std::vector<std::string>{"brush", "tier", "is_new", "ink_granted", "claimed_daily", "snapshot"}));
  ASSERT_TRUE(result["brush"].is_string());
  EXPECT_TRUE(result["brush"].get<std::string>().starts_with("t1_"));
  EXPECT_EQ(result["tier"], 1);
  EXPECT_EQ(result["is_new"], true);
  // A draw grants one full bottle, the catalog's capacity of 80000.
  EXPECT_EQ(result["ink_granted"], 80000.0);
  EXPECT_EQ(result["claimed_daily"], false);
  EXPECT_EQ(keys_of(result["snapshot"]), test_support::kVaultViewKeys);
  EXPECT_EQ(result["snapshot"]["starter_step"], 1);
  EXPECT_EQ(result["snapshot"]["unlocked_inks"], Json::array({result["brush"]}));
  EXPECT_EQ(result["snapshot"]["brush_ink"][result["brush"].get<std::string>()], 80000.0);
  EXPECT_TRUE(fs::exists(vault_folder() / "offline.vault"));
  // What was saved is what the next read shows.
  EXPECT_EQ(ok("vault_get_state"), result["snapshot"]);

  const Json second = ok("vault_brush_action", action({{"kind", "open"}, {"starter", true}}));
  EXPECT_TRUE(second["brush"].get<std::string>().starts_with("t3_"));
  EXPECT_EQ(second["snapshot"]["starter_available"], false);
  const std::string saved = vault_bytes();
  EXPECT_EQ(error("vault_brush_action", action({{"kind", "open"}, {"starter", true}})), "starter_already_opened");
  // An ordinary open needs a pack, and the starter draws gave none.
  EXPECT_EQ(error("vault_brush_action", action({{"kind", "open"}, {"starter", false}})), "no_brush_packs");
  EXPECT_EQ(vault_bytes(), saved);
}

TEST_F(VaultCommands, AnUnreadableActionIsTheArgumentError) {
  // In turn: no kind, an unknown kind, an open without its starter flag, a spend whose ink is not
  // an object, and an action that is no object at all.
  const Json refused[] = {Json::object(), {{"kind", "dance"}}, {{"kind", "open"}}, {{"kind", "spend"}, {"ink", 5}}, 7};
  for (const Json& a : refused) {
    const std::string e = error("vault_brush_action", action(a));
    EXPECT_TRUE(e.starts_with(commands::invalid_argument_error("vault_brush_action", "action", ""))) << e;
  }
  EXPECT_EQ(error("vault_brush_action"), commands::missing_argument_error("vault_brush_action", "action"));
  EXPECT_FALSE(fs::exists(vault_folder()));
}

TEST_F(VaultCommands, MigrationHappensOnceAndTheSecondWritesNothing) {
  // The earlier name "glow" is stored under its current id, and the unknown "bogus" is dropped
  // without failing the migration.
  const Json first = ok("vault_brush_action", action({{"kind", "migrate"}, {"ink", {{"glow", 100}, {"bogus", 5}}}}));
  // Actions that draw nothing still answer the draw members, with null, false or zero in them.
  EXPECT_EQ(first["brush"], nullptr);
  EXPECT_EQ(first["tier"], nullptr);
  EXPECT_EQ(first["is_new"], false);
  EXPECT_EQ(first["ink_granted"], 0.0);
  EXPECT_EQ(first["snapshot"]["brush_bag_migrated"], true);
  EXPECT_EQ(first["snapshot"]["brush_ink"], (Json{{"t2_neon_cyan", 100.0}}));
  const std::string saved = vault_bytes();
  // The larger amount of 900 would show at once if a second migration were applied or added.
  const Json second = ok("vault_brush_action", action({{"kind", "migrate"}, {"ink", {{"glow", 900}}}}));
  EXPECT_EQ(second["snapshot"], first["snapshot"]);
  EXPECT_EQ(vault_bytes(), saved);
}

TEST_F(VaultCommands, SpendTakesInkForADrawing) {
  ok("vault_brush_action", action({{"kind", "migrate"}, {"ink", {{"t2_neon_cyan", 150}}}}));
  // Both names mean the same ink, so their amounts are added before the check: 100 + 51 = 151 is
  // more than the 150 held. Checked one by one, each would have passed.
  EXPECT_EQ(error("vault_brush_action",
                  action({{"kind", "spend"}, {"ink", {{"t2_neon_cyan", 100}, {"glow", 51}}}, {"workId", "w"}})),
            "not_enough_ink");
  const Json spent =
      ok("vault_brush_action", action({{"kind", "spend"}, {"ink", {{"t2_neon_cyan", 100}, {"glow", 50}}}}));
  // Spending exactly what is held, 100 + 50 = 150, is allowed. The emptied ink leaves brush_ink,
  // but it stays unlocked and its use is counted.
  EXPECT_EQ(spent["snapshot"]["brush_ink"], Json::object());
  EXPECT_EQ(spent["snapshot"]["ink_consumed"], (Json{{"t2_neon_cyan", 150.0}}));
  EXPECT_EQ(spent["snapshot"]["unlocked_inks"], Json::array({"t2_neon_cyan"}));
}

TEST_F(VaultCommands, TheDailyPackOncePerDay) {
  const Json claimed = ok("vault_claim_daily");
  EXPECT_EQ(keys_of(claimed), (std::vector<std::string>{"claimed", "snapshot"}));
  EXPECT_EQ(claimed["claimed"], true);
  EXPECT_EQ(claimed["snapshot"]["brush_packs"], 1);
  EXPECT_EQ(claimed["snapshot"]["daily_login_claimed"], true);
  auto today = closed_vault::utc_day();
  ASSERT_TRUE(today.ok());
  EXPECT_EQ(claimed["snapshot"]["daily_login_day"], closed_vault::utc_date_text(today.value()));
  EXPECT_EQ(error("vault_claim_daily"), "daily_already_claimed");
  // The command and the brush action share one daily claim, so using either blocks both.
  EXPECT_EQ(error("vault_brush_action", action({{"kind", "claim_daily"}})), "daily_already_claimed");

  const Json opened = ok("vault_brush_action", action({{"kind", "open"}, {"starter", false}}));
  EXPECT_TRUE(opened["brush"].is_string());
  EXPECT_EQ(opened["snapshot"]["brush_packs"], 0);
  // The drawn tier is random, so both outcomes are covered: a tier-3 ink resets the counter, and a
  // lower one raises it from 0 to 1.
  EXPECT_EQ(opened["snapshot"]["pity_t3"], opened["tier"] == 3 ? 0 : 1);
}

TEST_F(VaultCommands, PoolBonusAndTheRevisionOfANoChangeSave) {
  const Json bonus = ok("vault_brush_action", action({{"kind", "pool_bonus"}, {"keys", 5000}}));
  // Passing the first target of 300 earns one pack and raises the target to 1000, which the
  // remaining 600 do not reach.
  EXPECT_EQ(bonus["snapshot"]["typing_progress"], 600);
  EXPECT_EQ(bonus["snapshot"]["brush_packs"], 1);
  EXPECT_EQ(bonus["snapshot"]["typing_target"], 1000);
  // A zero bonus still saves: the file changes though the view does not.
  const std::string saved = vault_bytes();
  const Json none = ok("vault_brush_action", action({{"kind", "pool_bonus"}, {"keys", 0}}));
  EXPECT_EQ(none["snapshot"], bonus["snapshot"]);
  EXPECT_NE(vault_bytes(), saved);
  // Both saves are counted, the one without a visible change included.
  EXPECT_EQ(vault->session.snapshot().last_revision, std::optional<std::uint64_t>(2));
}

// A single changed letter in either catalog text must stop reads as well as writes. The first
// command leaves a valid saved vault, so the refusals cannot come from a missing file.
TEST_F(VaultCommands, AChangedCatalogTextRefusesEveryVaultOperation) {
  ok("vault_brush_action", action({{"kind", "open"}, {"starter", true}}));
  const std::string saved = vault_bytes();
  const closed_vault::CatalogTexts original = vault->catalog;
  for (bool digests : {true, false}) {
    SCOPED_TRACE(digests ? "digests" : "metadata");
    std::string changed(digests ? original.digests : original.metadata);
    const auto at = changed.find('a');
    ASSERT_NE(at, std::string::npos);
    changed[at] = 'b';
    // Only one of the two texts differs in each pass, which shows that each is checked by itself.
    vault->catalog = digests ? closed_vault::CatalogTexts{changed, original.metadata}
                             : closed_vault::CatalogTexts{original.digests, changed};
    EXPECT_EQ(error("vault_get_state"), "Whitelist");
    EXPECT_EQ(error("vault_brush_action", action({{"kind", "open"}, {"starter", true}})), "Whitelist");
    EXPECT_EQ(error("vault_brush_action", action({{"kind", "migrate"}, {"ink", Json::object()}})), "Whitelist");
    EXPECT_EQ(error("vault_claim_daily"), "Whitelist");
    EXPECT_EQ(brush_vault::grant_starter(*vault).error(), "Whitelist");
    EXPECT_EQ(brush_vault::draw_ink_in_tier(*vault, 1, 0).error(), "Whitelist");
    // The catalog fish packs answer as sealed either way.
    EXPECT_EQ(error("vault_open_pack", {{"packId", "p"}}), "catalog_sealed");
    // Put back before the next pass, and so that the final read can show the saved vault still
    // opens.
    vault->catalog = original;
  }
  EXPECT_EQ(vault_bytes(), saved);
  EXPECT_TRUE(call("vault_get_state").ok());
}

TEST_F(VaultCommands, WithoutAVaultFolderEveryOperationSaysSo) {
  // The vault holds its directory as a result, so a failed lookup is kept there and its error
  // comes out of every later operation.
  vault->directory = base::Result<fs::path>::failure(closed_vault::kVaultDirectoryUnavailable);
  EXPECT_EQ(error("vault_get_state"), "vault_directory_unavailable");
  EXPECT_EQ(error("vault_brush_action", action({{"kind", "claim_daily"}})), "vault_directory_unavailable");
  EXPECT_EQ(error("vault_claim_daily"), "vault_directory_unavailable");
  EXPECT_EQ(brush_vault::grant_starter(*vault).error(), "vault_directory_unavailable");
}

TEST_F(VaultCommands, ACloudBoundVaultRefusesBrushActions) {
  vault->account = closed_vault::AccountBinding{"acct", {}};
  EXPECT_EQ(error("vault_brush_action", action({{"kind", "claim_daily"}})), "brush_vault_unavailable_for_cloud");
  EXPECT_EQ(error("vault_claim_daily"), "brush_vault_unavailable_for_cloud");
  // Unlike the commands, granting the starter to a bound vault succeeds, but it leaves nothing on
  // disk.
  EXPECT_TRUE(brush_vault::grant_starter(*vault).ok());
  EXPECT_FALSE(fs::exists(vault_folder()));
}

// The caller's roll makes the draw repeatable. It wraps at the tier's total weight, and the inks
// take their ranges in table order: 0 to 2 for the first, 3 to 5 for the second.
TEST_F(VaultCommands, TheWalletInkDrawUsesTheCallersRoll) {
  // Eight unowned tier-2 inks weigh 24: 4 and 28 both land on the second.
  auto first = brush_vault::draw_ink_in_tier(*vault, 2, 4);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->ink, "t2_neon_pink");
  EXPECT_TRUE(first->is_new);
  // Owned now, it weighs 1 of 22 and sits right after the first ink's 3.
  auto second = brush_vault::draw_ink_in_tier(*vault, 2, 3 + 22);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(second->ink, "t2_neon_pink");
  EXPECT_FALSE(second->is_new);
  const Json view = ok("vault_get_state");
  // Drawing an owned ink still adds a full bottle: 2 x 80000. These draws use no pack and leave
  // the pity counter alone.
  EXPECT_EQ(view["brush_ink"]["t2_neon_pink"], 160000.0);
  EXPECT_EQ(view["brush_packs"], 0);
  EXPECT_EQ(view["pity_t3"], 0);
  const std::string saved = vault_bytes();
  // No ink has tier 0 or 8, so there is no weight to draw from. The error comes before anything is
  // saved.
  for (std::uint8_t tier : {0, 8}) {
    auto empty = brush_vault::draw_ink_in_tier(*vault, tier, 0);
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), "empty_ink_tier");
  }
  EXPECT_EQ(vault_bytes(), saved);
}

}  // namespace
