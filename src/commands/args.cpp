/*
 * Keeps the first refusal of a call's arguments and words it for the caller. Each read passes
 * through readable(), which stops at an earlier error or a body that is no object; keep_refusal()
 * then rewords what the record reports.
 */
#include "commands/args.hpp"

#include "base/short_text.hpp"

namespace commands {

std::string missing_argument_error(std::string_view command, std::string_view key) {
  return "command " + base::echoed_name(command) + " missing required argument `" + std::string(key) + "`";
}

std::string invalid_argument_error(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid argument `" + std::string(key) + "` for command " + base::echoed_name(command) + ": " +
         std::string(reason);
}

std::string byte_body_error(std::string_view command) {
  return "command " + base::echoed_name(command) + " expects a JSON object of arguments, not a byte body";
}

ArgReader::ArgReader(const shell::Invoke& invoke) : invoke_(&invoke) {
  // Nothing is refused here: an unusable body becomes an error at the first read, so a command
  // that asks for no argument never fails on it.
  if (!invoke.byte_body && invoke.args.is_object()) record_ = base::JsonRecord::of_object(invoke.args);
}

bool ArgReader::readable(std::string_view key) {
  if (error_) return false;
  if (invoke_->byte_body) {
    error_ = byte_body_error(invoke_->command);
    return false;
  }
  if (!record_) {
    error_ = invalid_argument_error(invoke_->command, key,
                                    "the arguments are " + base::describe_json(invoke_->args) + ", not a JSON object");
    return false;
  }
  return true;
}

void ArgReader::keep_refusal() {
  const base::JsonRecord::Refusal& refusal = record_->refusal();
  // A refusal without a reason stands for a missing key.
  error_ = refusal.reason ? invalid_argument_error(invoke_->command, refusal.member, *refusal.reason)
                          : missing_argument_error(invoke_->command, refusal.member);
}

}  // namespace commands
