/*
 * Binds command bodies to table rows and routes calls to them. The constructor lays out one empty
 * row per command, add() and add_deferred() fill them at start-up, and make_command_handler() then
 * takes the registry over as constant. For each call, dispatch_command() finds the row and has
 * run() execute it, at once or in a task.
 */
#include "commands/dispatcher.hpp"

#include <string>
#include <utility>

#include "base/fatal.hpp"

namespace commands {
namespace {

void run(const CommandRegistry::Entry& entry, shell::App& app, const shell::Invoke& invoke) {
  // A deferred body answers through the reply itself, so nothing is answered here. The reader
  // points into `invoke` and `call` ends with this block: the body must copy what it needs later.
  if (entry.deferred) {
    CommandCall call{app, invoke.window, ArgReader(invoke)};
    (*entry.deferred)(call, invoke.reply);
    return;
  }
  const CommandRegistry::Body& body = *entry.body;
  CommandCall call{app, invoke.window, ArgReader(invoke)};
  base::Result<base::Json> result = body(call);
  if (result)
    invoke.reply.resolve(result.value());
  else
    invoke.reply.reject(result.error());
}

}  // namespace

CommandRegistry::CommandRegistry() {
  for (const CommandInfo& row : command_table()) rows_.push_back(Entry{&row, nullptr, nullptr});
}

void CommandRegistry::add(std::string_view name, Body body) {
  const int row = command_row(name);
  if (row < 0) base::fatal("no routed command is named " + std::string(name));
  if (!body) base::fatal("empty body registered for command " + std::string(name));
  // Rows were added in table order, so the table's index fits here too.
  Entry& entry = rows_[static_cast<std::size_t>(row)];
  if (entry.body || entry.deferred) base::fatal("command " + std::string(name) + " registered twice");
  // Shared, so the entry copied into a task refers to the same body.
  entry.body = std::make_shared<const Body>(std::move(body));
}

void CommandRegistry::add_deferred(std::string_view name, DeferredBody body) {
  const int row = command_row(name);
  if (row < 0) base::fatal("no routed command is named " + std::string(name));
  if (!body) base::fatal("empty body registered for command " + std::string(name));
  Entry& entry = rows_[static_cast<std::size_t>(row)];
  if (entry.body || entry.deferred) base::fatal("command " + std::string(name) + " registered twice");
  entry.deferred = std::make_shared<const DeferredBody>(std::move(body));
}

// A routed command whose row has no body yet counts as not found.
const CommandRegistry::Entry* CommandRegistry::find(std::string_view name) const {
  for (const Entry& entry : rows_)
    if ((entry.body || entry.deferred) && entry.row->name == name) return &entry;
  return nullptr;
}

bool dispatch_command(const CommandRegistry& registry, shell::App& app, shell::Invoke& invoke) {
  const CommandRegistry::Entry* entry = registry.find(invoke.command);
  if (!entry) return false;
  // The call is moved from only past this point, after a match. The task copies the entry but
  // refers to `app`, which must outlive it.
  if (!entry->row->async) {
    run(*entry, app, invoke);
    return true;
  }
  // The task does all of it, argument reading included, so even a refused
  // argument is answered only when the task runs.
  app.spawn([&app, entry = *entry, invoke = std::move(invoke)] { run(entry, app, invoke); });
  return true;
}

base::Result<base::Json> reply_null(const base::Status& status) {
  if (!status) return base::Result<base::Json>::failure(status.error());
  return base::Json(nullptr);
}

shell::CommandHandler make_command_handler(CommandRegistry registry) {
  // Copies of the handler share this one registry.
  auto shared = std::make_shared<const CommandRegistry>(std::move(registry));
  return [shared](shell::App& app, shell::Invoke& invoke) { return dispatch_command(*shared, app, invoke); };
}

}  // namespace commands
