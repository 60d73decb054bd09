/*
 * Relays short events between the two windows after checking the sender and the topic. The sender
 * alone decides the receiver, and a table row decides which way a topic may flow and how many
 * items its payload has. The registered commands read the arguments and pass the calling window's
 * name as the sender.
 */
#include "studio/studio_sync.hpp"

#include <array>
#include <tuple>

#include "commands/caller_checks.hpp"

namespace studio {
namespace {

// The flags are studio_only, then with_preview. Names are matched exactly, so each of the two
// brightness spellings needs its own row.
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

// An absent place becomes null, which keeps the payload's positions fixed for the receiver.
base::Json place_json(const std::optional<std::string>& place) {
  return place ? base::Json(*place) : base::Json(nullptr);
}

base::Status emit_to(shell::App& app, std::string_view target, const char* event, const base::Json& payload) {
  return app.emit(event, payload, shell::EmitTarget::window(std::string(target)));
}

}  // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and the caller
// does not own it.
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
  // The sender is resolved before the topic, so an unknown window gets kUnknownWindow even when
  // its topic is wrong too.
  auto target = sync_target(sender);
  if (!target) return base::Status::failure(target.error());
  const SyncTopic* found = find_sync_topic(topic);
  // The tank sending "feed" gets the same answer as a name that is not in the table, while "coins"
  // passes from either side.
  if (!found || (found->studio_only && sender != "studio")) return base::Status::failure(kUnknownTopic);
  // A preview sent along with any other topic is dropped here: "coins" goes out as two items.
  if (!found->with_preview) return emit_studio_sync(app, target.value(), topic, place);
  // For "decor-preview" the third item is there even without a preview, as null.
  const base::Json third = preview ? write_decor_drag_preview(*preview) : base::Json(nullptr);
  return emit_to(app, target.value(), "studio-sync", base::Json::array({std::string(topic), place_json(place), third}));
}

base::Status highlight_onboarding_tank(shell::App& app, std::string_view caller) {
  if (base::Status studio = commands::require_studio(caller); !studio) return studio;
  return emit_to(app, "main", "onboarding-highlight-tank", base::Json(nullptr));
}

void register_studio_sync_commands(commands::CommandRegistry& registry) {
  registry.add("studio_sync",
               commands::read_then_run(
                   [](commands::ArgReader& a) {
                     return std::tuple{a.string("topic"), a.optional_string("place"),
                                       a.optional_record<DecorDragPreview>("preview", read_decor_drag_preview)};
                   },
                   [](commands::CommandCall& call, const auto& args) {
                     const auto& [topic, place, preview] = args;
                     // `topic` is required and dereferenced without a test, which relies on the
                     // argument reading having succeeded. The other two stay optional.
                     return commands::reply_null(studio_sync(call.app, call.window, *topic, place, preview));
                   }));
  registry.add("highlight_onboarding_tank", [](commands::CommandCall& call) {
    return commands::reply_null(highlight_onboarding_tank(call.app, call.window));
  });
}

}  // namespace studio
