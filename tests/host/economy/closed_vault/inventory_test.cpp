/*
 * Checks how a stored inventory is put in normal form, how a cache turns into the view that
 * callers see, and how that view is read from a vault on disk. The tests build a LocalInventory or
 * Snapshot, wrap it in a Cache and pass it with the sealed catalog to the view builder; the last
 * group goes through a vault in a scratch folder. The date tests share fake_now and the
 * replaceable UTC clock, so a test that sets that clock must put it back before it ends.
 */
#include "economy/closed_vault/inventory.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "economy/brush_vault/ink_rules.hpp"
#include "economy/closed_vault/sealed_catalog.hpp"
#include "economy/closed_vault/utc_day.hpp"
#include "economy/closed_vault/vault_file.hpp"
#include "economy/closed_vault/vault_state_view.hpp"
#include "support/scratch_folder.hpp"
#include "support/vault_fixture.hpp"

namespace {

using closed_vault::Cache;
using closed_vault::LocalInventory;
using closed_vault::Snapshot;
using closed_vault::VaultStateView;

closed_vault::SpeciesCatalog sealed_catalog() {
  auto catalog = closed_vault::check_catalog_seal(closed_vault::embedded_catalog_texts());
  EXPECT_TRUE(catalog.ok()) << catalog.error();
  return catalog.value();
}

VaultStateView view_of(const Cache& cache) {
  auto view = closed_vault::build_vault_state_view(sealed_catalog(), cache);
  EXPECT_TRUE(view.ok()) << view.error();
  // An empty view is returned after a failure, so value() is not called on an error and the test
  // goes on to report its own mismatches.
  return view ? view.value() : VaultStateView{};
}

// The clock the tests set; utc_day reads it while a ClockOverride lives.
std::chrono::system_clock::time_point fake_now;
// Installs the fake clock for one scope; the destructor passes nullptr to bring the real clock
// back for the tests that follow.
struct ClockOverride {
  explicit ClockOverride(std::uint64_t day, int seconds_into_day = 0) { set(day, seconds_into_day); }
  ~ClockOverride() { closed_vault::set_utc_clock(nullptr); }
  // The installed lambda reads fake_now at each call, so a later set moves the time that running
  // code sees. Day 20000 with 86399 seconds gives 1728086399 seconds since 1970.
  static void set(std::uint64_t day, int seconds_into_day = 0) {
    fake_now = std::chrono::system_clock::time_point(std::chrono::seconds(day * 86400 + seconds_into_day));
    closed_vault::set_utc_clock([] { return fake_now; });
  }
};

TEST(VaultInventory, NormalisationKeysEverythingByCatalogIds) {
  LocalInventory inv;
  // Short names and catalog ids mix here: nebula becomes t7_nebula, the repeated t1_pearl_aqua
  // counts once, and no_such_ink and Glow match nothing and go.
  inv.unlocked_inks = {"t3_star_pink", "nebula", "t1_pearl_aqua", "t1_pearl_aqua", "no_such_ink", "Glow"};
  inv.brush_ink = {{"glow", 100},
                   {"t2_neon_cyan", 50},
                   {"pearl", 0},
                   {"sakura", -1},
                   {"prism", std::numeric_limits<double>::infinity()},
                   {"free_red", 9}};
  // A zero amount stays in the consumption record, unlike in the bag: soulflame at -0.0 comes out
  // as t6_soulflame with 0, and the comparison treats both zeros as equal. Negative, NaN and
  // unknown entries are dropped.
  inv.ink_consumed = {{"starlight", 0},
                      {"t3_starlight_gold", 20},
                      {"soulflame", -0.0},
                      {"t6_ice", -5},
                      {"t7_nebula", std::numeric_limits<double>::quiet_NaN()},
                      {"unknown", 3}};
  closed_vault::normalize_inventory(inv, brush_vault::catalog_ink_id);
  // t2_neon_cyan was not in the unlocked list; holding 100 under its other name glow and 50 under
  // its id unlocks it, and the two amounts add up to 150.
  EXPECT_EQ(inv.unlocked_inks,
            (std::vector<std::string>{"t1_pearl_aqua", "t2_neon_cyan", "t3_star_pink", "t7_nebula"}));
  EXPECT_EQ(inv.brush_ink, (std::map<std::string, double>{{"t2_neon_cyan", 150}}));
  EXPECT_EQ(inv.ink_consumed, (std::map<std::string, double>{{"t3_starlight_gold", 20}, {"t6_soulflame", 0}}));
}

TEST(VaultInventory, NormalisationOwnsWhatTheBagHoldsOnly) {
  // A -0 bottle counts as held; a negative or infinite one unlocks nothing.
  LocalInventory inv;
  inv.brush_ink = {{"t1_mist_blue", -0.0}, {"t5_sakura", -1}, {"t7_prism", std::numeric_limits<double>::infinity()}};
  closed_vault::normalize_inventory(inv, brush_vault::catalog_ink_id);
  EXPECT_EQ(inv.unlocked_inks, (std::vector<std::string>{"t1_mist_blue"}));
  // The zero bottle leaves the bag yet its ink is unlocked above, so unlocking has to be worked
  // out before empty bottles are removed.
  EXPECT_TRUE(inv.brush_ink.empty());
}

// A claimed starter forces step 2 whatever was stored; otherwise the step is capped at 2, so 200
// becomes 2 while 0 and 1 stay.
TEST(VaultInventory, NormalisationOfTheStarterStep) {
  struct Case {
    bool claimed;
    std::uint8_t step;
    std::uint8_t expected;
  };
  for (const Case& c : {Case{true, 0, 2}, Case{true, 1, 2}, Case{false, 0, 0}, Case{false, 1, 1}, Case{false, 2, 2},
                        Case{false, 200, 2}}) {
    LocalInventory inv;
    inv.starter_claimed = c.claimed;
    inv.starter_step = c.step;
    closed_vault::normalize_inventory(inv, brush_vault::catalog_ink_id);
    EXPECT_EQ(inv.starter_step, c.expected) << int(c.step) << " claimed " << c.claimed;
    EXPECT_EQ(inv.starter_claimed, c.claimed);
  }
}

TEST(VaultInventory, TheDefaultInventoryIsEmpty) {
  EXPECT_EQ(closed_vault::default_local_inventory(Cache{}), LocalInventory{});
  LocalInventory stored;
  stored.coins = 7;
  EXPECT_EQ(closed_vault::default_local_inventory(Cache{std::nullopt, stored}).coins, 7u);
}

TEST(VaultStateView, AFirstStartShowsBothStarterPacks) {
  const VaultStateView view = view_of(Cache{});
  EXPECT_TRUE(view.fish.empty());
  EXPECT_EQ(view.typing_target, 300u);
  EXPECT_TRUE(view.starter_available);
  EXPECT_EQ(view.starter_step, 0);
  EXPECT_FALSE(view.daily_login_claimed);
  EXPECT_EQ(view.tank_id, "mini");
  EXPECT_FALSE(view.sandbox_enabled);
  EXPECT_EQ(view.manifest_hash, closed_vault::catalog_seal_digest());
  EXPECT_EQ(view.manifest_hash.size(), 64u);
}

TEST(VaultStateView, CopiesTheInventory) {
  LocalInventory inv;
  inv.progress = 299;
  inv.free_packs = 2;
  inv.coins = 40;
  inv.onboarding_done = true;
  inv.starter_step = 2;
  inv.brush_pity_t3 = 4;
  inv.brush_pity_t5 = 5;
  inv.brush_pity_t6 = 6;
  inv.brush_pity_t7 = 7;
  inv.unlocked_inks = {"t1_champagne"};
  inv.brush_packs = 3;
  inv.brush_ink = {{"t1_champagne", 12.5}};
  inv.ink_consumed = {{"t1_champagne", 2}};
  inv.brush_bag_migrated = true;
  inv.fish = {{"f1", "question_fish", "golden"}};
  const VaultStateView view = view_of(Cache{std::nullopt, inv});
  ASSERT_EQ(view.fish.size(), 1u);
  EXPECT_EQ(view.fish[0].species_id, "question_fish");
  // The stored fish has just an id, a species and a variant. The rarity comes from the species
  // entry and the effect from the variant entry of the catalog.
  EXPECT_EQ(view.fish[0].rarity, "common");
  EXPECT_EQ(view.fish[0].variant_effect, "gold_shimmer");
  EXPECT_EQ(view.typing_progress, 299u);
  EXPECT_EQ(view.free_packs, 2u);
  EXPECT_EQ(view.coins, 40u);
  EXPECT_TRUE(view.onboarding_done);
  EXPECT_FALSE(view.starter_available);
  EXPECT_EQ(view.starter_step, 2);
  EXPECT_EQ((std::array<int, 4>{view.pity_t3, view.pity_t5, view.pity_t6, view.pity_t7}),
            (std::array<int, 4>{4, 5, 6, 7}));
  EXPECT_EQ(view.unlocked_inks, inv.unlocked_inks);
  EXPECT_EQ(view.brush_packs, 3u);
  EXPECT_EQ(view.brush_ink, inv.brush_ink);
  EXPECT_EQ(view.ink_consumed, inv.ink_consumed);
  EXPECT_TRUE(view.brush_bag_migrated);
}

TEST(VaultStateView, TypingTargetGrowsWithThePacksEarned) {
  // The target goes 300, 1000, 3000 and then stays: seven packs earned still ask for 3000.
  for (auto [earned, target] : {std::pair{0, 300}, {1, 1000}, {2, 3000}, {7, 3000}}) {
    LocalInventory inv;
    inv.typing_packs_earned = earned;
    EXPECT_EQ(view_of(Cache{std::nullopt, inv}).typing_target, static_cast<std::uint64_t>(target)) << earned;
  }
}

TEST(VaultStateView, TheDailyClaimHoldsForItsUtcDateOnly) {
  // The last second of day 20000, which is 2024-10-04; the set below moves one second on, to
  // midnight of the next day.
  ClockOverride clock(20000, 86399);
  LocalInventory inv;
  inv.daily_login_day = "2024-10-04";
  EXPECT_TRUE(view_of(Cache{std::nullopt, inv}).daily_login_claimed);
  ClockOverride::set(20001);
  EXPECT_FALSE(view_of(Cache{std::nullopt, inv}).daily_login_claimed);
  // The stored date stays in the view after the claim has lapsed; only the claimed flag follows
  // the clock.
  EXPECT_EQ(view_of(Cache{std::nullopt, inv}).daily_login_day, "2024-10-04");
}

TEST(VaultStateView, AClockBefore1970FailsOnlyAViewWithAClaim) {
  fake_now = std::chrono::system_clock::time_point(std::chrono::seconds(-1));
  // Set by hand because ClockOverride takes an unsigned day and cannot express a time before 1970.
  closed_vault::set_utc_clock([] { return fake_now; });
  LocalInventory inv;
  // Without a stored claim there is no date to compare, so the bad clock does not stop the view.
  EXPECT_TRUE(closed_vault::build_vault_state_view(sealed_catalog(), Cache{std::nullopt, inv}).ok());
  inv.daily_login_day = "2024-10-04";
  auto view = closed_vault::build_vault_state_view(sealed_catalog(), Cache{std::nullopt, inv});
  // The real clock returns before the ASSERT, which could leave the test early with the fake one
  // still set.
  closed_vault::set_utc_clock(nullptr);
  ASSERT_FALSE(view.ok());
  EXPECT_EQ(view.error(), "second time provided was later than self");
}

TEST(VaultStateView, AFishTheCatalogDoesNotKnowFailsTheView) {
  for (const closed_vault::Fish& fish : {closed_vault::Fish{"f", "no_such_fish", "normal"},
                                         closed_vault::Fish{"f", "question_fish", "no_such_variant"}}) {
    LocalInventory inv;
    inv.fish = {fish};
    auto view = closed_vault::build_vault_state_view(sealed_catalog(), Cache{std::nullopt, inv});
    ASSERT_FALSE(view.ok());
    EXPECT_EQ(view.error(), "Whitelist");
  }
}

TEST(VaultStateView, ACloudSnapshotShowsItsOwnFigures) {
  Snapshot snapshot;
  snapshot.tank_id = "pro";
  snapshot.typing_progress = 12;
  snapshot.free_packs = 1;
  snapshot.coins = 9;
  snapshot.fish = {{"f1", "question_fish", "normal"}};
  const VaultStateView view = view_of(Cache{snapshot, std::nullopt});
  EXPECT_EQ(view.tank_id, "pro");
  EXPECT_EQ(view.typing_progress, 12u);
  EXPECT_EQ(view.typing_target, 5000u);
  EXPECT_EQ(view.free_packs, 1u);
  EXPECT_EQ(view.coins, 9u);
  EXPECT_EQ(view.fish.size(), 1u);
  EXPECT_FALSE(view.starter_available);
  EXPECT_TRUE(view.unlocked_inks.empty());
  for (const char* tank : {"mini", "wallpaper_giant"}) {
    snapshot.tank_id = tank;
    EXPECT_EQ(view_of(Cache{snapshot, std::nullopt}).tank_id, tank);
  }
  // Tank ids must match a catalog entry exactly, so a capital letter or a mere part of
  // wallpaper_giant is refused.
  for (const char* tank : {"Mini", "giant", ""}) {
    snapshot.tank_id = tank;
    auto refused = closed_vault::build_vault_state_view(sealed_catalog(), Cache{snapshot, std::nullopt});
    ASSERT_FALSE(refused.ok()) << tank;
    EXPECT_EQ(refused.error(), "Whitelist");
  }
}

class VaultStateRead : public ::testing::Test {
 protected:
  test_support::ScratchFolder scratch_{"marevo-vault-read"};
  const std::filesystem::path& home_ = scratch_.path();
};

TEST_F(VaultStateRead, AFreshFolderReadsAsAFirstStartAndWritesNothing) {
  auto vault = test_support::make_test_vault(home_ / "local", home_ / "secret");
  auto view = closed_vault::read_vault_state(*vault);
  ASSERT_TRUE(view.ok()) << view.error();
  EXPECT_EQ(view->typing_target, 300u);
  EXPECT_TRUE(view->starter_available);
  EXPECT_FALSE(std::filesystem::exists(home_ / "local" / "Marevo" / "closed-vault"));
  EXPECT_FALSE(vault->session.snapshot().last_revision.has_value());
}

TEST_F(VaultStateRead, ReadingRemembersTheRevisionSoAnOlderFileIsRefused) {
  auto vault = test_support::make_test_vault(home_ / "local", home_ / "secret");
  auto path = closed_vault::vault_file_path(*vault);
  ASSERT_TRUE(path.ok());
  const auto catalog = sealed_catalog();
  LocalInventory inv;
  {
    // The block ends the lock before read_vault_state below works on the same session.
    auto session = vault->session.lock();
    ASSERT_TRUE(closed_vault::save_closed_vault(*vault, *session, path.value(), catalog, std::nullopt, inv).ok());
  }
  const auto older = home_ / "older.vault";
  std::filesystem::copy_file(path.value(), older);
  {
    auto session = vault->session.lock();
    // Saving writes the given revision plus one: 0 became 1 in the copied file, and 1 becomes 2
    // here.
    inv.revision = 1;
    ASSERT_TRUE(closed_vault::save_closed_vault(*vault, *session, path.value(), catalog, std::nullopt, inv).ok());
    session->last_revision.reset();  // as after a restart
  }
  ASSERT_TRUE(closed_vault::read_vault_state(*vault).ok());
  // The session was cleared above, so the 2 can only come from the file just read. The copy put
  // back next holds revision 1, which is lower and therefore refused.
  EXPECT_EQ(vault->session.snapshot().last_revision, std::optional<std::uint64_t>(2));
  std::filesystem::copy_file(older, path.value(), std::filesystem::copy_options::overwrite_existing);
  auto replayed = closed_vault::read_vault_state(*vault);
  ASSERT_FALSE(replayed.ok());
  EXPECT_EQ(replayed.error(), "Tampered");
}

TEST_F(VaultStateRead, AVaultWithoutAFolderAnswersItsStoredError) {
  auto vault = test_support::make_test_vault(std::nullopt, home_ / "secret");
  auto view = closed_vault::read_vault_state(*vault);
  ASSERT_FALSE(view.ok());
  EXPECT_EQ(view.error(), "vault_directory_unavailable");
}

}  // namespace
