#include "studio/studio_sync.hpp"

#include <array>

#include "app/caller_checks.hpp"

namespace studio {
namespace {

using JsonResult = shell::Result<shell::Json>;

constexpr std::array<SyncTopic, 10> kTopics{{
    {"decor", false, false},
    {"coins", false, false},
    {"fish", false, false},
    {"view", false, false},
    {"draw", false, false},
    {"draw-plant", false, false},
    {"feed", true, false},
    {"fx-brightness", true, false},
    {"fxBrightness", true, false},
    {"decor-preview", true, true},
}};

shell::Json place_json(const std::optional<std::string>& place) {
  return place ? shell::Json(*place) : shell::Json(nullptr);
}

shell::Status emit_to(shell::App& app, std::string_view target, const char* event, const shell::Json& payload) {
  return app.emit(event, payload, shell::EmitTarget::window(std::string(target)));
}

JsonResult reply_null(const shell::Status& status) {
  if (!status) return JsonResult::failure(status.error());
  return shell::Json(nullptr);
}

}  // namespace

const SyncTopic* find_sync_topic(std::string_view name) {
  for (const SyncTopic& topic : kTopics)
    if (topic.name == name) return &topic;
  return nullptr;
}

shell::Result<std::string> sync_target(std::string_view sender) {
  if (sender == "main") return std::string("studio");
  if (sender == "studio") return std::string("main");
  return shell::Result<std::string>::failure(kUnknownWindow);
}

shell::Status emit_studio_sync(shell::App& app, std::string_view target, std::string_view topic,
                               const std::optional<std::string>& place) {
  return emit_to(app, target, "studio-sync", shell::Json::array({std::string(topic), place_json(place)}));
}

shell::Status studio_sync(shell::App& app, std::string_view sender, std::string_view topic,
                          const std::optional<std::string>& place, const std::optional<DecorDragPreview>& preview) {
  auto target = sync_target(sender);
  if (!target) return shell::Status::failure(target.error());
  const SyncTopic* found = find_sync_topic(topic);
  if (!found || (found->studio_only && sender != "studio")) return shell::Status::failure(kUnknownTopic);
  if (!found->with_preview) return emit_studio_sync(app, target.value(), topic, place);
  const shell::Json third = preview ? write_decor_drag_preview(*preview) : shell::Json(nullptr);
  return emit_to(app, target.value(), "studio-sync", shell::Json::array({std::string(topic), place_json(place), third}));
}

shell::Status highlight_onboarding_tank(shell::App& app, std::string_view caller) {
  if (shell::Status studio = app::require_studio(caller); !studio) return studio;
  return emit_to(app, "main", "onboarding-highlight-tank", shell::Json(nullptr));
}

void register_studio_sync_commands(app::CommandRegistry& registry) {
  registry.add("studio_sync", [](app::CommandCall& call) -> JsonResult {
    auto topic = call.args.string("topic");
    auto place = call.args.optional_string("place");
    auto preview = call.args.optional_record<DecorDragPreview>("preview", read_decor_drag_preview);
    if (call.args.failed()) return JsonResult::failure(call.args.error());
    return reply_null(studio_sync(call.app, call.window, *topic, place, preview));
  });
  registry.add("highlight_onboarding_tank", [](app::CommandCall& call) -> JsonResult {
    return reply_null(highlight_onboarding_tank(call.app, call.window));
  });
}

}  // namespace studio
