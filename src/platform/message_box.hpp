#pragma once
// The program's own message boxes, for work that has no page to ask
// through: a text with an OK button, or a question answered Yes or No.
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct MessageBoxRequest {
  std::string title;
  std::string text;
  bool question = false;  // Yes/No with No the default; else information
};

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // UI thread. Shows the box without waiting for it; `answered` runs once,
  // on the UI thread, with true only when the user chose Yes.
  virtual void show(const MessageBoxRequest& request, std::function<void(bool yes)> answered) = 0;
};

namespace linux_x11 {
// GTK message dialogs: no parent, kept above other windows and presented.
std::unique_ptr<MessageBoxes> make_gtk_message_boxes();
}  // namespace linux_x11

}  // namespace platform
