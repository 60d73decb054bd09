/*
 * Carries a report from the page's command to the file: the handler drops reports from windows
 * other than "main", gets the tank window's handle and has the record written. Once the argument
 * is read, every path answers null, so the page cannot tell a skipped or failed write from a
 * successful one.
 */
#include "catlink/fish_glass_report.hpp"

#include <utility>

#include "catlink/sync_folder.hpp"

namespace catlink {

void publish_fish_glass_report(const GlassReportCalls& calls, platform::WindowHandle tank_window, const Report& report,
                               const GlassSource& source) {
  const auto folder = sync_dir_unchecked();
  if (!folder) return;
  calls.at_tank_place(tank_window, [&](const TankPlace& place) {
    // Taken inside the place's lock and held through the write, so the tank's place and the peck
    // sequence both stay current until the record is stored.
    auto cache = calls.cat_glass->lock();
    const std::uint64_t seq = next_peck_sequence(*cache, report.peck_seq, [&] { return read_fish_glass(*folder); });
    Glass glass = report_glass(report, place.client, place.attached_glass, seq);
    // Stamped after both locks are held, so waiting for them does not age the record.
    glass.ts = source.now_ms();
    glass.pid = source.pid;
    (void)write_fish_glass(*folder, glass, source.write);
  });
}

void register_fish_glass_commands(commands::CommandRegistry& registry,
                                  std::function<GlassReportCalls(shell::App&)> calls_of) {
  registry.add("publish_fish_glass",
               commands::read_then_run(
                   [](commands::ArgReader& a) { return a.record<Report>("report", read_report); },
                   [calls_of = std::move(calls_of)](commands::CommandCall& call, const std::optional<Report>& report) {
                     if (call.window != "main") return base::Result<base::Json>(nullptr);
                     if (!sync_dir_unchecked()) return base::Result<base::Json>(nullptr);
                     const GlassReportCalls calls = calls_of(call.app);
                     auto handle = calls.tank_window();
                     if (handle) publish_fish_glass_report(calls, handle.value(), *report, system_glass_source());
                     return base::Result<base::Json>(nullptr);
                   }));
}

}  // namespace catlink
