#pragma once
// The small species catalog the host carries (catalog fish, colour variants,
// tank kinds), its seal, and the lookups every vault operation goes through.
#include <map>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "economy/closed_vault/vault_records.hpp"

namespace closed_vault {

// The two embedded JSON texts: key -> SHA-256 hex of its metadata text, and
// key -> metadata text.
struct CatalogTexts {
  std::string_view digests;
  std::string_view metadata;
};

// The texts this program was built with.
CatalogTexts embedded_catalog_texts();

// 64 lower-case hex digits: SHA-256 of the embedded digest table. Shown to the
// pages as `manifest_hash`.
std::string_view catalog_seal_digest();

struct SpeciesCatalog {
  std::map<std::string, std::string> digests;   // by key, byte order
  std::map<std::string, std::string> metadata;  // by key, byte order
};

// 1..64 characters of a-z, 0-9, "_" and "-".
bool is_valid_identifier(std::string_view id);

// "Whitelist" (or the JSON reader's message) unless the texts are exactly the
// sealed ones.
base::Result<SpeciesCatalog> check_catalog_seal(const CatalogTexts& texts);

// The metadata text of kind/id, or "Whitelist".
base::Result<std::string> catalog_has_entry(const SpeciesCatalog& catalog, std::string_view kind, std::string_view id);

// The page row of a vault fish, or "Whitelist" / the JSON reader's message.
base::Result<FishView> parse_catalog_metadata(const SpeciesCatalog& catalog, const Fish& fish);

}  // namespace closed_vault
