#pragma once
// The wallpaper painted behind the attached mini tank: the page's question
// for the current backdrop. Whether the backing is on is the desktop's
// tank record; it comes in as BackingFacts.
#include <string_view>

#include "base/json.hpp"
#include "shell/app.hpp"
#include "wallpaper/wallpaper_session.hpp"

namespace wallpaper {

// What the question reads of the tank record, taken in one look.
struct BackingFacts {
  bool mini = false;
  bool attached = false;
  bool backing = false;
};

// The backdrop for the tank window ("main") while the mini tank is attached
// with the backing on and `session` is open; null otherwise or when it
// cannot be read. Reads windows and files: run it off the UI thread.
base::Json mini_wallpaper_backing(shell::App& app, SessionSlot& session, const BackingFacts& tank,
                                  std::string_view window);

}  // namespace wallpaper
