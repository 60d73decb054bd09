/*
 * Checks the brush-ink economy: an action is parsed from JSON, then changes one LocalInventory or
 * fails and leaves it as it was. Opening a pack takes a roll for the tier, weighted by the pity
 * counters, and a roll for the ink within it; a starter pack fixes the tier and takes the ink roll
 * alone. Other actions earn packs from keys or once a day, spend ink, or import a bag. Rolls and
 * clock are scripted so that results can be worked out by hand, except in the last test, which
 * compares the system generator's frequencies with the odds.
 */
#include "economy/brush_vault/brush_actions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "commands/args.hpp"
#include "economy/closed_vault/utc_day.hpp"
#include "platform/random_bytes.hpp"
#include "support/vault_fixture.hpp"

namespace {

using brush_vault::BrushAction;
using brush_vault::InkRules;
using closed_vault::LocalInventory;
using test_support::ScriptedRandom;

// What one draw adds to the ink's entry in the bag, whether the ink is new or already owned.
constexpr double kBottle = 80000;
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The shipped rules with every tier active.
InkRules all_tiers() {
  // A copy, so raising the limit here leaves the shared rules alone for the other tests.
  InkRules rules = brush_vault::ink_rules();
  rules.max_active_tier = 7;
  return rules;
}

// The bytes left show how far the random source was read: each scripted roll is 4 bytes, so an
// open that takes a tier and an ink roll uses 8.
struct Applied {
  base::Result<brush_vault::ActionOutcome> outcome;
  std::size_t random_bytes_left;
};

Applied apply(LocalInventory& inv, const BrushAction& action, std::vector<std::uint32_t> rolls = {},
              const InkRules& rules = brush_vault::ink_rules()) {
  ScriptedRandom random(std::move(rolls));
  auto outcome = brush_vault::apply_brush_action(rules, random.source(), inv, action);
  return {std::move(outcome), random.left()};
}

// At namespace scope because the clock hook is given a lambda without captures, which could not
// reach a local variable or a member.
std::chrono::system_clock::time_point fake_now;
// Pins the UTC day for one test. The destructor sets the hook to null, so the pinned day cannot
// leak into the next test even when an ASSERT returns early.
struct ClockOverride {
  explicit ClockOverride(std::uint64_t day) { set(day); }
  ~ClockOverride() { closed_vault::set_utc_clock(nullptr); }
  static void set(std::uint64_t day) {
    // One hour past midnight UTC: day 20000 gives 20000 × 86400 + 3600 = 1728003600 seconds, well
    // inside that date.
    fake_now = std::chrono::system_clock::time_point(std::chrono::seconds(day * 86400 + 3600));
    closed_vault::set_utc_clock([] { return fake_now; });
  }
};

TEST(BrushActions, ParsesTheActionArgument) {
  using base::Json;
  // Parses text that must be accepted. On failure it reports the text and returns a default
  // action, because a lambda with a return value cannot use ASSERT.
  auto ok = [](const char* text) {
    auto action = brush_vault::parse_brush_action(Json::parse(text));
    EXPECT_TRUE(action.ok()) << text << ": " << action.error();
    return action ? action.value() : BrushAction{};
  };
  EXPECT_TRUE(std::get<brush_vault::OpenPack>(ok(R"({"kind":"open","starter":true})")).starter);
  // Keys the action does not use, such as packId here, are ignored; in the claim_daily line even a
  // starter of the wrong type passes.
  EXPECT_FALSE(std::get<brush_vault::OpenPack>(ok(R"({"kind":"open","starter":false,"packId":"x"})")).starter);
  EXPECT_EQ(
      std::get<brush_vault::SpendInk>(ok(R"({"kind":"spend","ink":{"glow":5,"t1_champagne":0.5},"workId":"w1"})")).ink,
      (std::map<std::string, double>{{"glow", 5}, {"t1_champagne", 0.5}}));
  // The parser takes the negative amount as it stands; judging amounts is left to the action
  // itself.
  EXPECT_EQ(std::get<brush_vault::MigrateBag>(ok(R"({"kind":"migrate","ink":{"pearl":-3}})")).ink.at("pearl"), -3);
  EXPECT_TRUE(std::holds_alternative<brush_vault::ClaimDaily>(ok(R"({"kind":"claim_daily","starter":"x"})")));
  EXPECT_EQ(std::get<brush_vault::PoolBonus>(ok(R"({"kind":"pool_bonus","keys":18446744073709551615})")).keys, kMaxU64);

  // Types are matched strictly: 1 is not true and "9" is not 9. The kind is case-sensitive and has
  // no default, and starter, ink and keys are required where their action uses them.
  const char* refused[] = {
      R"(null)",
      R"([])",
      R"("open")",
      R"({})",
      R"({"kind":null})",
      R"({"kind":3})",
      R"({"kind":"Open","starter":true})",
      R"({"kind":"draw"})",
      R"({"kind":"open"})",
      R"({"kind":"open","starter":1})",
      R"({"kind":"open","starter":"true"})",
      R"({"kind":"spend"})",
      R"({"kind":"spend","ink":[1]})",
      R"({"kind":"spend","ink":{"glow":"5"}})",
      R"({"kind":"migrate","ink":{"glow":null}})",
      R"({"kind":"pool_bonus"})",
      R"({"kind":"pool_bonus","keys":-1})",
      R"({"kind":"pool_bonus","keys":1.5})",
      R"({"kind":"pool_bonus","keys":"9"})",
  };
  for (const char* text : refused) {
    auto action = brush_vault::parse_brush_action(Json::parse(text));
    EXPECT_FALSE(action.ok()) << text;
    if (!action) {
      EXPECT_FALSE(action.error().empty());
    }
  }
}

TEST(BrushActions, StarterPacksDrawTierOneThenTierThree) {
  LocalInventory inv;
  // Twelve unowned tier-1 inks weigh 36: 35 is the last of them.
  auto first = apply(inv, brush_vault::OpenPack{true}, {35});
  ASSERT_TRUE(first.outcome.ok()) << first.outcome.error();
  ASSERT_TRUE(first.outcome->draw.has_value());
  EXPECT_EQ(first.outcome->draw->ink, "t1_glaze_teal");
  EXPECT_EQ(first.outcome->draw->tier, 1);
  EXPECT_TRUE(first.outcome->draw->is_new);
  EXPECT_EQ(inv.starter_step, 1);
  EXPECT_FALSE(inv.starter_claimed);

  // The tier is fixed by the step, so the one roll picks the ink: six unowned tier-3 inks weigh 3
  // each, and 3 is the first value of the second.
  auto second = apply(inv, brush_vault::OpenPack{true}, {3});
  ASSERT_TRUE(second.outcome.ok()) << second.outcome.error();
  EXPECT_EQ(second.outcome->draw->ink, "t3_star_cyan");
  EXPECT_EQ(second.outcome->draw->tier, 3);
  EXPECT_EQ(inv.starter_step, 2);
  EXPECT_TRUE(inv.starter_claimed);
  EXPECT_EQ(inv.unlocked_inks, (std::vector<std::string>{"t1_glaze_teal", "t3_star_cyan"}));
  EXPECT_EQ(inv.brush_ink, (std::map<std::string, double>{{"t1_glaze_teal", kBottle}, {"t3_star_cyan", kBottle}}));
  // No brush pack was needed, and the pity counters stay where they were.
  EXPECT_EQ(inv.brush_packs, 0u);
  EXPECT_EQ(inv.brush_pity_t3, 0);

  const LocalInventory before = inv;
  auto third = apply(inv, brush_vault::OpenPack{true}, {0});
  ASSERT_FALSE(third.outcome.ok());
  EXPECT_EQ(third.outcome.error(), "starter_already_opened");
  EXPECT_EQ(inv, before);
}

TEST(BrushActions, AStarterTierAboveTheActiveMaximumIsCappedToIt) {
  InkRules rules = brush_vault::ink_rules();
  rules.max_active_tier = 0;  // the effective maximum is 1
  LocalInventory inv;
  // Step 1 would draw tier 3; with the limit at 1 the roll 0 picks the first tier-1 ink instead.
  inv.starter_step = 1;
  auto opened = apply(inv, brush_vault::OpenPack{true}, {0}, rules);
  ASSERT_TRUE(opened.outcome.ok()) << opened.outcome.error();
  EXPECT_EQ(opened.outcome->draw->tier, 1);
  EXPECT_EQ(opened.outcome->draw->ink, "t1_pearl_aqua");
}

TEST(BrushActions, PackTiersFollowTheWeightsOfTheActiveTiers) {
  // Shipped: 460, 260, 140 over a total of 860; the ink roll follows.
  struct Case {
    std::uint32_t roll;
    int tier;
  };
  // The cuts lie at 460 and 720. A roll past the total wraps: 1319 modulo 860 is 459, still tier
  // 1. The second roll, 0, picks the ink.
  for (const Case& c : {Case{0, 1}, {459, 1}, {460, 2}, {719, 2}, {720, 3}, {859, 3}, {860 + 459, 1}}) {
    LocalInventory inv;
    inv.brush_packs = 2;
    auto opened = apply(inv, brush_vault::OpenPack{false}, {c.roll, 0});
    ASSERT_TRUE(opened.outcome.ok()) << opened.outcome.error();
    EXPECT_EQ(opened.outcome->draw->tier, c.tier) << c.roll;
    EXPECT_EQ(opened.random_bytes_left, 0u);
    EXPECT_EQ(inv.brush_packs, 1u);
  }
}

TEST(BrushActions, TheTenthPackWithoutTierThreeIsTierThree) {
  LocalInventory inv;
  inv.brush_packs = 11;
  for (int open = 1; open <= 9; ++open) {
    auto opened = apply(inv, brush_vault::OpenPack{false}, {0, 0});
    ASSERT_TRUE(opened.outcome.ok()) << opened.outcome.error();
    EXPECT_EQ(opened.outcome->draw->tier, 1);
    EXPECT_EQ(inv.brush_pity_t3, open);
    EXPECT_EQ(inv.brush_pity_t5, 0);  // only the active levels count
  }
  // After nine misses the weights below tier 3 drop to 0. Tier 3 is then the only one left at the
  // shipped limit, so even the roll 0, which meant tier 1 until now, gives tier 3.
  EXPECT_EQ(brush_vault::pack_tier_weights(brush_vault::ink_rules(), inv),
            (std::array<std::uint32_t, 7>{0, 0, 140, 0, 0, 0, 0}));
  auto tenth = apply(inv, brush_vault::OpenPack{false}, {0, 0});
  ASSERT_TRUE(tenth.outcome.ok());
  EXPECT_EQ(tenth.outcome->draw->tier, 3);
  EXPECT_EQ(tenth.outcome->draw->ink, "t3_starlight_gold");
  EXPECT_EQ(inv.brush_pity_t3, 0);
  EXPECT_EQ(inv.brush_packs, 1u);
  // A tier-3 draw before the pity also starts the count again.
  inv.brush_pity_t3 = 4;
  ASSERT_TRUE(apply(inv, brush_vault::OpenPack{false}, {720, 0}).outcome.ok());
  EXPECT_EQ(inv.brush_pity_t3, 0);
}

TEST(BrushActions, WithoutABrushPackNothingIsDrawn) {
  LocalInventory inv;
  auto opened = apply(inv, brush_vault::OpenPack{false}, {0, 0});
  ASSERT_FALSE(opened.outcome.ok());
  EXPECT_EQ(opened.outcome.error(), "no_brush_packs");
  // All 8 bytes are left: the missing pack is noticed before anything is drawn.
  EXPECT_EQ(opened.random_bytes_left, 8u);
  EXPECT_EQ(inv, LocalInventory{});
}

TEST(BrushActions, AFailedGeneratorFailsTheOpenAndChangesNothing) {
  LocalInventory inv;
  inv.brush_packs = 1;
  const LocalInventory before = inv;
  // With no roll the open fails at the tier, with one roll at the ink. The second case shows that
  // neither the pack nor a counter is charged for an open that breaks off halfway.
  for (std::vector<std::uint32_t> rolls : {std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{0}}) {
    auto opened = apply(inv, brush_vault::OpenPack{false}, rolls);
    ASSERT_FALSE(opened.outcome.ok());
    EXPECT_EQ(opened.outcome.error(), "os_rng_failed");
    EXPECT_EQ(inv, before);
  }
}

TEST(BrushActions, PityFloorsAndSoftPityWithEveryTierActive) {
  struct Case {
    const char* what;
    std::uint8_t c3, c5, c6, c7;
    std::array<std::uint32_t, 7> weights;
  };
  // A counter at 9, 29, 79 or 199 clears the tiers below 3, 5, 6 or 7, and the highest floor
  // reached wins. The soft rows start at 64 and fit this rule: tiers 6 and 7 share 20 plus 30 a
  // step, split 4 to 1, so 65 gives 80 as 64 and 16. The lower five are scaled to the remaining
  // 920: 460 × 920 / 980 = 431.8, rounded to 432.
  const Case cases[] = {
      {"no pity", 0, 0, 0, 0, {460, 260, 140, 80, 40, 16, 4}},
      {"one below the soft start", 0, 0, 63, 0, {460, 260, 140, 80, 40, 16, 4}},
      {"soft pity at its start", 0, 0, 64, 0, {446, 252, 136, 77, 39, 40, 10}},
      {"soft pity one step on", 0, 0, 65, 0, {432, 244, 131, 75, 38, 64, 16}},
      {"soft pity just before the tier-6 floor", 0, 0, 78, 0, {249, 140, 76, 43, 22, 376, 94}},
      {"tier-3 floor", 9, 0, 0, 0, {0, 0, 140, 80, 40, 16, 4}},
      {"a floor stops the soft pity", 9, 0, 70, 0, {0, 0, 140, 80, 40, 16, 4}},
      {"tier-5 floor", 9, 29, 0, 0, {0, 0, 0, 0, 40, 16, 4}},
      {"tier-6 floor", 0, 0, 79, 0, {0, 0, 0, 0, 0, 16, 4}},
      {"tier-7 floor first", 9, 29, 79, 199, {0, 0, 0, 0, 0, 0, 4}},
      {"stored counters above the thresholds", 200, 200, 200, 0, {0, 0, 0, 0, 0, 16, 4}},
  };
  const InkRules rules = all_tiers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocalInventory inv;
    inv.brush_pity_t3 = c.c3;
    inv.brush_pity_t5 = c.c5;
    inv.brush_pity_t6 = c.c6;
    inv.brush_pity_t7 = c.c7;
    const auto w = brush_vault::pack_tier_weights(rules, inv);
    EXPECT_EQ(w, c.weights);
    if (std::string(c.what).starts_with("soft")) {
      // Rounding must not change the total. At 64 the lower five, cut to 445, 252, 135, 77 and 38,
      // are 3 short of 950; the expected row fits giving one each to the three largest fractions,
      // so 77.55 stays 77. Floor rows have smaller totals and are not held to 1000.
      EXPECT_EQ(w[0] + w[1] + w[2] + w[3] + w[4] + w[5] + w[6], 1000u);
    }
  }
}

TEST(BrushActions, SoftPityNeedsEveryTierActive) {
  InkRules rules = brush_vault::ink_rules();
  for (std::uint8_t max : {3, 5, 6}) {
    rules.max_active_tier = max;
    LocalInventory inv;
    // 70 lies inside the soft range of 64 to 78, yet the weights stay plain while a tier is
    // inactive.
    inv.brush_pity_t6 = 70;
    auto w = brush_vault::pack_tier_weights(rules, inv);
    std::array<std::uint32_t, 7> expected{460, 260, 140, 80, 40, 16, 4};
    // Index t stands for tier t + 1, so clearing from max on keeps tiers 1 to max.
    for (int t = max; t < 7; ++t) expected[t] = 0;
    EXPECT_EQ(w, expected) << int(max);
  }
}

TEST(BrushActions, EveryActiveLevelCountsAfterAnOpen) {
  // Tier 4 drawn with every tier active: the tier-3 count restarts, the
  // higher ones go on.
  LocalInventory inv;
  inv.brush_packs = 1;
  inv.brush_pity_t3 = 2;
  inv.brush_pity_t5 = 3;
  inv.brush_pity_t6 = 4;
  inv.brush_pity_t7 = 5;
  // The sum 860 is the first roll past tier 3, so it lands on tier 4, whose 80 values run to 939.
  auto opened = apply(inv, brush_vault::OpenPack{false}, {460 + 260 + 140, 0}, all_tiers());
  ASSERT_TRUE(opened.outcome.ok()) << opened.outcome.error();
  EXPECT_EQ(opened.outcome->draw->tier, 4);
  EXPECT_EQ(opened.outcome->draw->ink, "t4_gold_dust");
  EXPECT_EQ((std::array<int, 4>{inv.brush_pity_t3, inv.brush_pity_t5, inv.brush_pity_t6, inv.brush_pity_t7}),
            (std::array<int, 4>{0, 4, 5, 6}));
  // A tier-7 draw resets them all.
  inv.brush_packs = 1;
  ASSERT_TRUE(apply(inv, brush_vault::OpenPack{false}, {999, 0}, all_tiers()).outcome.ok());
  EXPECT_EQ((std::array<int, 4>{inv.brush_pity_t3, inv.brush_pity_t5, inv.brush_pity_t6, inv.brush_pity_t7}),
            (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(BrushActions, UnownedInksWeighThreeTimesAsMuch) {
  // Owned: starlight gold, star pink, star white; weights 1 3 1 3 3 1.
  struct Case {
    std::uint32_t roll;
    const char* ink;
    bool is_new;
  };
  // The six weights add up to 12 and put the inks at 0, 1 to 3, 4, 5 to 7, 8 to 10 and 11; the
  // roll 16 wraps to 4.
  const Case cases[] = {{0, "t3_starlight_gold", false}, {1, "t3_star_cyan", true},    {3, "t3_star_cyan", true},
                        {4, "t3_star_pink", false},      {5, "t3_star_violet", true},  {8, "t3_star_mint", true},
                        {10, "t3_star_mint", true},      {11, "t3_star_white", false}, {12 + 4, "t3_star_pink", false}};
  for (const Case& c : cases) {
    LocalInventory inv;
    inv.starter_step = 1;
    inv.unlocked_inks = {"t3_star_pink", "t3_star_white", "t3_starlight_gold"};
    inv.brush_ink = {{"t3_star_pink", 5}};
    auto opened = apply(inv, brush_vault::OpenPack{true}, {c.roll});
    ASSERT_TRUE(opened.outcome.ok()) << opened.outcome.error();
    EXPECT_EQ(opened.outcome->draw->ink, c.ink) << c.roll;
    EXPECT_EQ(opened.outcome->draw->is_new, c.is_new) << c.roll;
    EXPECT_EQ(inv.unlocked_inks.size(), c.is_new ? 4u : 3u);
    EXPECT_TRUE(std::is_sorted(inv.unlocked_inks.begin(), inv.unlocked_inks.end()));
    // A duplicate still gives a full bottle on top of what is held: pink ends at 80005, and the
    // unlocked list does not grow.
    EXPECT_EQ(inv.brush_ink[c.ink], std::string(c.ink) == "t3_star_pink" ? kBottle + 5 : kBottle);
  }
}

TEST(BrushActions, TypingCreditEarnsPacksAtGrowingTargets) {
  LocalInventory inv;
  // The first pack costs 300 keys and the next two 4000 together, so 5000 keys leave 700 towards
  // the fourth.
  auto credited = brush_vault::credit_typing_keys(inv, 5000, 20000);
  ASSERT_TRUE(credited.ok());
  EXPECT_TRUE(credited.value());
  EXPECT_EQ(inv.brush_packs, 3u);
  EXPECT_EQ(inv.progress, 700u);
  EXPECT_EQ(inv.used_keys, 5000u);
  EXPECT_EQ(inv.typing_packs_earned, 3u);
  EXPECT_EQ(inv.day, 20000u);

  // The day is used up; the next day starts again at 0 used.
  const LocalInventory full = inv;
  credited = brush_vault::credit_typing_keys(inv, 10, 20000);
  ASSERT_TRUE(credited.ok());
  EXPECT_FALSE(credited.value());
  EXPECT_EQ(inv, full);
  // The day's allowance restarts, but the 700 keys of progress carry over, and 700 + 2300 = 3000
  // pays the fourth pack exactly.
  ASSERT_TRUE(brush_vault::credit_typing_keys(inv, 2300, 20001).ok());
  EXPECT_EQ(inv.used_keys, 2300u);
  EXPECT_EQ(inv.progress, 0u);
  EXPECT_EQ(inv.brush_packs, 4u);

  const LocalInventory before = inv;
  auto rollback = brush_vault::credit_typing_keys(inv, 10, 19999);
  ASSERT_FALSE(rollback.ok());
  EXPECT_EQ(rollback.error(), "clock_rollback");
  EXPECT_EQ(inv, before);
}

TEST(BrushActions, TypingCreditCases) {
  struct Case {
    const char* what;
    std::uint64_t used, progress, earned, keys;
    std::uint64_t want_used, want_progress, want_packs;
  };
  // A day takes 5000 keys at most, so 4990 used leaves room for 10 of the 50. In the last row 2999
  // + 5000 = 7999 pays two packs at 3000 and leaves 1999.
  const Case cases[] = {
      {"6000 keys grant 5000", 0, 0, 0, 6000, 5000, 700, 3},
      {"the first pack at 300", 0, 0, 0, 300, 300, 0, 1},
      {"299 keys earn nothing", 0, 0, 0, 299, 299, 299, 0},
      {"the rest of the day only", 4990, 100, 2, 50, 5000, 110, 0},
      {"one credit, several late packs", 0, 2999, 5, 5000, 5000, 1999, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocalInventory inv;
    inv.day = 7;
    inv.used_keys = c.used;
    inv.progress = c.progress;
    inv.typing_packs_earned = c.earned;
    ASSERT_TRUE(brush_vault::credit_typing_keys(inv, c.keys, 7).ok());
    EXPECT_EQ(inv.used_keys, c.want_used);
    EXPECT_EQ(inv.progress, c.want_progress);
    EXPECT_EQ(inv.brush_packs, c.want_packs);
  }
}

TEST(BrushActions, TypingCreditNeverOverflowsThePackCount) {
  LocalInventory inv;
  inv.brush_packs = kMaxU64;
  // One key short of the first pack, so the single key credited would push the count past its
  // maximum. The refusal leaves progress and used_keys alone too.
  inv.progress = 299;
  const LocalInventory before = inv;
  auto credited = brush_vault::credit_typing_keys(inv, 1, 0);
  ASSERT_FALSE(credited.ok());
  EXPECT_EQ(credited.error(), "pack_limit");
  EXPECT_EQ(inv, before);
}

TEST(BrushActions, PoolBonusCreditsAtMost900Keys) {
  ClockOverride clock(20000);
  LocalInventory inv;
  // Of the 5000 keys 900 count; the first pack takes 300 and 600 remain as progress.
  ASSERT_TRUE(apply(inv, brush_vault::PoolBonus{5000}).outcome.ok());
  EXPECT_EQ(inv.used_keys, 900u);
  EXPECT_EQ(inv.progress, 600u);
  EXPECT_EQ(inv.brush_packs, 1u);
  EXPECT_EQ(inv.day, 20000u);

  LocalInventory untouched;
  untouched.day = 30000;  // a zero bonus never reads the clock against it
  ASSERT_TRUE(apply(untouched, brush_vault::PoolBonus{0}).outcome.ok());
  EXPECT_EQ(untouched.used_keys, 0u);
  auto rollback = apply(untouched, brush_vault::PoolBonus{10});
  ASSERT_FALSE(rollback.outcome.ok());
  EXPECT_EQ(rollback.outcome.error(), "clock_rollback");
}

TEST(BrushActions, TheDailyPackOncePerUtcDate) {
  ClockOverride clock(20000);
  LocalInventory inv;
  auto claimed = apply(inv, brush_vault::ClaimDaily{});
  ASSERT_TRUE(claimed.outcome.ok());
  EXPECT_TRUE(claimed.outcome->claimed_daily);
  EXPECT_FALSE(claimed.outcome->draw.has_value());
  EXPECT_EQ(inv.brush_packs, 1u);
  EXPECT_EQ(inv.daily_login_day, "2024-10-04");

  auto again = apply(inv, brush_vault::ClaimDaily{});
  ASSERT_FALSE(again.outcome.ok());
  EXPECT_EQ(again.outcome.error(), "daily_already_claimed");
  EXPECT_EQ(inv.brush_packs, 1u);

  ClockOverride::set(20001);
  ASSERT_TRUE(apply(inv, brush_vault::ClaimDaily{}).outcome.ok());
  EXPECT_EQ(inv.daily_login_day, "2024-10-05");
  EXPECT_EQ(inv.brush_packs, 2u);

  ClockOverride::set(20002);
  // With the count full, the refused claim must leave the date at the day before, so that it does
  // not use up the day.
  inv.brush_packs = kMaxU64;
  auto full = apply(inv, brush_vault::ClaimDaily{});
  ASSERT_FALSE(full.outcome.ok());
  EXPECT_EQ(full.outcome.error(), "pack_limit");
  EXPECT_EQ(inv.daily_login_day, "2024-10-05");
}

TEST(BrushActions, SpendingIsAllOrNothing) {
  struct Case {
    const char* what;
    std::map<std::string, double> held;
    std::map<std::string, double> consumed;
    std::map<std::string, double> spend;
    const char* error;  // nullptr: succeeds
    std::map<std::string, double> held_after;
    std::map<std::string, double> consumed_after;
  };
  const double huge = std::numeric_limits<double>::max();
  // glow and t2_neon_cyan name one ink, so their amounts are summed before the bag is checked: 100
  // + 50 = 150 exceeds 120. Amounts are judged before the stock, which is why huge + huge,
  // infinite as a double, is invalid_brush_ink and not not_enough_ink. An entry that reaches 0 is
  // removed. The after-columns stay empty in failing rows, where the inventory is compared with
  // its copy instead.
  const Case cases[] = {
      {"two names of one ink exceed the bag",
       {{"t2_neon_cyan", 120}},
       {},
       {{"t2_neon_cyan", 100}, {"glow", 50}},
       "not_enough_ink",
       {},
       {}},
      {"exactly the bag empties the entry",
       {{"t2_neon_cyan", 150}},
       {{"t2_neon_cyan", 1}},
       {{"t2_neon_cyan", 100}, {"glow", 50}},
       nullptr,
       {},
       {{"t2_neon_cyan", 151}}},
      {"part of the bag",
       {{"t1_champagne", 10}, {"t3_star_mint", 4}},
       {},
       {{"t1_champagne", 2.5}},
       nullptr,
       {{"t1_champagne", 7.5}, {"t3_star_mint", 4}},
       {{"t1_champagne", 2.5}}},
      {"a negative amount", {{"t2_neon_cyan", 150}}, {}, {{"t2_neon_cyan", -1}}, "invalid_brush_ink", {}, {}},
      {"an infinite amount", {{"t2_neon_cyan", 150}}, {}, {{"t2_neon_cyan", kInf}}, "invalid_brush_ink", {}, {}},
      {"no such ink", {{"t2_neon_cyan", 150}}, {}, {{"t2_neon_cyan", 1}, {"free_red", 1}}, "invalid_brush_ink", {}, {}},
      {"a total that is no longer finite",
       {{"t2_neon_cyan", huge}},
       {},
       {{"t2_neon_cyan", huge}, {"glow", huge}},
       "invalid_brush_ink",
       {},
       {}},
      {"one ink short stops the other",
       {{"t1_champagne", 10}, {"t3_star_mint", 4}},
       {},
       {{"t1_champagne", 10}, {"t3_star_mint", 5}},
       "not_enough_ink",
       {},
       {}},
      {"an ink not held at all", {}, {}, {{"t3_star_mint", 0.5}}, "not_enough_ink", {}, {}},
      {"consumption would overflow",
       {{"t2_neon_cyan", huge}},
       {{"t2_neon_cyan", huge}},
       {{"t2_neon_cyan", huge}},
       "ink_consumed_limit",
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocalInventory inv;
    inv.brush_ink = c.held;
    inv.ink_consumed = c.consumed;
    const LocalInventory before = inv;
    auto spent = apply(inv, brush_vault::SpendInk{c.spend});
    if (c.error) {
      ASSERT_FALSE(spent.outcome.ok());
      EXPECT_EQ(spent.outcome.error(), c.error);
      EXPECT_EQ(inv, before);
    } else {
      ASSERT_TRUE(spent.outcome.ok()) << spent.outcome.error();
      EXPECT_EQ(inv.brush_ink, c.held_after);
      EXPECT_EQ(inv.ink_consumed, c.consumed_after);
    }
  }
}

TEST(BrushActions, SpendingNothingChangesNothing) {
  LocalInventory inv;
  inv.brush_ink = {{"t2_neon_cyan", 5}};
  const LocalInventory before = inv;
  // −0.0 compares equal to 0 and must not count as negative. t7_prism is not held, so a zero spend
  // must neither fail nor leave an entry for it.
  for (double zero : {0.0, -0.0}) {
    ASSERT_TRUE(apply(inv, brush_vault::SpendInk{{{"t2_neon_cyan", zero}, {"t7_prism", zero}}}).outcome.ok());
    EXPECT_EQ(inv, before);
  }
}

TEST(BrushActions, MigrationImportsEachEntryUpToAMillion) {
  LocalInventory inv;
  inv.brush_ink = {{"t1_champagne", 3}};
  // The cap applies to each entry, not to the ink: glow and t2_neon_cyan are one ink and bring 1e6
  // each, 2e6 together. Negative, zero, infinite and unknown entries are skipped without failing
  // the rest.
  auto migrated = apply(inv, brush_vault::MigrateBag{{{"glow", 5e6},
                                                      {"t2_neon_cyan", 2e6},
                                                      {"pearl", -3},
                                                      {"sakura", 0},
                                                      {"prism", kInf},
                                                      {"free_red", 50},
                                                      {"t1_champagne", 0.5}}});
  ASSERT_TRUE(migrated.outcome.ok());
  EXPECT_FALSE(migrated.outcome->draw.has_value());
  EXPECT_TRUE(inv.brush_bag_migrated);
  EXPECT_EQ(inv.brush_ink, (std::map<std::string, double>{{"t1_champagne", 3.5}, {"t2_neon_cyan", 2e6}}));
  EXPECT_EQ(inv.unlocked_inks, (std::vector<std::string>{"t1_champagne", "t2_neon_cyan"}));
}

// With the system generator, many opens on the shipped catalog: tier rates
// as the weights and the tier-3 pity give them, nothing above tier 3, never
// ten opens without tier 3, and unowned inks three times as likely.
TEST(BrushActions, ManyOpensFollowTheCatalogsOdds) {
  const InkRules& rules = brush_vault::ink_rules();
  const closed_vault::RandomSource random = platform::fill_random_bytes;
  // Every other ink of each tier is owned.
  std::vector<std::string> owned;
  std::map<std::string, bool> is_owned;
  std::map<int, int> owned_in_tier, inks_in_tier;
  for (const auto& ink : rules.inks) {
    // The count before the increment alternates ownership within each tier, so the first, third
    // and fifth inks are owned and the ones between are not.
    const bool own = inks_in_tier[ink.tier]++ % 2 == 0;
    is_owned[ink.id] = own;
    if (own) {
      owned.push_back(ink.id);
      ++owned_in_tier[ink.tier];
    }
  }
  std::sort(owned.begin(), owned.end());

  constexpr int kOpens = 100000;
  std::map<int, int> tiers;
  std::map<int, int> fresh_in_tier;
  int since_tier3 = 0, longest_without_tier3 = 0;
  int misjudged_new = 0;
  LocalInventory inv;
  inv.unlocked_inks = owned;
  for (int i = 0; i < kOpens; ++i) {
    inv.brush_packs = 1;
    auto outcome = brush_vault::apply_brush_action(rules, random, inv, brush_vault::OpenPack{false});
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    const brush_vault::Draw& draw = *outcome->draw;
    ++tiers[draw.tier];
    if (draw.is_new == is_owned.at(draw.ink)) ++misjudged_new;
    if (draw.is_new) {
      ++fresh_in_tier[draw.tier];
      // Takes the new ink out again, so that each open meets the same half-owned catalog and p_new
      // stays constant. The pity counters are left to run on.
      inv.unlocked_inks = owned;
    }
    since_tier3 = draw.tier >= 3 ? 0 : since_tier3 + 1;
    longest_without_tier3 = std::max(longest_without_tier3, since_tier3);
  }
  EXPECT_EQ(misjudged_new, 0);
  EXPECT_LE(longest_without_tier3, 9);
  EXPECT_EQ(tiers.size(), 3u);
  EXPECT_EQ(tiers.rbegin()->first, 3);

  // Tier 3 comes at p = 140/860 a pack, and for certain after nine misses:
  // one in every (1 - q^10) / p packs on average.
  const double p = 140.0 / 860.0, q = 1 - p;
  // q^10 is about 0.169, so the rate is 0.163 / 0.831, about 0.196 instead of the plain 0.163.
  const double rate3 = p / (1 - std::pow(q, 10));
  // The remaining 0.804 is divided 460 to 260, as a miss can be tier 1 or 2; index 0 is filler so
  // that the index is the tier.
  const double expected[] = {0, (1 - rate3) * 460 / 720, (1 - rate3) * 260 / 720, rate3};
  for (int tier = 1; tier <= 3; ++tier) {
    const double sigma = std::sqrt(kOpens * expected[tier] * (1 - expected[tier]));
    // Five standard deviations are wide enough that chance almost never fails the test: for tier 3
    // about 630 draws around 19,600.
    EXPECT_NEAR(tiers[tier], kOpens * expected[tier], 5 * sigma) << "tier " << tier;
    // Owning half of a tier's inks: a draw is new with 3u / (3u + o).
    const double unowned = inks_in_tier[tier] - owned_in_tier[tier];
    // With 6 of the 12 tier-1 inks owned this is 18 / 24 = 0.75.
    const double p_new = 3 * unowned / (3 * unowned + owned_in_tier[tier]);
    const double n = tiers[tier];
    EXPECT_NEAR(fresh_in_tier[tier], n * p_new, 5 * std::sqrt(n * p_new * (1 - p_new))) << "tier " << tier;
  }
}

}  // namespace
