// The species catalog's seal and lookups.
#include "economy/closed_vault/sealed_catalog.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/sha256.hpp"
#include "support/source_tree.hpp"

namespace {

using closed_vault::CatalogTexts;
using closed_vault::SpeciesCatalog;

SpeciesCatalog sealed_catalog() {
  auto catalog = closed_vault::check_catalog_seal(closed_vault::embedded_catalog_texts());
  EXPECT_TRUE(catalog.ok()) << catalog.error();
  return catalog.ok() ? catalog.value() : SpeciesCatalog{};
}

TEST(SpeciesCatalog, EmbeddedTextsMatchTheirSeal) {
  const CatalogTexts texts = closed_vault::embedded_catalog_texts();
  EXPECT_EQ(texts.digests.size(), 4114u);
  EXPECT_EQ(texts.metadata.size(), 5562u);
  // The seal is the SHA-256 of the digest table's text alone. The metadata is covered through that
  // table, which holds one SHA-256 for each metadata text, so a change in either file breaks the
  // chain.
  EXPECT_EQ(base::sha256_hex(texts.digests), closed_vault::catalog_seal_digest());
  // Shared with the server as every snapshot's manifestHash: it changes
  // only with the catalog.
  EXPECT_EQ(closed_vault::catalog_seal_digest(), "f93147374252f9a1cda97b52a8293640f5129f5af8a4016749f01e7a47a55bf9");

  // The embedded texts are the checked-in files, byte for byte.
  const auto folder = test_support::source_path("src/economy/closed_vault/sealed-catalog");
  for (const auto& [name, text] : {std::pair{"digests.json", texts.digests}, {"metadata.json", texts.metadata}}) {
    // Binary mode, so no line-end translation can hide a difference in the bytes.
    std::ifstream in(folder / name, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, text) << name;
  }

  const SpeciesCatalog catalog = sealed_catalog();
  EXPECT_EQ(catalog.digests.size(), 43u);
  ASSERT_EQ(catalog.metadata.size(), 43u);
  int species = 0, variants = 0, tanks = 0;
  for (const auto& [key, text] : catalog.metadata) {
    // rfind with position 0 looks for the prefix at the start only, and the bool adds 0 or 1. The
    // expected counts of 36, 4 and 3 add up to the 43 entries, so no other kind is present.
    species += key.rfind("species/", 0) == 0;
    variants += key.rfind("variant/", 0) == 0;
    tanks += key.rfind("tank/", 0) == 0;
  }
  EXPECT_EQ(species, 36);
  EXPECT_EQ(variants, 4);
  EXPECT_EQ(tanks, 3);
  // Entries are kept as their exact JSON text, because the digest is taken over those characters;
  // member order and spacing count.
  EXPECT_EQ(catalog.metadata.at("species/overtime_fish"),
            R"({"rarity":"common","base":"#627488","accent":"#ab8d97","silhouette":"stripe","vfx":"none"})");
  EXPECT_EQ(
      catalog.metadata.at("species/fortune_koi"),
      R"({"rarity":"legendary","base":"#fff4ee","accent":"#a6392a","silhouette":"spots","vfx":"prism_trail","exclusiveTier":"wallpaper_giant"})");
  EXPECT_EQ(catalog.metadata.at("tank/wallpaper_giant"), R"({"slots":50,"theme":"panorama"})");
  EXPECT_EQ(catalog.metadata.at("variant/prism"), R"({"effect":"prismatic_trail"})");
}

TEST(SpeciesCatalog, AnyChangedCharacterBreaksTheSeal) {
  const CatalogTexts texts = closed_vault::embedded_catalog_texts();
  const SpeciesCatalog catalog = sealed_catalog();
  // One letter inside each metadata text.
  for (const auto& [key, text] : catalog.metadata) {
    std::string metadata(texts.metadata);
    // Each metadata value is JSON text inside a JSON string, so its quotes are escaped in the
    // file. The searched tail ends just after the first inner quote, and the next character is the
    // first letter of a member name, such as the r of rarity.
    const std::string escaped_tail = key + "\": \"{\\\"";
    const auto at = metadata.find(escaped_tail);
    ASSERT_NE(at, std::string::npos) << key;
    char& c = metadata[at + escaped_tail.size()];
    // Picks a letter that differs from the present one. The table still parses, so the refusal
    // must come from the digest.
    c = c == 'x' ? 'y' : 'x';
    auto sealed = closed_vault::check_catalog_seal({texts.digests, metadata});
    ASSERT_FALSE(sealed.ok()) << key;
    EXPECT_EQ(sealed.error(), "Whitelist") << key;
  }
  // Any character of the digest table, white space included.
  for (std::size_t i = 0; i < texts.digests.size(); i += 37) {
    std::string digests(texts.digests);
    // Steps of 37 through 4114 characters try 112 places. Turning a space between tokens into a
    // tab keeps the JSON meaning the same, so a seal made over parsed values would miss it.
    digests[i] = digests[i] == ' ' ? '\t' : ' ';
    auto sealed = closed_vault::check_catalog_seal({digests, texts.metadata});
    ASSERT_FALSE(sealed.ok()) << i;
    EXPECT_EQ(sealed.error(), "Whitelist") << i;
  }
  // A metadata table that is no JSON gives the reader's message.
  auto broken = closed_vault::check_catalog_seal({texts.digests, "{"});
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error(), "Whitelist");
  EXPECT_FALSE(broken.error().empty());
}

TEST(SpeciesCatalog, EntryLookupRules) {
  const SpeciesCatalog catalog = sealed_catalog();
  struct Case {
    const char* kind;
    const char* id;
    bool found;
  };
  // Ids are case-sensitive and belong to their kind: golden is a variant, so asking for it as a
  // species fails, and fish is no kind at all.
  const Case cases[] = {
      {"species", "overtime_fish", true},
      {"species", "Overtime_fish", false},
      {"variant", "golden", true},
      {"tank", "mini", true},
      {"tank", "huge", false},
      {"species", "golden", false},
      {"fish", "overtime_fish", false},
      {"species", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    auto entry = closed_vault::catalog_has_entry(catalog, c.kind, c.id);
    EXPECT_EQ(entry.ok(), c.found) << c.kind << "/" << c.id;
    if (!entry.ok()) {
      EXPECT_EQ(entry.error(), "Whitelist");
    }
  }
  EXPECT_EQ(closed_vault::catalog_has_entry(catalog, "tank", "pro").value(), R"({"slots":25,"theme":"planted"})");

  // Present in the table but of an unknown kind, of a bad id, or with a
  // digest that does not match: still refused.
  auto add = [](SpeciesCatalog& c, const std::string& key, const std::string& text, bool good_digest) {
    c.metadata[key] = text;
    // The wrong digest still has the usual length of 64 hex characters, so it is refused for its
    // value and not its form.
    c.digests[key] = good_digest ? base::sha256_hex(text) : std::string(64, '0');
  };
  SpeciesCatalog odd = catalog;
  add(odd, "fish/x", "{}", true);
  add(odd, "species/Bad", R"({"rarity":"common","vfx":"none"})", true);
  add(odd, "species/unsealed", R"({"rarity":"common","vfx":"none"})", false);
  // Written to the metadata alone, so the lookup finds a text with no digest to hold it against.
  odd.metadata["variant/undigested"] = R"({"effect":"none"})";
  for (auto [kind, id] :
       {std::pair{"fish", "x"}, {"species", "Bad"}, {"species", "unsealed"}, {"variant", "undigested"}})
    EXPECT_EQ(closed_vault::catalog_has_entry(odd, kind, id).error(), "Whitelist") << kind << "/" << id;
}

TEST(SpeciesCatalog, FishRowsFromSpeciesAndVariant) {
  const SpeciesCatalog catalog = sealed_catalog();
  auto row = closed_vault::parse_catalog_metadata(catalog, {"f1", "fortune_koi", "golden"});
  ASSERT_TRUE(row.ok()) << row.error();
  EXPECT_EQ(row->id, "f1");
  EXPECT_EQ(row->species_id, "fortune_koi");
  EXPECT_EQ(row->variant_id, "golden");
  // Rarity and vfx come from the species entry, the effect from the variant entry.
  EXPECT_EQ(row->rarity, "legendary");
  EXPECT_EQ(row->vfx, "prism_trail");
  EXPECT_EQ(row->variant_effect, "gold_shimmer");

  EXPECT_EQ(closed_vault::parse_catalog_metadata(catalog, {"f1", "Overtime_fish", "normal"}).error(), "Whitelist");
  EXPECT_EQ(closed_vault::parse_catalog_metadata(catalog, {"f1", "overtime_fish", "rainbow"}).error(), "Whitelist");

  // A sealed text that lacks a required member fails with the reader's
  // reason, not "Whitelist".
  SpeciesCatalog odd = catalog;
  for (const auto& [key, text] : {std::pair<std::string, std::string>{"species/no_rarity", R"({"vfx":"none"})"},
                                  {"variant/no_effect", R"({"shade":"x"})"}}) {
    odd.metadata[key] = text;
    // The digest is right, so the lookup passes and the failure comes from reading the members.
    odd.digests[key] = base::sha256_hex(text);
  }
  // The other half of each fish, normal here and coffee_carp below, is a real entry, so just the
  // added one can fail.
  auto no_rarity = closed_vault::parse_catalog_metadata(odd, {"f", "no_rarity", "normal"});
  ASSERT_FALSE(no_rarity.ok());
  EXPECT_NE(no_rarity.error(), "Whitelist");
  auto no_effect = closed_vault::parse_catalog_metadata(odd, {"f", "coffee_carp", "no_effect"});
  ASSERT_FALSE(no_effect.ok());
  EXPECT_NE(no_effect.error(), "Whitelist");
}

TEST(SpeciesCatalog, IdentifierRules) {
  // An id has 1 to 64 characters out of lower-case letters, digits, hyphen and underscore: 64 of z
  // pass, 65 of a do not. A slash is refused too, which matters as the catalog joins kind and id
  // with one.
  const std::pair<std::string, bool> cases[] = {
      {"a", true},
      {std::string(64, 'z'), true},
      {"t-1_x9", true},
      {"", false},
      {std::string(65, 'a'), false},
      {"A", false},
      {"a b", false},
      {"a/b", false},
      {"a.b", false},
      {"é", false},
  };
  for (const auto& [id, valid] : cases) EXPECT_EQ(closed_vault::is_valid_identifier(id), valid) << id;
}

}  // namespace
