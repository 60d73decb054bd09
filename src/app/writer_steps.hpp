#pragma once
// The key-count writer's steps in the running program: the cat application's
// record and wallet in the sync folder, the vault, and the pages.
#include <cstdint>

#include "economy/closed_vault/closed_vault.hpp"
#include "economy/typing_counter/key_writer.hpp"
#include "shell/app.hpp"

namespace app {

// After each good cycle: the cloud's typing report, when the program has a
// cloud client and something to report.
void start_typing_report(shell::App& app);

// The cat application's part, through the sync folder (none: it does not
// run, and nothing is paid).
bool cat_app_live_now(std::uint64_t now_ms);

// The wallet's and the vault's steps: copper into the wallet in the sync
// folder, then keys into `vault`, the two noted as one pair so that a stop
// between them is settled at the next start.
void pay_wallet_then_vault(typing_counter::WriterSteps& steps, closed_vault::ClosedVault& vault);

typing_counter::WriterSteps program_writer_steps(shell::App& app);

}  // namespace app
