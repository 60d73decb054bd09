/*
 * Checks the fish catalog against a chain of SHA-256 digests and reads fish details from it. The
 * seal digest vouches for the digest table, and that table vouches for each metadata text.
 * check_catalog_seal turns the two texts into a SpeciesCatalog, which the lookups then take;
 * catalog_has_entry hashes the found text again, and parse_catalog_metadata goes through it for
 * both the species and the variant of a fish.
 */
#include "economy/closed_vault/sealed_catalog.hpp"

#include <array>

#include "base/sha256.hpp"
#include "base/strict_json.hpp"

namespace closed_vault {

namespace {

using Map = std::map<std::string, std::string>;

constexpr const char* kWhitelist = "Whitelist";
constexpr std::size_t kCatalogEntries = 43;
constexpr std::array<std::string_view, 3> kKinds = {"tank", "species", "variant"};

// Reads a flat JSON object; one value that is not a string fails the whole map, so no partial
// table is returned.
base::Result<Map> parse_string_map(std::string_view text) {
  std::string reason;
  auto json = base::parse_strict_json(text, &reason);
  if (!json) return base::Result<Map>::failure(reason);
  if (!json->is_object()) return base::Result<Map>::failure("expected an object of strings");
  Map out;
  for (const auto& [key, value] : json->items()) {
    if (!value.is_string()) return base::Result<Map>::failure("expected a string for \"" + key + "\"");
    out.emplace(key, value.get<std::string>());
  }
  return out;
}

// A metadata text as an object, with the named members as strings.
base::Result<base::Json> parse_metadata_object(const std::string& text) {
  std::string reason;
  auto json = base::parse_strict_json(text, &reason);
  if (!json) return base::Result<base::Json>::failure(reason);
  if (!json->is_object()) return base::Result<base::Json>::failure("expected a metadata object");
  return std::move(*json);
}

// Keeps a missing member and one of the wrong type apart in the error text; null counts as the
// wrong type.
base::Result<std::string> string_member(const base::Json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end()) return base::Result<std::string>::failure(std::string("missing field `") + name + "`");
  if (!it->is_string()) return base::Result<std::string>::failure(std::string("expected a string for `") + name + "`");
  return it->get<std::string>();
}

}  // namespace

// Neither a slash nor a dot passes, so an identifier can stand in a "kind/id" key or a file name
// without adding a separator.
bool is_valid_identifier(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

namespace {

base::Result<SpeciesCatalog> check_seal_of(const CatalogTexts& texts) {
  using Answer = base::Result<SpeciesCatalog>;
  // The raw table text is hashed before it is parsed, so even a change of whitespace breaks the
  // seal.
  if (base::sha256_hex(texts.digests) != catalog_seal_digest()) return Answer::failure(kWhitelist);
  auto digests = parse_string_map(texts.digests);
  if (!digests) return Answer::failure(digests.error());
  auto metadata = parse_string_map(texts.metadata);
  if (!metadata) return Answer::failure(metadata.error());
  // Equal sizes matter: the loop below only proves that each metadata key has a digest. With 43
  // keys on both sides, the two key sets are then the same, and no digest is left without its
  // text.
  if (digests->size() != kCatalogEntries || metadata->size() != kCatalogEntries) return Answer::failure(kWhitelist);
  for (const auto& [key, text] : metadata.value()) {
    auto it = digests->find(key);
    if (it == digests->end() || base::sha256_hex(text) != it->second) return Answer::failure(kWhitelist);
  }
  return SpeciesCatalog{std::move(digests.value()), std::move(metadata.value())};
}

// Compares addresses and lengths, not contents. An equal copy of the texts held elsewhere counts
// as foreign and takes the full check.
bool is_embedded(const CatalogTexts& texts) {
  const CatalogTexts embedded = embedded_catalog_texts();
  return texts.digests.data() == embedded.digests.data() && texts.digests.size() == embedded.digests.size() &&
         texts.metadata.data() == embedded.metadata.data() && texts.metadata.size() == embedded.metadata.size();
}

}  // namespace

base::Result<SpeciesCatalog> check_catalog_seal(const CatalogTexts& texts) {
  // The texts built into the program cannot change while it runs: their
  // seal is checked by the first operation, and its answer serves every
  // later one. Any other texts are checked each time.
  if (is_embedded(texts)) {
    // Initialised once, even when several threads arrive together. A failure is kept just as a
    // success is, and callers get a copy.
    static const base::Result<SpeciesCatalog> checked = check_seal_of(texts);
    return checked;
  }
  return check_seal_of(texts);
}

base::Result<std::string> catalog_has_entry(const SpeciesCatalog& catalog, std::string_view kind, std::string_view id) {
  using Answer = base::Result<std::string>;
  // Kind "tank" and id "a" look up "tank/a".
  const std::string key = std::string(kind) + "/" + std::string(id);
  auto text = catalog.metadata.find(key);
  if (text == catalog.metadata.end()) return Answer::failure(kWhitelist);
  bool known_kind = false;
  for (const auto k : kKinds) known_kind = known_kind || k == kind;
  // Being present in the map is not enough: the kind must be one of the three known ones and the
  // id well formed.
  if (!known_kind || !is_valid_identifier(id)) return Answer::failure(kWhitelist);
  auto digest = catalog.digests.find(key);
  // Hashing at each lookup also covers a SpeciesCatalog that was changed or built without the seal
  // check.
  if (digest == catalog.digests.end() || base::sha256_hex(text->second) != digest->second)
    return Answer::failure(kWhitelist);
  return text->second;
}

// Stops at the first failure, with the species handled before the variant. Rarity and vfx come
// from the species text, the effect from the variant text.
base::Result<FishView> parse_catalog_metadata(const SpeciesCatalog& catalog, const Fish& fish) {
  using Answer = base::Result<FishView>;
  auto species_text = catalog_has_entry(catalog, "species", fish.species_id);
  if (!species_text) return Answer::failure(species_text.error());
  auto species = parse_metadata_object(species_text.value());
  if (!species) return Answer::failure(species.error());
  auto rarity = string_member(species.value(), "rarity");
  if (!rarity) return Answer::failure(rarity.error());
  auto vfx = string_member(species.value(), "vfx");
  if (!vfx) return Answer::failure(vfx.error());
  // Optional and unused, but it must still be a string when present.
  if (auto tier = species->find("exclusiveTier"); tier != species->end() && !tier->is_null() && !tier->is_string())
    return Answer::failure("expected a string for `exclusiveTier`");

  auto variant_text = catalog_has_entry(catalog, "variant", fish.variant_id);
  if (!variant_text) return Answer::failure(variant_text.error());
  auto variant = parse_metadata_object(variant_text.value());
  if (!variant) return Answer::failure(variant.error());
  auto effect = string_member(variant.value(), "effect");
  if (!effect) return Answer::failure(effect.error());

  return FishView{fish.id,
                  fish.species_id,
                  fish.variant_id,
                  std::move(rarity.value()),
                  std::move(vfx.value()),
                  std::move(effect.value())};
}

}  // namespace closed_vault
