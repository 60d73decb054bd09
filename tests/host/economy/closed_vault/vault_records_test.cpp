// The vault's records in their JSON forms.
#include "economy/closed_vault/vault_records.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/vault_view_keys.hpp"

namespace {

using closed_vault::Cache;
using closed_vault::Fish;
using closed_vault::LocalInventory;
using closed_vault::parse_cache_json;
using closed_vault::Snapshot;
using closed_vault::write_cache_json;

// Only the required members, in object form.
const char* kMinimalInventory = R"({"revision":3,"day":20000,"used_keys":10,"progress":20,"free_packs":1,"coins":2,)"
                                R"("fish":[{"id":"a","speciesId":"coffee_carp","variantId":"normal"}],"pity":[4,5,6]})";

// The inventory is pasted in as text without being parsed, so malformed ones reach the parser
// under test unchanged.
std::string with_offline(const std::string& inventory) { return R"({"snapshot":null,"offline":)" + inventory + "}"; }

// Nearly every member gets a value other than its default, so one that is lost in writing or
// reading shows up when the whole inventories are compared.
LocalInventory full_inventory() {
  LocalInventory i;
  i.starter_granted = true;
  i.onboarding_done = true;
  // The largest 64-bit value; a reader going through a signed or floating type would not give it
  // back.
  i.revision = 18446744073709551615ull;
  i.day = 20437;
  i.used_keys = 5000;
  i.progress = 4999;
  i.free_packs = 3;
  i.coins = 9007199254740993ull;  // above 2^53: must survive as an integer
  i.fish = {{"f1", "coffee_carp", "golden"}, {"f2", "fortune_koi", "prism"}};
  i.pity = {7, 8, 9};
  i.brush_packs = 2;
  i.daily_login_day = "2025-12-15";
  i.starter_step = 2;
  // The top of the 8-bit range, the counterpart of the refused 256 further down.
  i.brush_pity_t3 = 255;
  i.brush_pity_t5 = 1;
  i.brush_pity_t6 = 2;
  i.brush_pity_t7 = 3;
  i.unlocked_inks = {"t1_pearl_aqua", "t3_star_pink"};
  // 12.5 is exact in binary and 1e-3 is not, so the written digits must be enough to restore the
  // same double.
  i.brush_ink = {{"t1_pearl_aqua", 12.5}, {"t3_star_pink", 1e-3}};
  i.ink_consumed = {{"t1_pearl_aqua", 0.0}};
  i.brush_bag_migrated = true;
  i.typing_packs_earned = 4;
  return i;
}

// The values are given by position and must follow the field order of Snapshot. The five numbers
// all differ, so two swapped fields can't go unnoticed.
Snapshot sample_snapshot() {
  return Snapshot{"acct-1",
                  5,
                  1700000000,
                  std::string(64, 'a'),
                  "pro",
                  10,
                  2,
                  300,
                  {{"x1", "sakura_tetra", "painted"}},
                  std::string(88, 'A')};
}

TEST(VaultRecords, ObjectFormRoundTripsEveryMemberInOrder) {
  Cache cache{std::nullopt, full_inventory()};
  const std::string text = write_cache_json(cache);
  // rfind with position 0 can match only at the start, so this is a prefix test. It also pins that
  // an absent snapshot is written as null.
  EXPECT_EQ(text.rfind(R"({"snapshot":null,"offline":{"starter_granted":true,"starter_claimed":false,)", 0), 0u)
      << text;
  EXPECT_NE(text.find(R"("coins":9007199254740993,)"), std::string::npos);
  // The two closing braces end the inventory and the cache, which makes these two members the last
  // ones written.
  EXPECT_NE(text.find(R"("brush_bag_migrated":true,"typing_packs_earned":4}})"), std::string::npos);
  auto back = parse_cache_json(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_FALSE(back->snapshot.has_value());
  ASSERT_TRUE(back->offline.has_value());
  EXPECT_EQ(*back->offline, *cache.offline);

  // The other half of the cache. The two absent members are treated differently: a missing
  // snapshot becomes null, a missing inventory leaves no key at all.
  Cache cloud{sample_snapshot(), std::nullopt};
  const std::string cloud_text = write_cache_json(cloud);
  EXPECT_EQ(cloud_text.find("offline"), std::string::npos) << "an absent inventory is not written";
  EXPECT_NE(
      cloud_text.find(R"("typingProgress":300,"fish":[{"id":"x1","speciesId":"sakura_tetra","variantId":"painted"}])"),
      std::string::npos);
  auto cloud_back = parse_cache_json(cloud_text);
  ASSERT_TRUE(cloud_back.ok()) << cloud_back.error();
  EXPECT_EQ(*cloud_back->snapshot, *cloud.snapshot);
  EXPECT_FALSE(cloud_back->offline.has_value());
}

TEST(VaultRecords, ArrayFormsAreReadByFieldOrder) {
  const std::string fish = R"(["f1","coffee_carp","golden"])";
  // By position: three flags, revision 9, day 20000, then 1, 2, 3, 4 for used keys, progress, free
  // packs and coins, the fish, the pity counters, 5 brush packs, the login day and starter step 1.
  // After these come 6 to 9 for the four brush pity counters, the inks, the two amount maps, the
  // migrated flag and the typing packs.
  const std::string inventory = R"([true,false,true,9,20000,1,2,3,4,[)" + fish +
                                R"(],[1,2,3],5,"2025-01-02",1,)"
                                R"(6,7,8,9,["t1_pearl_aqua"],{"t1_pearl_aqua":2.5},{},true,1])";
  auto cache = parse_cache_json("[null," + inventory + "]");
  ASSERT_TRUE(cache.ok()) << cache.error();
  const LocalInventory& i = *cache->offline;
  EXPECT_TRUE(i.starter_granted);
  EXPECT_TRUE(i.onboarding_done);
  EXPECT_EQ(i.revision, 9u);
  EXPECT_EQ(i.coins, 4u);
  EXPECT_EQ(i.fish, (std::vector<Fish>{{"f1", "coffee_carp", "golden"}}));
  EXPECT_EQ(i.daily_login_day, "2025-01-02");
  EXPECT_EQ(i.starter_step, 1);
  EXPECT_EQ(i.brush_pity_t7, 9);
  EXPECT_EQ(i.brush_ink.at("t1_pearl_aqua"), 2.5);
  EXPECT_EQ(i.typing_packs_earned, 1u);

  // Trailing members with defaults may be left off; required ones may not.
  auto short_form = parse_cache_json(R"([null,[false,false,false,1,2,3,4,5,6,[],[0,0,0]]])");
  // Eleven elements, ending at pity, the last required member. The three leading flags may be
  // missing in object form, but here they must be present to hold the positions of what follows.
  ASSERT_TRUE(short_form.ok()) << short_form.error();
  EXPECT_EQ(short_form->offline->brush_packs, 0u);
  // One element fewer: the array stops after the fish, so pity is missing and the record is
  // refused.
  EXPECT_FALSE(parse_cache_json(R"([null,[false,false,false,1,2,3,4,5,6,[]]])").ok());
  // Cuts the closing bracket off the full array and adds one more element before closing it again.
  EXPECT_FALSE(parse_cache_json("[null," + inventory.substr(0, inventory.size() - 1) + ",0]]").ok())
      << "more elements than members";

  // The outer array has a single element, the snapshot; the inventory after it is left off and
  // reads as absent.
  auto snapshot = parse_cache_json(R"([["acct",1,2,"h","mini",3,4,5,[)" + fish + R"(],"sig"]])");
  ASSERT_TRUE(snapshot.ok()) << snapshot.error();
  EXPECT_EQ(snapshot->snapshot->tank_id, "mini");
  EXPECT_EQ(snapshot->snapshot->typing_progress, 5u);
  EXPECT_EQ(snapshot->snapshot->fish.at(0).variant_id, "golden");
  EXPECT_FALSE(snapshot->offline.has_value());
}

TEST(VaultRecords, DefaultsAndTheDroppedEarlierMembers) {
  // Inserting at 1 puts the earlier members right after the opening brace. They are a number, an
  // array and an object, so they must be skipped whatever their type.
  auto cache = parse_cache_json(with_offline(
      std::string(kMinimalInventory).insert(1, R"("brush_pity":4,"brush_pity_sr":[1,2],"brush_pity_ur":{"x":1},)")));
  ASSERT_TRUE(cache.ok()) << cache.error();
  // Members not set here keep the defaults of the struct, and the comparison below requires the
  // parser to fill in the same ones.
  LocalInventory expected;
  expected.revision = 3;
  expected.day = 20000;
  expected.used_keys = 10;
  expected.progress = 20;
  expected.free_packs = 1;
  expected.coins = 2;
  expected.fish = {{"a", "coffee_carp", "normal"}};
  expected.pity = {4, 5, 6};
  EXPECT_EQ(*cache->offline, expected);
  const std::string written = write_cache_json(cache.value());
  // The closing quote is part of the search, since the current members such as brush_pity_t3 begin
  // with the same letters.
  EXPECT_EQ(written.find("brush_pity\""), std::string::npos);
  EXPECT_EQ(written.find("brush_pity_sr"), std::string::npos);
  EXPECT_EQ(written.find("brush_pity_ur"), std::string::npos);

  // A cache with neither member is empty; null is the same as absent.
  for (const char* text : {"{}", R"({"snapshot":null})", R"({"snapshot":null,"offline":null})", "[]", "[null]"}) {
    auto empty = parse_cache_json(text);
    ASSERT_TRUE(empty.ok()) << text << ": " << empty.error();
    EXPECT_FALSE(empty->snapshot.has_value()) << text;
    EXPECT_FALSE(empty->offline.has_value()) << text;
  }
}

TEST(VaultRecords, RefusesMissingRequiredMembersAndBadValues) {
  struct Case {
    std::string text;
    const char* why;
  };
  std::vector<Case> cases;
  const std::string minimal = kMinimalInventory;
  // One case for each required member: the minimal inventory is parsed afresh and loses just that
  // member, whose name then serves as the reason printed on failure.
  for (const char* name : {"revision", "day", "used_keys", "progress", "free_packs", "coins", "fish", "pity"}) {
    base::Json without = base::Json::parse(minimal);
    without.erase(name);
    cases.push_back({with_offline(without.dump()), name});
  }
  // Edits the text and not a parsed value, because duplicate keys, an oversized number or a chosen
  // spelling like 2.0 might not survive parsing and dumping. The piece to replace must occur in
  // the minimal inventory, otherwise replace throws.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = minimal;
    t.replace(t.find(from), from.size(), to);
    return with_offline(t);
  };
  cases.push_back({replaced(R"("coins":2)", R"("coins":2,"starter_step":256)"), "u8 above 255"});
  cases.push_back({replaced(R"("coins":2)", R"("coins":2,"brush_pity_t5":-1)"), "negative u8"});
  // The value is whole, yet the spelling makes it a float, and that alone is enough to refuse it.
  cases.push_back({replaced(R"("coins":2)", R"("coins":2.0)"), "a float for u64"});
  cases.push_back({replaced(R"("coins":2)", R"("coins":-2)"), "negative u64"});
  // This is 2^64, one more than the largest value that full_inventory() round-trips.
  cases.push_back({replaced(R"("coins":2)", R"("coins":18446744073709551616)"), "u64 overflow"});
  cases.push_back({replaced(R"("coins":2)", R"("coins":"2")"), "a string for u64"});
  cases.push_back({replaced(R"("coins":2)", R"("coins":2,"starter_granted":1)"), "a number for bool"});
  cases.push_back({replaced(R"("coins":2)", R"("coins":2,"brush_ink":{"t1_pearl_aqua":"1"})"), "a string amount"});
  cases.push_back({replaced(R"("coins":2)", R"("coins":2,"unlocked_inks":[1])"), "a number as ink id"});
  cases.push_back({replaced(R"("pity":[4,5,6])", R"("pity":[4,5])"), "two pity counters"});
  cases.push_back({replaced(R"("speciesId":"coffee_carp",)", ""), "a fish without species"});
  cases.push_back({replaced(R"("coins":2)", R"("coins":2,"coins":3)"), "duplicate key"});
  // Duplicates must be noticed inside the maps as well, not only among the members of a record.
  cases.push_back({replaced(R"("coins":2)", R"("coins":2,"brush_ink":{"a":1,"a":2})"), "duplicate map key"});
  cases.push_back({with_offline(minimal) + " x", "trailing data"});
  cases.push_back({with_offline(minimal) + "{}", "a second value"});
  cases.push_back({R"({"snapshot":{"accountId":"a"}})", "snapshot missing members"});
  cases.push_back({R"({"snapshot":5})", "snapshot of the wrong type"});
  cases.push_back({R"("text")", "not a record"});
  for (const Case& c : cases) {
    auto parsed = parse_cache_json(c.text);
    EXPECT_FALSE(parsed.ok()) << c.why << ": " << c.text;
    // The error is read only after a failed parse, so a text that was wrongly accepted is reported
    // by the check above and the loop goes on to the other cases.
    if (!parsed.ok()) {
      EXPECT_FALSE(parsed.error().empty()) << c.why;
    }
  }
  // White space around the value is fine.
  EXPECT_TRUE(parse_cache_json(" \n" + with_offline(minimal) + "\n\t ").ok());
}

// JSON has no spelling for NaN or infinity, so writing such an amount would give a text the parser
// can't take or a value of the wrong type.
TEST(VaultRecords, NonFiniteAmountsAreLeftOutSoTheTextStaysReadable) {
  LocalInventory i;
  i.brush_ink = {
      {"a", std::numeric_limits<double>::quiet_NaN()}, {"b", std::numeric_limits<double>::infinity()}, {"c", -1.5}};
  i.ink_consumed = {{"d", -std::numeric_limits<double>::infinity()}};
  const std::string text = write_cache_json(Cache{std::nullopt, i});
  // Of a, b and c only c is left, with no stray comma from the two dropped before it. Losing its
  // only entry leaves ink_consumed as an empty object, not as a missing member.
  EXPECT_NE(text.find(R"("brush_ink":{"c":-1.5},"ink_consumed":{})"), std::string::npos) << text;
  EXPECT_TRUE(parse_cache_json(text).ok());
}

TEST(VaultRecords, StateViewMembersInThePagesOrder) {
  closed_vault::VaultStateView view;
  view.fish = {{"f1", "coffee_carp", "golden", "common", "none", "gold_shimmer"}};
  view.typing_target = 300;
  view.tank_id = "mini";
  view.starter_available = true;
  view.brush_ink = {{"t1_pearl_aqua", 1.5}};
  view.manifest_hash = "ab";
  const base::Json json = closed_vault::vault_state_view_json(view);
  std::vector<std::string> keys;
  // The keys are gathered in the order the object yields them, so the comparison covers their
  // order as well as their names.
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, test_support::kVaultViewKeys);
  // The view spells its fish members species_id and variant_id, while the stored records use
  // speciesId and variantId; the two forms are not interchangeable.
  EXPECT_EQ(
      json["fish"][0].dump(),
      R"({"id":"f1","species_id":"coffee_carp","variant_id":"golden","rarity":"common","vfx":"none","variant_effect":"gold_shimmer"})");
  EXPECT_EQ(json["starter_step"].dump(), "0") << "u8 members are numbers, not characters";
  EXPECT_EQ(json["brush_ink"].dump(), R"({"t1_pearl_aqua":1.5})");
}

}  // namespace
