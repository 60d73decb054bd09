/*
 * Answers the pages' commands over the sync folder: a handler checks the calling window before it
 * touches the folder, hands the work to the wallet, draw or raid functions and turns the outcome
 * into JSON. Queries answer a missing folder with an ordinary value (false, the empty wallet,
 * null), while the commands that change something fail with an error. Argument readers are kept
 * apart from the handlers and joined to them at registration.
 */
#include "catlink/catlink_commands.hpp"

#include <optional>
#include <string>

#include "catlink/ink_draw.hpp"
#include "catlink/raid_records.hpp"
#include "catlink/sync_folder.hpp"
#include "catlink/wallet.hpp"
#include "commands/args.hpp"
#include "commands/caller_checks.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "platform/clock.hpp"

namespace catlink {
namespace {

using JsonResult = base::Result<base::Json>;

JsonResult get_cat_connection(commands::CommandCall& call) {
  if (auto caller = commands::require_studio(call.window); !caller) return JsonResult::failure(caller.error());
  const auto folder = sync_dir_unchecked();
  return base::Json(folder ? cat_app_live(*folder, platform::unix_time_ms()) : false);
}

// An unreadable wallet shows as the empty one; it is never replaced here.
JsonResult wallet_get_state(commands::CommandCall& call) {
  if (auto caller = commands::require_studio_or_main(call.window); !caller) return JsonResult::failure(caller.error());
  WalletRecord record;
  if (const auto folder = sync_dir()) {
    LoadedWallet loaded = load_wallet(*folder);
    // Any other load result, like a missing folder, leaves the default record in place, so the
    // command still succeeds.
    if (loaded.file == WalletFile::record) record = std::move(loaded.record);
  }
  return wallet_view_json(wallet_view(record));
}

// `pool` is dereferenced without a check, so this must run only after the argument has been read
// successfully.
JsonResult wallet_fish_ink_draw(commands::CommandCall& call, const std::optional<std::string>& pool) {
  if (auto caller = commands::require_studio(call.window); !caller) return JsonResult::failure(caller.error());
  const auto folder = sync_dir();
  if (!folder) return JsonResult::failure(kWalletUnavailable);
  const InkRoll roll = next_ink_roll();
  auto drawn =
      fish_ink_draw(call.app.state<closed_vault::ClosedVault>(), *folder, *pool, roll, platform::unix_time_ms());
  // Returning here keeps the event from announcing a draw that failed. Once the draw has
  // succeeded, a failed emit is ignored and the page still gets its result.
  if (!drawn) return JsonResult::failure(drawn.error());
  (void)call.app.emit("vault-progress-changed", base::Json(nullptr), shell::EmitTarget::all());
  return fish_ink_draw_json(drawn.value());
}

// A null answer is how the pages learn that the cat is not available.
JsonResult raid_cat_profile(commands::CommandCall& call) {
  if (auto caller = commands::require_studio_or_main(call.window); !caller) return JsonResult::failure(caller.error());
  const auto folder = sync_dir();
  if (!folder) return base::Json(nullptr);
  const auto profile = live_cat_profile(*folder, platform::unix_time_ms());
  return profile ? cat_profile_json(*profile) : base::Json(nullptr);
}

// The shared end of both raid commands, so the window check and the folder check live here once. A
// missing folder is an error, unlike in raid_cat_profile, because the record could not be written.
JsonResult write_cat_away_for(commands::CommandCall& call, const CatAwayCommand& command) {
  if (auto caller = commands::require_studio_or_main(call.window); !caller) return JsonResult::failure(caller.error());
  const auto folder = sync_dir();
  if (!folder) return JsonResult::failure(kAppdataMissing);
  return commands::reply_null(write_cat_away(*folder / kCatAwayFile, command));
}

// The fields are optional because the readers return optionals; raid_set_cat_away dereferences all
// four, so each must hold a value by then.
struct RaidArgs {
  std::optional<std::string> raid_id;
  std::optional<std::string> target_name;
  std::optional<std::uint64_t> started_at;
  std::optional<std::uint64_t> ends_at;
};

RaidArgs read_raid_args(commands::ArgReader& a) {
  RaidArgs args;
  args.raid_id = a.record<std::string>("raidId", read_raid_id);
  args.target_name = a.record<std::string>("targetName", read_raid_name);
  args.started_at = a.uint64("startedAt");
  args.ends_at = a.uint64("endsAt");
  return args;
}

JsonResult raid_set_cat_away(commands::CommandCall& call, RaidArgs args) {
  // Equal times pass: a start of 1000 with an end of 1000 is accepted, an end of 999 is refused
  // with an error that names endsAt.
  if (*args.ends_at < *args.started_at)
    return JsonResult::failure(
        commands::invalid_argument_error(call.args.command(), "endsAt", "the raid would end before it starts"));
  return write_cat_away_for(
      call, cat_away_on_raid(std::move(*args.raid_id), std::move(*args.target_name), *args.started_at, *args.ends_at));
}

// The time of return comes from this process's clock, whereas the start and end of a raid come
// from the page. An absent report is passed on as an empty optional.
JsonResult raid_clear_cat_away(commands::CommandCall& call, std::optional<std::string> report) {
  return write_cat_away_for(call, cat_back_home(platform::unix_time_ms(), std::move(report)));
}

}  // namespace

void register_catlink_commands(commands::CommandRegistry& registry) {
  registry.add("get_cat_connection", get_cat_connection);
  registry.add("wallet_get_state", wallet_get_state);
  registry.add("wallet_fish_ink_draw",
               commands::read_then_run([](commands::ArgReader& a) { return a.string("pool"); }, wallet_fish_ink_draw));
  registry.add("raid_cat_profile", raid_cat_profile);
  registry.add("raid_set_cat_away", commands::read_then_run(read_raid_args, raid_set_cat_away));
  registry.add("raid_clear_cat_away",
               commands::read_then_run(
                   [](commands::ArgReader& a) { return a.optional_record<std::string>("report", read_raid_report); },
                   raid_clear_cat_away));
}

}  // namespace catlink
