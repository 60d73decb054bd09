#include "studio/studio_sync.hpp"

#include <array>

#include "app/caller_checks.hpp"

namespace studio {
namespace {

using JsonResult = base::Result<base::Json>;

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

base::Json place_json(const std::optional<std::string>& place) {
  return place ? base::Json(*place) : base::Json(nullptr);
}

base::Status emit_to(shell::App& app, std::string_view target, const char* event, const base::Json& payload) {
  return app.emit(event, payload, shell::EmitTarget::window(std::string(target)));
}

JsonResult reply_null(const base::Status& status) {
  if (!status) return JsonResult::failure(status.error());
  return base::Json(nullptr);
}

}  // namespace

const SyncTopic* find_sync_topic(std::string_view name) {
  for (const SyncTopic& topic : kTopics)
    if (topic.name == name) return &topic;
  return nullptr;
}

base::Result<std::string> sync_target(std::string_view sender) {
  if (sender == "main") return std::string("studio");
  if (sender == "studio") return std::string("main");
  return base::Result<std::string>::failure(kUnknownWindow);
}

base::Status emit_studio_sync(shell::App& app, std::string_view target, std::string_view topic,
                               const std::optional<std::string>& place) {
  return emit_to(app, target, "studio-sync", base::Json::array({std::string(topic), place_json(place)}));
}

base::Status studio_sync(shell::App& app, std::string_view sender, std::string_view topic,
                          const std::optional<std::string>& place, const std::optional<DecorDragPreview>& preview) {
  auto target = sync_target(sender);
  if (!target) return base::Status::failure(target.error());
  const SyncTopic* found = find_sync_topic(topic);
  if (!found || (found->studio_only && sender != "studio")) return base::Status::failure(kUnknownTopic);
  if (!found->with_preview) return emit_studio_sync(app, target.value(), topic, place);
  const base::Json third = preview ? write_decor_drag_preview(*preview) : base::Json(nullptr);
  return emit_to(app, target.value(), "studio-sync", base::Json::array({std::string(topic), place_json(place), third}));
}

base::Status highlight_onboarding_tank(shell::App& app, std::string_view caller) {
  if (base::Status studio = app::require_studio(caller); !studio) return studio;
  return emit_to(app, "main", "onboarding-highlight-tank", base::Json(nullptr));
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
