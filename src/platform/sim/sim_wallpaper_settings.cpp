/*
 * Serves the wallpaper settings from a config in memory, with one mutex over the config and the
 * failure script. Getters that stand for a scriptable call ask for a failure first and then copy
 * out the value. News of a changed root background takes another path: the setter stores the
 * picture and raises a shared atomic counter, which each watch compares with the number it last
 * saw.
 */
#include "platform/sim/sim_wallpaper_settings.hpp"

#include <utility>

namespace platform::sim {
namespace {

// The registry reader takes at most this many characters of a value.
constexpr std::size_t kDesktopValueChars = 32;

// Shares ownership of the counter, so a watch can outlive the settings object that made it. The
// last number seen is a plain int, so one watch must not be polled from two threads at once.
class SimRootBackgroundWatch final : public RootBackgroundWatch {
 public:
  // Starts from the present count, so pictures published before the watch was made are not
  // reported.
  explicit SimRootBackgroundWatch(std::shared_ptr<std::atomic<int>> publications)
      : publications_(std::move(publications)), seen_(publications_->load()) {}
  bool changed() override {
    // Loaded once, so that a publication arriving during this call is left for the next one.
    // Several changes between two polls give one answer: from 3 to 5 is true once, then false.
    const int now = publications_->load();
    const bool answer = now != seen_;
    seen_ = now;
    return answer;
  }

 private:
  std::shared_ptr<std::atomic<int>> publications_;
  int seen_;
};

}  // namespace

SimWallpaperSettings::SimWallpaperSettings(SimWallpaperConfig config) : config_(std::move(config)) {}

std::optional<std::string> SimWallpaperSettings::desktop_value(const std::string& name) {
  std::lock_guard<std::mutex> g(mutex_);
  if (failures_.take("RegQueryValueExW")) return std::nullopt;
  auto it = config_.desktop_values.find(name);
  // A value that is too long counts as missing and is not cut short: 32 bytes are returned, 33
  // give none.
  if (it == config_.desktop_values.end() || it->second.size() > kDesktopValueChars) return std::nullopt;
  return it->second;
}

OsResult<std::string> SimWallpaperSettings::wallpaper_file() {
  std::lock_guard<std::mutex> g(mutex_);
  if (auto failure = failures_.take("SystemParametersInfoW")) return OsError{failure->code, failure->text};
  return config_.wallpaper_file;
}

std::uint32_t SimWallpaperSettings::background_colour() {
  std::lock_guard<std::mutex> g(mutex_);
  return config_.background_colour;
}

OsResult<ScreenRect> SimWallpaperSettings::virtual_screen() {
  std::lock_guard<std::mutex> g(mutex_);
  if (auto failure = failures_.take("GetSystemMetrics")) return OsError{failure->code, failure->text};
  return config_.virtual_screen;
}

OsResult<std::vector<ScreenRect>> SimWallpaperSettings::monitor_rects() {
  std::lock_guard<std::mutex> g(mutex_);
  if (auto failure = failures_.take("EnumDisplayMonitors")) return OsError{failure->code, failure->text};
  return config_.monitors;
}

OsResult<std::string> SimWallpaperSettings::root_background_png() {
  std::lock_guard<std::mutex> g(mutex_);
  if (auto failure = failures_.take("XGetImage")) return OsError{failure->code, failure->text};
  // No picture is an error, while a published empty string is returned as a value.
  if (!config_.root_background_png) return OsError{2, "no root background is published"};
  return *config_.root_background_png;
}

std::unique_ptr<RootBackgroundWatch> SimWallpaperSettings::watch_root_background() {
  // Needs no lock: the pointer is not reassigned after construction, and the counter is atomic.
  return std::make_unique<SimRootBackgroundWatch>(publications_);
}

void SimWallpaperSettings::set_root_background(std::optional<std::string> png) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    config_.root_background_png = std::move(png);
  }
  // Raised only after the picture is stored. The other way round, a reader could see the change,
  // fetch the old picture and get no further notice. Publishing the same picture again, or taking
  // it away, counts as a change too.
  publications_->fetch_add(1);
}

void SimWallpaperSettings::set_desktop_value(const std::string& name, std::optional<std::string> value) {
  std::lock_guard<std::mutex> g(mutex_);
  if (value)
    config_.desktop_values[name] = std::move(*value);
  else
    config_.desktop_values.erase(name);
}

void SimWallpaperSettings::set_wallpaper_file(std::string path) {
  std::lock_guard<std::mutex> g(mutex_);
  config_.wallpaper_file = std::move(path);
}

void SimWallpaperSettings::set_background_colour(std::uint32_t colour) {
  std::lock_guard<std::mutex> g(mutex_);
  config_.background_colour = colour;
}

void SimWallpaperSettings::set_screens(ScreenRect virtual_screen, std::vector<ScreenRect> monitors) {
  std::lock_guard<std::mutex> g(mutex_);
  // Both are stored as given. The virtual screen is not worked out from the monitors, so the
  // caller must pass a matching pair.
  config_.virtual_screen = virtual_screen;
  config_.monitors = std::move(monitors);
}

void SimWallpaperSettings::fail(const std::string& call, int code, std::string text, int times) {
  std::lock_guard<std::mutex> g(mutex_);
  failures_.fail(call, code, std::move(text), times);
}

int SimWallpaperSettings::calls(const std::string& call) const {
  std::lock_guard<std::mutex> g(mutex_);
  return failures_.calls(call);
}

}  // namespace platform::sim
