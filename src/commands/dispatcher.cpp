#include "commands/dispatcher.hpp"

#include <string>
#include <utility>

#include "base/fatal.hpp"

namespace commands {
namespace {

void run(const CommandRegistry::Body& body, shell::App& app, const shell::Invoke& invoke) {
  CommandCall call{app, invoke.window, ArgReader(invoke)};
  base::Result<base::Json> result = body(call);
  if (result)
    invoke.reply.resolve(result.value());
  else
    invoke.reply.reject(result.error());
}

}  // namespace

CommandRegistry::CommandRegistry() {
  for (const CommandInfo& row : command_table()) rows_.push_back(Entry{&row, nullptr});
}

void CommandRegistry::add(std::string_view name, Body body) {
  const int row = command_row(name);
  if (row < 0) base::fatal("no routed command is named " + std::string(name));
  if (!body) base::fatal("empty body registered for command " + std::string(name));
  Entry& entry = rows_[static_cast<std::size_t>(row)];
  if (entry.body) base::fatal("command " + std::string(name) + " registered twice");
  entry.body = std::make_shared<const Body>(std::move(body));
}

const CommandRegistry::Entry* CommandRegistry::find(std::string_view name) const {
  for (const Entry& entry : rows_)
    if (entry.body && entry.row->name == name) return &entry;
  return nullptr;
}

bool dispatch_command(const CommandRegistry& registry, shell::App& app, shell::Invoke& invoke) {
  const CommandRegistry::Entry* entry = registry.find(invoke.command);
  if (!entry) return false;
  if (!entry->row->async) {
    run(*entry->body, app, invoke);
    return true;
  }
  // The task does all of it, argument reading included, so even a refused
  // argument is answered only when the task runs.
  app.spawn([&app, body = entry->body, invoke = std::move(invoke)] { run(*body, app, invoke); });
  return true;
}

base::Result<base::Json> reply_null(const base::Status& status) {
  if (!status) return base::Result<base::Json>::failure(status.error());
  return base::Json(nullptr);
}

shell::CommandHandler make_command_handler(CommandRegistry registry) {
  auto shared = std::make_shared<const CommandRegistry>(std::move(registry));
  return [shared](shell::App& app, shell::Invoke& invoke) { return dispatch_command(*shared, app, invoke); };
}

}  // namespace commands
