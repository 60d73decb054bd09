#include <gtk/gtk.h>

#include <utility>

#include "platform/message_box.hpp"

namespace platform::linux_x11 {
namespace {

using Answered = std::function<void(bool)>;

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* answered = static_cast<Answered*>(data);
  Answered take = std::move(*answered);
  delete answered;
  // Closing the box is not a Yes either.
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (take) take(response == GTK_RESPONSE_YES);
}

// No nested loop: the box answers through its response signal, so the UI
// thread keeps serving the windows while it is open.
class GtkMessageBoxes final : public MessageBoxes {
 public:
  void show(const MessageBoxRequest& request, Answered answered) override {
    GtkWidget* box =
        gtk_message_dialog_new(nullptr, GtkDialogFlags(0), GTK_MESSAGE_INFO,
                               request.question ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", request.text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), request.title.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
    if (request.question) {
      gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_NO);
      if (GtkWidget* no = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_NO))
        gtk_widget_grab_focus(no);
    }
    g_signal_connect(box, "response", G_CALLBACK(on_response), new Answered(std::move(answered)));
    gtk_window_present(GTK_WINDOW(box));
  }
};

}  // namespace

std::unique_ptr<MessageBoxes> make_gtk_message_boxes() { return std::make_unique<GtkMessageBoxes>(); }

}  // namespace platform::linux_x11
