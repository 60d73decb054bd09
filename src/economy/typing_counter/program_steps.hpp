#pragma once
// The writer's steps in the running program: the cat application's record
// and wallet in the sync folder, the vault, and the pages.
#include <cstdint>

#include "base/result.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/typing_counter/key_writer.hpp"
#include "shell/app.hpp"

namespace typing_counter {

// Credits `keys` typing keys for `day` under the vault lock; true when the
// vault was saved. A vault bound to an account is left alone (false).
base::Result<bool> credit_typing_to_vault(closed_vault::ClosedVault& vault, std::uint64_t keys, std::uint64_t day);

// Where the cloud's typing report will start after each good cycle; there is
// no cloud client yet, so nothing is sent.
void start_typing_report(shell::App& app);

WriterSteps program_writer_steps(shell::App& app);

}  // namespace typing_counter
