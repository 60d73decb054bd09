#pragma once
// Message boxes nobody sees, for tests and for the browser shell: each box
// is recorded and answered at once from the script; a question the script
// has no answer for is answered No.
#include <deque>
#include <mutex>
#include <vector>

#include "platform/message_box.hpp"

namespace platform::sim {

class ScriptedMessageBoxes final : public MessageBoxes {
 public:
  void show(const MessageBoxRequest& request, std::function<void(bool yes)> answered) override;

  // The next question is answered `yes`.
  void answer_next(bool yes);
  std::vector<MessageBoxRequest> shown();

 private:
  std::mutex mutex_;
  std::deque<bool> answers_;
  std::vector<MessageBoxRequest> shown_;
};

}  // namespace platform::sim
