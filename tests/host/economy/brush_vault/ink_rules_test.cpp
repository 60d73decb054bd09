/*
 * Checks how the ink table is cut out of a JavaScript module, parsed into rules and then queried
 * for tiers, names and weights. Two sources feed the tests: the real catalog, reached through
 * ink_rules() and the embedded asset, and a small made-up module that module_with wraps around
 * kMinimalMembers. The parser tests change that small text one member at a time, so a failure
 * points at one rule. The expected weights, pity numbers and ink counts of the real catalog are
 * written out here, so a change to the catalog must be repeated here.
 */
#include "economy/brush_vault/ink_rules.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/asset_table.hpp"
#include "shell/assets.hpp"
#include "support/source_tree.hpp"

namespace {

using brush_vault::InkRules;

// A missing asset or a failed decompression is recorded as a test failure and gives an empty
// string, so the caller can go on to its comparison. The checks are EXPECT because ASSERT returns
// without a value and cannot be used in a function that returns one.
std::string embedded_catalog_module() {
  const shell::Asset* asset = shell::find_exact(app::generated_asset_table(), brush_vault::kInkCatalogAsset);
  EXPECT_NE(asset, nullptr);
  if (!asset) return {};
  auto text = shell::decompress_asset(*asset);
  EXPECT_TRUE(text.ok());
  return text ? text.value() : std::string();
}

// A module text around the given block members.
std::string module_with(const std::string& members) {
  // The braces are added here, between the two markers, so callers pass bare members separated by
  // commas and without a trailing one.
  return "export const INK_CATALOG = Object.freeze(/* INK_RULES_BEGIN */{" + members + "}/* INK_RULES_END */);";
}

// Leaves out maxActiveTier so that a test can put it in front. Other tests look up exact pieces of
// this text, so its spacing and spelling matter as much as its values.
const std::string kMinimalMembers =
    R"("bottleCapacity": 80000, "tierWeights": [1, 2, 3, 4, 5, 6, 7],)"
    R"("pity": {"t3": 10, "t5": 30, "t6": 80, "t6SoftStart": 65, "t6SoftStepBps": 300, "t7": 200},)"
    R"("starterTiers": [1, 3], "unownedWeightMultiplier": 3, "legacyMap": {"old": "t1_a"},)"
    R"("inks": [{"id": "t1_a", "tier": 1, "name": "skipped"}, {"id": "t2_b", "tier": 2}])";

// Pins the real catalog from both ends: the embedded text must equal the source file byte for
// byte, and the parsed rules must hold the values listed below.
TEST(InkRules, TheHostReadsTheSameModuleThePagesGet) {
  const std::string embedded = embedded_catalog_module();
  const auto source = test_support::source_path("web/fish-lab/ink-catalog.js");
  // Binary mode keeps line endings untranslated, so the comparison sees the same bytes on every
  // platform.
  std::ifstream in(source, std::ios::binary);
  ASSERT_TRUE(in) << source;
  EXPECT_EQ(embedded, std::string(std::istreambuf_iterator<char>(in), {}));

  const InkRules& rules = brush_vault::ink_rules();
  // The same address twice means that the rules are one lasting object, not a fresh parse for each
  // call.
  EXPECT_EQ(&rules, &brush_vault::ink_rules());
  EXPECT_EQ(rules.bottle_capacity, 80000.0);
  // The cap of 3 does not trim the table: inks up to tier 7 are still expected in it below.
  EXPECT_EQ(rules.max_active_tier, std::optional<std::uint8_t>(3));
  EXPECT_EQ(brush_vault::effective_max_tier(rules), 3);
  EXPECT_EQ(rules.tier_weights, (std::array<std::uint32_t, 7>{460, 260, 140, 80, 40, 16, 4}));
  EXPECT_EQ(rules.pity.t3, 10);
  EXPECT_EQ(rules.pity.t5, 30);
  EXPECT_EQ(rules.pity.t6, 80);
  EXPECT_EQ(rules.pity.t6_soft_start, 65);
  EXPECT_EQ(rules.pity.t6_soft_step_bps, 300u);
  EXPECT_EQ(rules.pity.t7, 200);
  EXPECT_EQ(rules.starter_tiers, (std::array<std::uint8_t, 2>{1, 3}));
  EXPECT_EQ(rules.unowned_weight_multiplier, 3u);
  EXPECT_EQ(rules.legacy_map.size(), 7u);
  EXPECT_EQ(rules.legacy_map.at("soulflame"), "t6_soulflame");
  ASSERT_EQ(rules.inks.size(), 39u);
  EXPECT_EQ(rules.inks.front().id, "t1_pearl_aqua");
  // Tiers 1 and 2 hold 12 + 8 = 20 inks, so index 20 is the first ink of tier 3.
  EXPECT_EQ(rules.inks[20].id, "t3_starlight_gold");
  EXPECT_EQ(rules.inks.back().id, "t7_nebula");
  EXPECT_EQ(rules.inks.back().tier, 7);
  // Eight slots let a tier from 1 to 7 be its own index; slot 0 is left out of the comparison. The
  // seven counts add up to the 39 inks above.
  int per_tier[8] = {};
  for (const auto& ink : rules.inks) ++per_tier[ink.tier];
  EXPECT_EQ((std::vector<int>(per_tier + 1, per_tier + 8)), (std::vector<int>{12, 8, 6, 4, 4, 3, 2}));
}

// The extra "name" of the first ink must not make the parse fail, and an absent maxActiveTier must
// leave the optional empty, which then counts as 7.
TEST(InkRules, ParsesOnlyTheMembersItUses) {
  auto rules = brush_vault::parse_ink_rules(module_with(kMinimalMembers));
  ASSERT_TRUE(rules.ok()) << rules.error();
  EXPECT_FALSE(rules->max_active_tier.has_value());
  EXPECT_EQ(brush_vault::effective_max_tier(rules.value()), 7);
  ASSERT_EQ(rules->inks.size(), 2u);
  EXPECT_EQ(rules->inks[1].id, "t2_b");
  EXPECT_EQ(rules->inks[1].tier, 2);
}

// The effective tier is held within 1 to 7: 0 is raised to 1, 9 and 255 are lowered to 7, and an
// absent or null member means no cap, which is 7 again.
TEST(InkRules, EffectiveMaximumTier) {
  struct Case {
    const char* member;
    int expected;
  };
  const Case cases[] = {{"", 7},
                        {R"("maxActiveTier": null,)", 7},
                        {R"("maxActiveTier": 0,)", 1},
                        {R"("maxActiveTier": 1,)", 1},
                        {R"("maxActiveTier": 3,)", 3},
                        {R"("maxActiveTier": 7,)", 7},
                        {R"("maxActiveTier": 9,)", 7},
                        {R"("maxActiveTier": 255,)", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    // Each non-empty member brings its own trailing comma, so it can simply stand before the
    // minimal members.
    auto rules = brush_vault::parse_ink_rules(module_with(std::string(c.member) + kMinimalMembers));
    ASSERT_TRUE(rules.ok()) << rules.error();
    EXPECT_EQ(brush_vault::effective_max_tier(rules.value()), c.expected);
  }
}

TEST(InkRules, RefusesABrokenModule) {
  // Changes the first match only, in a copy of the minimal members. The check on the position
  // names a piece that no longer occurs, which would otherwise leave a case testing nothing it
  // claims to.
  auto replaced = [](const std::string& from, const std::string& to) {
    std::string members = kMinimalMembers;
    const auto at = members.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return module_with(members.replace(at, from.size(), to));
  };
  struct Case {
    const char* what;
    std::string text;
    std::string error;  // empty: any parse error
  };
  // The marker cases expect exact texts and so fix the search order: the start marker is looked
  // for first, and the end marker counts only after it. The number cases sit just past the limits:
  // 4294967296 is 2^32, one more than 32 bits hold, and 256 is one more than 8 bits hold. A tier
  // written 2.0 is refused although its value is whole.
  const Case cases[] = {
      {"no start marker", "export const INK_CATALOG = {};", "ink table start"},
      {"end marker only", "/* INK_RULES_END */ {} ", "ink table start"},
      {"no end marker", "/* INK_RULES_BEGIN */{}", "ink table end"},
      {"end marker before the start", "/* INK_RULES_END */ /* INK_RULES_BEGIN */{}", "ink table end"},
      {"six tier weights", replaced("[1, 2, 3, 4, 5, 6, 7]", "[1, 2, 3, 4, 5, 6]"), ""},
      {"eight tier weights", replaced("[1, 2, 3, 4, 5, 6, 7]", "[1, 2, 3, 4, 5, 6, 7, 8]"), ""},
      {"a negative weight", replaced("[1, 2,", "[-1, 2,"), ""},
      {"a weight above 32 bits", replaced("[1, 2,", "[4294967296, 2,"), ""},
      {"a fractional tier", replaced(R"("tier": 2})", R"("tier": 2.0})"), ""},
      {"a tier above 8 bits", replaced(R"("tier": 2})", R"("tier": 256})"), ""},
      {"three starter tiers", replaced("[1, 3]", "[1, 3, 3]"), ""},
      {"a pity member missing", replaced(R"("t7": 200)", R"("t8": 200)"), ""},
      {"the multiplier as text", replaced(R"("unownedWeightMultiplier": 3)", R"("unownedWeightMultiplier": "3")"), ""},
      {"no bottle capacity", replaced(R"("bottleCapacity": 80000,)", ""), ""},
      {"a legacy name to a number", replaced(R"("old": "t1_a")", R"("old": 1)"), ""},
      {"an ink without id", replaced(R"({"id": "t2_b", "tier": 2})", R"({"tier": 2})"), ""},
      {"a duplicated key",
       replaced(R"("unownedWeightMultiplier": 3)", R"("unownedWeightMultiplier": 3, "unownedWeightMultiplier": 1)"),
       ""},
      {"a trailing comma", replaced(R"("tier": 2}])", R"("tier": 2},])"), ""},
      {"not an object", "/* INK_RULES_BEGIN */[1]/* INK_RULES_END */", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rules = brush_vault::parse_ink_rules(c.text);
    ASSERT_FALSE(rules.ok());
    if (!c.error.empty())
      EXPECT_EQ(rules.error(), c.error);
    else
      EXPECT_FALSE(rules.error().empty());
  }
}

// An earlier name such as "glow" leads to the ink that replaced it, while a current id leads to
// itself. Case, a trailing space or a missing last letter is enough to find nothing.
TEST(InkRules, CanonicalInkIdMatchesIdsAndEarlierNamesExactly) {
  struct Case {
    const char* name;
    const char* expected;  // nullptr: no ink
  };
  const Case cases[] = {{"glow", "t2_neon_cyan"},
                        {"t2_neon_cyan", "t2_neon_cyan"},
                        {"nebula", "t7_nebula"},
                        {"t7_nebula", "t7_nebula"},
                        {"t2_neon_cyan ", nullptr},
                        {"Glow", nullptr},
                        {"", nullptr},
                        {"free_red", nullptr},
                        {"t1_pearl_aqu", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const brush_vault::Ink* ink = brush_vault::canonical_ink_id(c.name);
    if (!c.expected) {
      EXPECT_EQ(ink, nullptr);
      continue;
    }
    ASSERT_NE(ink, nullptr);
    EXPECT_EQ(ink->id, c.expected);
  }
}

TEST(InkRules, InksOfATierWeighUnownedOnesByTheMultiplier) {
  const InkRules& rules = brush_vault::ink_rules();
  // The owned list mixes tiers and is not in table order; the result must still follow the table.
  // The tier-1 ink in it has no effect on tier 3.
  const auto entries =
      brush_vault::next_ink_of_tier(rules, 3, {"t1_pearl_aqua", "t3_star_cyan", "t3_star_mint", "t3_starlight_gold"});
  ASSERT_EQ(entries.size(), 6u);
  const char* ids[] = {"t3_starlight_gold", "t3_star_cyan", "t3_star_pink",
                       "t3_star_violet",    "t3_star_mint", "t3_star_white"};
  // Three owned inks at weight 1 and three new ones at weight 3 give this tier a total weight of
  // 12.
  const bool fresh[] = {false, false, true, true, false, true};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(entries[i].ink->id, ids[i]);
    EXPECT_EQ(entries[i].is_new, fresh[i]);
    EXPECT_EQ(entries[i].weight, fresh[i] ? 3u : 1u);
  }
  // Tiers on either side of 1 to 7 give an empty list, not an error.
  EXPECT_TRUE(brush_vault::next_ink_of_tier(rules, 8, {}).empty());
  EXPECT_TRUE(brush_vault::next_ink_of_tier(rules, 0, {}).empty());
}

}  // namespace

namespace {

TEST(InkRulesDeathTest, TheCatalogModuleIsHandedOverOnce) {
  // The threadsafe style runs the test binary again for the child process, instead of continuing
  // in a bare fork of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The text would parse, so the only ground for dying is that a module was already provided.
  EXPECT_DEATH(brush_vault::provide_ink_catalog_module(module_with(kMinimalMembers)),
               "the ink catalog module was provided twice");
}

}  // namespace
