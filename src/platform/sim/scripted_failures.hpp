#pragma once
// The failures a simulated platform call is scripted to report, and how often
// each call was made. Not locked: its owner holds its own lock around it.
#include <map>
#include <optional>
#include <string>

namespace platform::sim {

struct ScriptedFailure {
  int code = 0;
  std::string text;
  int remaining = 0;
};

class ScriptedFailures {
 public:
  // Makes the next `times` calls of `call` fail with the system's `code` and
  // `text`; a negative count fails every call from now on, 0 ends it.
  void fail(const std::string& call, int code, std::string text, int times);
  // Counts the call; the failure it is scripted to report now, if any.
  std::optional<ScriptedFailure> take(const std::string& call);
  int calls(const std::string& call) const;

 private:
  std::map<std::string, ScriptedFailure> failures_;
  std::map<std::string, int> calls_;
};

}  // namespace platform::sim
