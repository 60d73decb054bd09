#pragma once
// One call from a page: the command name, its arguments, the window that
// really sent it, and the handle that answers it exactly once.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace shell {

// The refusal of a call the program can no longer carry out because it is
// ending, and the answer of a call dropped unanswered: a call is only ever
// dropped by a loop or a task runtime that has stopped.
inline constexpr std::string_view kQuittingError = "the application is quitting";

class Reply {
 public:
  // ok: `value` resolves the call; otherwise `value` is the JSON string it
  // is rejected with.
  using Sink = std::function<void(bool ok, const base::Json& value)>;

  Reply() = default;
  explicit Reply(Sink sink) : state_(std::make_shared<State>()) { state_->sink = std::move(sink); }

  void resolve(const base::Json& value) const { answer(true, value); }
  void reject(const std::string& error) const { answer(false, base::Json(error)); }
  bool answered() const { return !state_ || state_->done.load(); }

 private:
  struct State {
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // The last copy went away unanswered: its caller still gets an answer.
    ~State() {
      if (!done.exchange(true) && sink) sink(false, base::Json(std::string(kQuittingError)));
    }
    std::atomic<bool> done{false};
    Sink sink;
  };
  void answer(bool ok, const base::Json& value) const {
    if (!state_ || state_->done.exchange(true)) return;
    state_->sink(ok, value);
  }
  std::shared_ptr<State> state_;
};

struct Invoke {
  std::string command;
  // The arguments object, or a raw byte body in its place.
  base::Json args = base::Json::object();
  bool byte_body = false;
  std::string bytes;
  std::string window;  // label of the sending window, decided by the shell
  Reply reply;
};

}  // namespace shell
