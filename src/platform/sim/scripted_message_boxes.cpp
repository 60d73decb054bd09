/*
 * Records each box and answers it from a queue of scripted replies; a box that is not a question
 * gets false and uses up no answer.
 */
#include "platform/sim/scripted_message_boxes.hpp"

#include <utility>

namespace platform::sim {

void ScriptedMessageBoxes::show(const MessageBoxRequest& request, std::function<void(bool yes)> answered) {
  bool yes = false;
  {
    std::lock_guard<std::mutex> g(mutex_);
    shown_.push_back(request);
    if (request.question && !answers_.empty()) {
      yes = answers_.front();
      answers_.pop_front();
    }
  }
  // Called after the lock is released, so the callback may show another box or queue an answer
  // without deadlock.
  if (answered) answered(yes);
}

void ScriptedMessageBoxes::answer_next(bool yes) {
  std::lock_guard<std::mutex> g(mutex_);
  answers_.push_back(yes);
}

std::vector<MessageBoxRequest> ScriptedMessageBoxes::shown() {
  std::lock_guard<std::mutex> g(mutex_);
  return shown_;
}

}  // namespace platform::sim
