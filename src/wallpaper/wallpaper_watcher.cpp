#include "wallpaper/wallpaper_watcher.hpp"

#include <utility>

#include "platform/clock.hpp"
#include "platform/monitors.hpp"
#include "platform/wallpaper_settings.hpp"
#include "wallpaper/client_area.hpp"
#include "wallpaper/physical_pixels.hpp"
#include "wallpaper/wallpaper_geometry.hpp"
#include "wallpaper/watcher_pass.hpp"
#include "wallpaper/watcher_tasks.hpp"

namespace wallpaper {
namespace {

constexpr const char* kThreadName = "marevo-wallpaper-poll";

// Hands a pass's results on without waiting for the UI thread: both the
// events and the tasks are only queued there. The UI thread may be joining
// this thread at that moment (holding the session's lock).
void hand_on(shell::App& app, const std::shared_ptr<platform::StopFlag>& stop, WatcherOutput out) {
  for (WatcherEvent& event : out.events) (void)app.emit(event.name, event.payload, shell::EmitTarget::window("main"));
  for (WatcherTask& task : out.tasks)
    (void)app.post([&app, stop, task = std::move(task)] { run_watcher_task(app, *stop, task); });
}

}  // namespace

std::optional<ScreenRect> physical_client_rect(platform::DesktopLayer& layer, WindowHandle window) {
  PhysicalPixelScope scope(layer);
  if (!scope.entered()) return std::nullopt;
  auto rect = client_rect_on_screen(layer, window);
  if (!rect || rect->width() < 1 || rect->height() < 1) return std::nullopt;
  return rect.value();
}

base::Result<platform::StoppableThread> start_wallpaper_watcher(shell::App& app, WatcherInput input) {
  auto& layer = app.state<platform::DesktopLayer>();
  // The monitors are read on the UI thread only (GDK on Linux): the work
  // area is taken once, here, for the whole session.
  base::Result<ScreenRect> work = input.is_mini
                                      ? base::Result<ScreenRect>::failure("not read for the mini tank")
                                      : wallpaper_geometry::primary_work_area(app.state<platform::Monitors>());
  PrimaryWorkRead primary_work = [work = std::move(work)] { return work; };
  // Started once, so the body may move its input out.
  return platform::start_stoppable_thread(
      kThreadName, [&app, &layer, primary_work = std::move(primary_work),
                    input = std::move(input)](const std::shared_ptr<platform::StopFlag>& stop) mutable {
        // The watch is this thread's own connection, opened where it is read.
        std::unique_ptr<platform::RootBackgroundWatch> background;
        if (input.is_mini) background = app.state<platform::WallpaperSettings>().watch_root_background();
        WatcherState state(layer, std::move(primary_work), std::move(input), std::move(background));
        while (!stop->is_set()) {
          hand_on(app, stop, state.pass({platform::monotonic_now(), platform::unix_time_ms()}));
          stop->wait_for(kWatcherPeriod);
        }
      });
}

}  // namespace wallpaper
