#pragma once
// The relay of short signals between the tank window and the studio. The
// pages keep their shared data in page storage; after a write, the writer
// names what changed and the other window re-reads it. The host only checks
// who is speaking and which topics may flow which way.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "commands/dispatcher.hpp"
#include "shell/app.hpp"
#include "studio/decor_drag_preview.hpp"

namespace studio {

inline constexpr const char* kUnknownWindow = "未知窗口";
inline constexpr const char* kUnknownTopic = "未知状态主题";

struct SyncTopic {
  std::string_view name;
  bool studio_only;   // only the studio may send it, to the tank
  bool with_preview;  // the payload carries the drag preview as a third item
};

// The topic named exactly `name`, or nullptr.
const SyncTopic* find_sync_topic(std::string_view name);

// The window a sender's signals go to: "main" and "studio" talk to each
// other; anyone else gets "未知窗口".
base::Result<std::string> sync_target(std::string_view sender);

// Emits "studio-sync" with [topic, place] to `target` only.
base::Status emit_studio_sync(shell::App& app, std::string_view target, std::string_view topic,
                              const std::optional<std::string>& place);

// The body of `studio_sync` once its arguments were read.
base::Status studio_sync(shell::App& app, std::string_view sender, std::string_view topic,
                         const std::optional<std::string>& place, const std::optional<DecorDragPreview>& preview);

// Asks the tank window to light up its frame during onboarding; the studio
// only ("studio_only").
base::Status highlight_onboarding_tank(shell::App& app, std::string_view caller);

void register_studio_sync_commands(commands::CommandRegistry& registry);

}  // namespace studio
