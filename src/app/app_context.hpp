#pragma once
// The application configuration: identity, the tank window, the page
// policy, the command permissions, the embedded assets and the default
// window icon, the settings the pages see. Assembled once at start-up from
// what the build compiled in and the run's settings.
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.hpp"
#include "base/result.hpp"
#include "shell/context.hpp"

namespace app {

// Names the application-data folders; never change it, or users lose
// their data.
inline constexpr std::string_view kAppIdentifier = "app.marevo.aquarium";

// Fails only when the embedded icon cannot be decoded (a build fault).
base::Result<shell::Context> generate_app_context(const Settings& settings);
// The same with the run's settings.
base::Result<shell::Context> generate_app_context();

// A Brotli-compressed PNG as RGBA pixels (rows top to bottom, no padding).
base::Result<shell::Icon> decode_icon(const shell::Asset& png);

// "allow-…" and "deny-…" for every routed command, in table order.
std::vector<std::string> permission_names();

}  // namespace app
