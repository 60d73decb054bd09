/*
 * The former DPI context is kept both as proof that the switch worked and as the value the
 * destructor puts back.
 */
#include "wallpaper/physical_pixels.hpp"

#include "platform/monitors.hpp"

namespace wallpaper {

std::string os_failure(const std::string& message, const platform::OsError& error) {
  return message + ": " + platform::os_error_text(error.text, error.code);
}

PhysicalPixelScope::PhysicalPixelScope(platform::DesktopLayer& layer) : layer_(layer) {
  auto previous = layer_.set_thread_dpi_context(platform::DpiContext::PerMonitorV2);
  if (previous)
    previous_ = previous.value();
  else
    error_ = os_failure(kPhysicalPixelsFailed, previous.error());
}

PhysicalPixelScope::~PhysicalPixelScope() {
  // After a failed switch there is nothing to put back. Scopes can nest, since each restores the
  // context it found.
  if (previous_) (void)layer_.set_thread_dpi_context(*previous_);
}

base::Status PhysicalPixelScope::status() const {
  return entered() ? base::Status::success() : base::Status::failure(error_);
}

}  // namespace wallpaper
