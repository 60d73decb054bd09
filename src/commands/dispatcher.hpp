#pragma once
// The host's one command dispatcher. Owner modules register a body for each
// routed command at start-up; the dispatcher matches the call's name against
// the command table, runs the body at once or as a task as the table says,
// and answers the call with the body's value or error string.
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "shell/app.hpp"
#include "shell/invoke.hpp"

namespace commands {

// What a body gets: it reads its arguments, returns `args.error()` if the
// reading failed, then runs its caller check, then its operation.
struct CommandCall {
  shell::App& app;
  std::string_view window;  // label of the calling window
  ArgReader args;
};

class CommandRegistry {
 public:
  using Body = std::function<base::Result<base::Json>(CommandCall&)>;

  // A body that answers the call later: it reads its arguments and hands
  // the reply on, and the thread it ran on is free once it returns. The
  // reply must be answered exactly once; one dropped unanswered answers
  // that the program is quitting.
  using DeferredBody = std::function<void(CommandCall&, const shell::Reply& reply)>;

  struct Entry {
    const CommandInfo* row = nullptr;
    std::shared_ptr<const Body> body;
    std::shared_ptr<const DeferredBody> deferred;
  };

  CommandRegistry();

  // Registers the body of a routed command. A name outside the command
  // table, an empty body or a second body for one name is a fault.
  void add(std::string_view name, Body body);
  // The same for a body that answers later.
  void add_deferred(std::string_view name, DeferredBody body);

  // The registered command named exactly `name`, or nullptr.
  const Entry* find(std::string_view name) const;

 private:
  std::vector<Entry> rows_;  // one per table row, in table order
};

// True when the call names a registered command; the call's reply is then
// answered, at once for a synchronous command or by its task. False leaves
// the call untouched for the shell to refuse as not found.
bool dispatch_command(const CommandRegistry& registry, shell::App& app, shell::Invoke& invoke);

// The body of a command with arguments: `read` takes them from the reader
// in the order the command asks for them; when one cannot be read, the call
// is answered with that refusal and `run` never starts. Otherwise `run`
// gets the call and whatever `read` returned, its required values present.
template <class Read, class Run>
CommandRegistry::Body read_then_run(Read read, Run run) {
  return [read = std::move(read), run = std::move(run)](CommandCall& call) -> base::Result<base::Json> {
    auto args = read(call.args);
    if (call.args.failed()) return base::Result<base::Json>::failure(call.args.error());
    return run(call, std::move(args));
  };
}

// The answer of a command that gives back nothing: null, or the error.
base::Result<base::Json> reply_null(const base::Status& status);

// The shell's command handler over a finished registry.
shell::CommandHandler make_command_handler(CommandRegistry registry);

}  // namespace commands
