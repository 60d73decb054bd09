#pragma once
// The desktop shell: GTK 3 windows on X11, each holding a WebKitGTK web
// view. All views share one web context, so they share page storage and a
// storage write in one window fires the storage event in the others.
//
// Pages load from the app's own scheme under one fixed host,
// "marevo://app/<page>", so every page and everything it loads has the one
// origin "marevo://app". Only pages under that origin can call commands, and
// a view never navigates anywhere else.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.hpp"

namespace shell {

// The origin every page is served from, with the trailing slash.
inline constexpr std::string_view kGtkAppUrlPrefix = "marevo://app/";

// Fails when no X11 display can be opened.
base::Result<std::unique_ptr<App>> make_gtk_app(Context context, std::shared_ptr<ManagedStates> states,
                                                CommandHandler handler, std::vector<std::string> args);

}  // namespace shell
