/*
 * Brings a loaded inventory to catalog ids, so that several names of one ink end up as one entry.
 * The new collections are built aside and replace the old ones only after every entry has been
 * read.
 */
#include "economy/closed_vault/inventory.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace closed_vault {
namespace {

// Zero of either sign, or a finite positive amount.
bool is_usable_amount(double amount) { return amount == 0 || (std::isfinite(amount) && amount > 0); }

}  // namespace

void normalize_inventory(LocalInventory& inventory, const InkIdLookup& ink_id) {
  // A claimed starter forces step 2; otherwise the step is capped, so 7 becomes 2 and 1 stays 1.
  inventory.starter_step = inventory.starter_claimed ? 2 : std::min<std::uint8_t>(inventory.starter_step, 2);

  std::set<std::string> owned;
  for (const std::string& name : inventory.unlocked_inks)
    if (const std::string* id = ink_id(name)) owned.insert(*id);

  // Holding an ink, even an empty bottle of it, means owning it.
  std::map<std::string, double> bag;
  for (const auto& [name, amount] : inventory.brush_ink) {
    const std::string* id = ink_id(name);
    if (!id || !is_usable_amount(amount)) continue;
    owned.insert(*id);
    // Two names of one ink add up: 1.5 and 2 give 3.5. A zero amount leaves ownership but no bag
    // entry.
    if (amount > 0) bag[*id] += amount;
  }

  std::map<std::string, double> consumed;
  for (const auto& [name, amount] : inventory.ink_consumed) {
    const std::string* id = ink_id(name);
    if (!id || !is_usable_amount(amount)) continue;
    // Unlike the bag, consumption keeps zero entries and does not make an ink owned.
    consumed[*id] += amount;
  }

  inventory.unlocked_inks.assign(owned.begin(), owned.end());
  inventory.brush_ink = std::move(bag);
  inventory.ink_consumed = std::move(consumed);
}

LocalInventory default_local_inventory(const Cache& cache) { return cache.offline ? *cache.offline : LocalInventory{}; }

}  // namespace closed_vault
