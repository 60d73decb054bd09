#pragma once
// Running a command's body as the dispatcher would, from a window, for the
// tests of a module's commands: the command must be found and answered.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/json.hpp"
#include "commands/dispatcher.hpp"
#include "shell/app.hpp"
#include "support/test_app.hpp"

namespace test_support {

inline ReplyCapture dispatch_call(const commands::CommandRegistry& registry, shell::App& app,
                                  const std::string& command, base::Json args, const std::string& window) {
  ReplyCapture reply;
  shell::Invoke invoke = make_invoke(command, std::move(args), window, reply.reply());
  EXPECT_TRUE(commands::dispatch_command(registry, app, invoke)) << command;
  EXPECT_TRUE(reply.answered()) << command;
  return reply;
}

}  // namespace test_support
