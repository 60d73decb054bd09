#include "wallpaper/wallpaper_reattach.hpp"

#include <utility>

namespace wallpaper {

void wallpaper_reattach_retry(shell::App& app, const ReattachSleep& sleep, const ReattachTry& try_once) {
  for (std::chrono::milliseconds delay : kReattachDelays) {
    if (!sleep(delay)) return;
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Refused only while the loop ends; then there is nothing to attach.
    (void)app.post([try_once, done] { try_once(done); });
    if (!sleep(kReattachGrace)) return;
    if (done->load()) return;
  }
}

void start_reattach_thread(shell::App& app, base::Guarded<platform::StoppableThread>& slot, ReattachTry try_once) {
  auto thread = platform::start_stoppable_thread(
      kReattachThreadName, [&app, try_once = std::move(try_once)](const std::shared_ptr<platform::StopFlag>& stop) {
        wallpaper_reattach_retry(
            app, [&stop](std::chrono::milliseconds d) { return !stop->wait_for(d); }, try_once);
      });
  // No thread, no re-attach: the tank simply starts as a window.
  if (!thread) return;
  *slot.lock() = std::move(thread.value());
}

void stop_reattach_thread(base::Guarded<platform::StoppableThread>& slot, std::chrono::milliseconds bound) {
  (void)platform::join_at_exit(*slot.lock(), "wallpaper re-attach thread", bound);
}

}  // namespace wallpaper
