#pragma once
// A call as the shell hands it to a command: its arguments parsed from the
// page's text, so numbers keep the integer or float form the text gave them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "base/strict_json.hpp"
#include "shell/invoke.hpp"

inline shell::Invoke call_from_text(std::string command, std::string_view args_text) {
  shell::Invoke invoke;
  invoke.command = std::move(command);
  auto parsed = base::parse_strict_json(args_text);
  if (!parsed) ADD_FAILURE() << "bad test JSON: " << args_text;
  invoke.args = parsed.value_or(base::Json::object());
  return invoke;
}
