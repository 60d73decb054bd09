#pragma once
// The vault commands of both pages: the state view, the sealed catalog packs,
// the brush actions and the daily brush pack.
#include "base/result.hpp"
#include "commands/dispatcher.hpp"
#include "economy/closed_vault/closed_vault.hpp"

namespace brush_vault {

void register_vault_commands(commands::CommandRegistry& registry);

// At start-up: loads and verifies the vault and, on a first start, saves it
// with the starter packs marked as granted. It gives no packs: the two
// starter packs are available until opened. Does nothing for a vault bound
// to an account.
base::Status grant_starter(closed_vault::ClosedVault& vault);

}  // namespace brush_vault
