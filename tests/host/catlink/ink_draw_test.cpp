/*
 * Checks an ink draw as a payment in two places: the price comes out of the wallet file first,
 * then the vault unlocks the ink, and a failed vault step has to put the payment back. Most tests
 * fix the roll and the time, run a draw, and then read the wallet and the vault again from disk
 * instead of relying on the reply. Others change the wallet while a draw is under way, from
 * threads or from functions called in the middle of it. The last tests check the roll and tier
 * tables without any files.
 */
#include "catlink/ink_draw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "economy/closed_vault/vault_state_view.hpp"
#include "support/cat_at_the_wallet.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"
#include "support/vault_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::write_bytes;

constexpr std::uint64_t kNow = 1'765'000'000'000;
// r 0 rolls tier 1 in silver and tier 4 in mystic.
constexpr catlink::InkRoll kLowRoll{0, 12345};

// Holds one sync folder and one vault per test. scratch_ is declared before vault_ because the
// vault's paths are built from it.
class InkDraw : public ::testing::Test {
 protected:
  fs::path folder() const { return scratch_ / "sync"; }
  fs::path file() const { return catlink::wallet_path(folder()); }
  void write_wallet(const std::string& text) {
    fs::create_directories(folder());
    write_bytes(file(), text);
  }
  // Reads the file afresh on each call and fails the test if it holds no readable record, so a
  // default record is never taken for a real one.
  catlink::WalletRecord wallet() const {
    catlink::LoadedWallet loaded = catlink::load_wallet(folder());
    EXPECT_EQ(loaded.file, catlink::WalletFile::record) << loaded.error;
    return loaded.record;
  }
  base::Result<catlink::FishInkDrawView> draw(const std::string& pool, catlink::InkRoll roll = kLowRoll,
                                              closed_vault::ClosedVault* with = nullptr) {
    // A test may pass a vault of its own, such as one that cannot be opened, while the wallet
    // folder stays the same.
    return catlink::fish_ink_draw(with ? *with : *vault_, folder(), pool, roll, kNow);
  }
  std::vector<std::string> unlocked_inks() {
    auto view = closed_vault::read_vault_state(*vault_);
    EXPECT_TRUE(view) << view.error();
    return view ? view->unlocked_inks : std::vector<std::string>{};
  }

  test_support::ScratchFolder scratch_{"marevo-ink-draw"};
  std::unique_ptr<closed_vault::ClosedVault> vault_ =
      test_support::make_test_vault(scratch_ / "local", scratch_ / "secret");
};

TEST_F(InkDraw, SilverCopperPricesRiseThenTheWalletRunsOut) {
  // Exactly the three prices together: 300 + 1000 + 3000.
  write_wallet(R"({"copper":4300})");
  std::vector<std::string> inks;
  for (std::uint64_t price : {300, 1000, 3000}) {
    SCOPED_TRACE(price);
    auto drawn = draw("silver");
    ASSERT_TRUE(drawn) << drawn.error();
    EXPECT_EQ(drawn->pool, "silver");
    EXPECT_EQ(drawn->cost_copper, price);
    EXPECT_FALSE(drawn->used_ticket);
    EXPECT_EQ(drawn->ink_tier, 1);
    EXPECT_EQ(drawn->ink_label, "T1 微晶鳞光墨水");
    // The wallet in the reply has to be the one that was saved, not a sum worked out beside it.
    EXPECT_EQ(drawn->wallet.copper, wallet().copper);
    inks.push_back(drawn->ink_id);
  }
  EXPECT_EQ(wallet().copper, 0u);
  EXPECT_EQ(wallet().starter_fish_draws, 3u);
  EXPECT_EQ(wallet().updated_at, kNow);
  // The test does not ask for three different inks, only that each one a draw reported is unlocked
  // in the vault.
  const std::vector<std::string> unlocked = unlocked_inks();
  for (const std::string& ink : inks) EXPECT_NE(std::find(unlocked.begin(), unlocked.end(), ink), unlocked.end());

  const std::string before = read_bytes(file());
  // After the third draw the price stays at 3000. The refusal must leave the file's bytes alone,
  // even the time of the last update.
  auto refused = draw("silver");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "insufficient_copper:0:3000");
  EXPECT_EQ(read_bytes(file()), before);
}

TEST_F(InkDraw, TooLittleCopperChangesNothing) {
  struct Case {
    const char* pool;
    const char* wallet;
    const char* error;
  };
  // The first three wallets are one copper short of the price, which for silver rises with
  // starterFishDraws. Three silver tickets do not pay for a mystic draw. An unknown pool is
  // refused although there is copper enough.
  const Case cases[] = {
      {"silver", R"({"copper":299,"updatedAt":5})", "insufficient_copper:299:300"},
      {"silver", R"({"copper":999,"starterFishDraws":1})", "insufficient_copper:999:1000"},
      {"mystic", R"({"copper":999999,"fishSilverTickets":3})", "insufficient_copper:999999:1000000"},
      {"gold", R"({"copper":5000000})", "invalid_pool"},
      {"", R"({"copper":5000000})", "invalid_pool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wallet);
    write_wallet(c.wallet);
    auto refused = draw(c.pool);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), c.error);
    EXPECT_EQ(read_bytes(file()), c.wallet);
  }
  EXPECT_TRUE(unlocked_inks().empty());
}

TEST_F(InkDraw, ATicketOfThePoolPaysBeforeCopper) {
  write_wallet(R"({"copper":2000000,"fishSilverTickets":1,"fishMysticTickets":1,"starterFishDraws":1})");
  auto silver = draw("silver");
  ASSERT_TRUE(silver) << silver.error();
  EXPECT_TRUE(silver->used_ticket);
  EXPECT_EQ(silver->cost_copper, 0u);
  EXPECT_EQ(silver->wallet.fish_silver_tickets, 0u);
  // A ticket does not move the silver price: the count stays at 1, so the next copper draw still
  // costs 1000.
  EXPECT_EQ(silver->wallet.starter_fish_draws, 1u);
  EXPECT_EQ(silver->wallet.copper, 2000000u);

  auto mystic = draw("mystic");
  ASSERT_TRUE(mystic) << mystic.error();
  EXPECT_TRUE(mystic->used_ticket);
  EXPECT_EQ(mystic->wallet.fish_mystic_tickets, 0u);
  EXPECT_EQ(mystic->wallet.copper, 2000000u);

  // The only mystic ticket is spent, so the same pool now takes 1000000 of the 2000000 copper.
  auto paid = draw("mystic");
  ASSERT_TRUE(paid) << paid.error();
  EXPECT_FALSE(paid->used_ticket);
  EXPECT_EQ(paid->cost_copper, 1000000u);
  EXPECT_EQ(paid->ink_tier, 4);
  EXPECT_EQ(paid->ink_label, "✨ T4 流光秘境墨水");
  EXPECT_EQ(wallet().copper, 1000000u);
  // Only silver draws paid in copper raise the count; this mystic one did not.
  EXPECT_EQ(wallet().starter_fish_draws, 1u);
}

TEST_F(InkDraw, AFailedVaultStepGivesThePaymentBack) {
  // Without a local folder the vault has nowhere to keep its file, so the draw fails after the
  // wallet has been charged.
  auto no_vault = test_support::make_test_vault(std::nullopt, scratch_ / "secret");
  // One starter draw makes the price 1000, which 1300 covers, so the draw gets past the payment.
  // catThing is a key this program does not know and must survive both saves.
  write_wallet(R"({"copper":1300,"starterFishDraws":1,"fishMysticTickets":2,"updatedAt":5,"catThing":true})");
  auto failed = draw("silver", kLowRoll, no_vault.get());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), closed_vault::kVaultDirectoryUnavailable);
  catlink::WalletRecord w = wallet();
  EXPECT_EQ(w.copper, 1300u);
  // The refund takes the count back too; otherwise a draw that gave nothing would raise the next
  // price to 3000.
  EXPECT_EQ(w.starter_fish_draws, 1u);
  EXPECT_EQ(w.other, (base::Json{{"catThing", true}}));

  auto ticket = draw("mystic", kLowRoll, no_vault.get());
  ASSERT_FALSE(ticket);
  EXPECT_EQ(wallet().fish_mystic_tickets, 2u);
  EXPECT_EQ(wallet().copper, 1300u);

  // A tampered vault file: the vault's own answer, the payment back.
  ASSERT_TRUE(draw("silver"));
  // The draw just before succeeded, which is what put a vault file here to damage.
  const fs::path vault_file = scratch_ / "local" / closed_vault::kVaultFolder / "offline.vault";
  ASSERT_TRUE(fs::exists(vault_file));
  std::string bytes = read_bytes(vault_file);
  // XOR with a value other than 0 always changes the byte, whatever it was.
  bytes[bytes.size() / 2] ^= 0x5a;
  write_bytes(vault_file, bytes);
  // Two starter draws make the price 3000, and 5000 covers it, so the failure comes from the vault
  // and not from the wallet.
  write_wallet(R"({"copper":5000,"starterFishDraws":2})");
  auto tampered = draw("silver");
  ASSERT_FALSE(tampered);
  EXPECT_EQ(tampered.error(), "Tampered");
  EXPECT_EQ(wallet().copper, 5000u);
  EXPECT_EQ(wallet().starter_fish_draws, 2u);
}

TEST_F(InkDraw, AnUnreadableWalletIsNeitherPaidFromNorReplaced) {
  // The JSON is sound but copper is not a number. Taking such a file for an empty wallet would end
  // in writing over it.
  const std::string garbled = R"({"copper":"lots"})";
  write_wallet(garbled);
  for (const char* pool : {"silver", "mystic"}) {
    auto refused = draw(pool);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), catlink::kWalletUnavailable);
  }
  EXPECT_EQ(read_bytes(file()), garbled);
  EXPECT_TRUE(unlocked_inks().empty());
}

TEST_F(InkDraw, ARefundNeverReplacesAWalletThatTurnedUnreadable) {
  // The first draw leaves 1000, exactly the price of the second, so that one is paid before its
  // vault step fails.
  write_wallet(R"({"copper":1300})");
  ASSERT_TRUE(draw("silver"));
  // The vault step fails, and meanwhile the wallet was damaged.
  const std::string damaged = R"({"copper":)";
  // The vault asks for the machine's id after the payment is saved, so the damage falls between
  // payment and refund. The failure returned here is what makes the refund necessary.
  vault_->machine_id = [this, damaged] {
    write_bytes(file(), damaged);
    return base::Result<std::string>::failure("no machine");
  };
  ::testing::internal::CaptureStderr();
  auto failed = draw("silver");
  const std::string logged = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "machine_identity_unavailable");
  // The refund has no readable wallet to add to. It leaves the damaged bytes as they are and
  // reports the loss in one line on stderr.
  EXPECT_EQ(read_bytes(file()), damaged);
  EXPECT_TRUE(logged.starts_with("Marevo: ")) << logged;
  EXPECT_NE(logged.find("wallet.json"), std::string::npos) << logged;
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
}

TEST_F(InkDraw, CreditsDuringDrawsAreAllKept) {
  write_wallet(R"({"copper":1000000})");
  std::vector<std::thread> typists;
  for (int t = 0; t < 5; ++t)
    typists.emplace_back([this] {
      // Each credit reads the wallet, adds 1 and saves it, so a credit and a draw that did not
      // exclude each other would lose one of the two changes.
      for (int i = 0; i < 100; ++i) ASSERT_TRUE(catlink::credit_typing_copper(folder(), 1, kNow));
    });
  for (int d = 0; d < 3; ++d) {
    auto drawn = draw("silver");
    ASSERT_TRUE(drawn) << drawn.error();
  }
  // All threads have to be done before the totals are read.
  for (std::thread& t : typists) t.join();
  // 1000000 and 5 times 100 credits, less 300 + 1000 + 3000 for the draws. The earned total counts
  // the credits alone.
  EXPECT_EQ(wallet().copper, 996200u);
  EXPECT_EQ(wallet().total_earned_copper, 500u);
  EXPECT_EQ(wallet().starter_fish_draws, 3u);
}

// The cat application writes the wallet while a draw's payment is being
// saved: the payment is taken from the wallet as the cat left it, so the
// paid draw stays paid and the cat's change stays too.
TEST_F(InkDraw, APaymentIsTakenFromTheWalletTheCatApplicationWroteMeanwhile) {
  write_wallet(R"({"copper":4300})");
  test_support::CatAtTheWallet cat{file()};
  // Called directly because draw() has no place for file functions; cat.ops() lets the cat's write
  // happen during the save.
  auto drawn = catlink::fish_ink_draw(*vault_, folder(), "silver", kLowRoll, kNow, cat.ops());
  ASSERT_TRUE(drawn) << drawn.error();
  EXPECT_EQ(drawn->cost_copper, 300u);
  // The reply too has to include the cat's copper, not the 4300 the draw first read.
  EXPECT_EQ(drawn->wallet.copper, 5000u);
  const catlink::WalletRecord w = wallet();
  EXPECT_EQ(w.copper, 5000u) << "4300 and the cat's 1000, less the draw's 300";
  EXPECT_EQ(w.cat_gold_tickets, 1u);
  EXPECT_EQ(w.starter_fish_draws, 1u);
  EXPECT_EQ(unlocked_inks().size(), 1u);
}

TEST(InkRollTables, TiersFollowTheRollWithTheirShares) {
  std::map<int, int> silver;
  std::map<int, int> mystic;
  // Runs through every possible roll once, so the counts are exact shares of 10000 and not
  // estimates.
  for (std::uint64_t r = 0; r < 10000; ++r) {
    ++silver[catlink::silver_tier(r).tier];
    ++mystic[catlink::mystic_tier(r).tier];
  }
  EXPECT_EQ(silver, (std::map<int, int>{{1, 5500}, {2, 3200}, {3, 1200}, {4, 80}, {5, 15}, {6, 4}, {7, 1}}));
  EXPECT_EQ(mystic, (std::map<int, int>{{4, 6200}, {5, 2600}, {6, 900}, {7, 300}}));

  struct Case {
    std::uint64_t r;
    bool silver;
    int tier;
    const char* label;
  };
  // Silver tiers rise with the roll, and each starts where the shares before it end: 5500, then
  // 8700, 9900 and 9980. Mystic tiers do not: 88 gives tier 6, 161 tier 4 and 9962 tier 5, so
  // their rolls cannot be worked out from the shares. Labels depend on the pool as well, as tier 4
  // shows.
  const Case cases[] = {
      {5499, true, 1, "T1 微晶鳞光墨水"},
      {5500, true, 2, "T2 深海荧光墨水"},
      {8700, true, 3, "T3 星芒呼吸墨水"},
      {9900, true, 4, "✨ T4 流光秘境墨水 (欧皇出奇迹!)"},
      {9980, true, 5, "✨ T5 幻彩极光墨水 (欧皇出奇迹!)"},
      {9998, true, 6, "🔥 T6 魂焰传说墨水 (史诗级奇迹!)"},
      {9999, true, 7, "🌌 T7 星云神级墨水 (万中无一!)"},
      {161, false, 4, "✨ T4 流光秘境墨水"},
      {9962, false, 5, "✨ T5 幻彩极光墨水"},
      {88, false, 6, "🔥 T6 魂焰传说墨水"},
      {9999, false, 7, "🌌 T7 星云神级墨水"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    const catlink::TierPick pick = c.silver ? catlink::silver_tier(c.r) : catlink::mystic_tier(c.r);
    EXPECT_EQ(pick.tier, c.tier);
    EXPECT_EQ(pick.label, c.label);
  }
}

TEST(InkRollTables, TheRollIsSplitMix64OfTimeAndCounter) {
  // The generator's published first outputs from seed 0.
  EXPECT_EQ(catlink::splitmix64_mix(0x9E3779B97F4A7C15ULL), 0xE220A8397B1DCDAFULL);
  // This input is twice the generator's step, cut to 64 bits, which makes it the second state from
  // seed 0.
  EXPECT_EQ(catlink::splitmix64_mix(0x3C6EF372FE94F82AULL), 0x6E789E6AA1B965F4ULL);
  const catlink::InkRoll first = catlink::ink_roll(0, 1);
  EXPECT_EQ(first.r, 0xE220A8397B1DCDAFULL % 10000);
  // The pick uses higher bits of the same mixed value and keeps 32 of them, so it is not just a
  // copy of r.
  EXPECT_EQ(first.pick, static_cast<std::uint32_t>(1 ^ (0xE220A8397B1DCDAFULL >> 16)));
  // Time and counter add before mixing, wrapping.
  EXPECT_EQ(catlink::ink_roll(0x9E3779B97F4A7C15ULL, 1).r, catlink::ink_roll(0, 2).r);
  // With a counter of 0 nothing is added, and the largest time goes into the mixer as it is.
  EXPECT_EQ(catlink::ink_roll(UINT64_MAX, 0).r, catlink::splitmix64_mix(UINT64_MAX) % 10000);
}

}  // namespace
