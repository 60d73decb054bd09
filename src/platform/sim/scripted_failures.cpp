/*
 * Keeps scripted failures and call counts per call name: take counts the call first, then hands
 * out a copy of the failure that is due, if one is set.
 */
#include "platform/sim/scripted_failures.hpp"

#include <utility>

namespace platform::sim {

void ScriptedFailures::fail(const std::string& call, int code, std::string text, int times) {
  if (times == 0) {
    failures_.erase(call);
    return;
  }
  failures_[call] = ScriptedFailure{code, std::move(text), times};
}

std::optional<ScriptedFailure> ScriptedFailures::take(const std::string& call) {
  ++calls_[call];
  auto it = failures_.find(call);
  if (it == failures_.end()) return std::nullopt;
  ScriptedFailure failure = it->second;
  // A count of 2 goes to 1, then to 0, where the entry is erased; a negative count is not touched
  // and so stays.
  if (it->second.remaining > 0 && --it->second.remaining == 0) failures_.erase(it);
  return failure;
}

int ScriptedFailures::calls(const std::string& call) const {
  auto it = calls_.find(call);
  return it == calls_.end() ? 0 : it->second;
}

}  // namespace platform::sim
