#include "shell/gtk/gtk_tray.hpp"

#include <gtk/gtk.h>

#include <utility>
#include <vector>

#include "shell/gtk/tray_clicks.hpp"

// GtkStatusIcon is the toolkit's only XEmbed tray icon; it is deprecated
// but present in GTK 3, and so are the menu calls that place a menu at it.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace shell {
namespace {

// Texts from the host may hold bytes that are not UTF-8 (a system error
// text, say); the toolkit shows them with replacement characters instead.
std::string display_text(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

base::Result<GdkPixbuf*> decode_png(const std::string& png) {
  using Fail = base::Result<GdkPixbuf*>;
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", &error);
  if (!loader) {
    std::string message = error ? error->message : "no PNG loader";
    g_clear_error(&error);
    return Fail::failure("the tray image cannot be decoded: " + message);
  }
  bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), &error);
  // A loader is closed in every case; the first error is the one reported.
  bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf) g_object_ref(pixbuf);
  g_object_unref(loader);
  if (!pixbuf) {
    std::string message = error ? error->message : "no image";
    g_clear_error(&error);
    return Fail::failure("the tray image cannot be decoded: " + message);
  }
  return pixbuf;
}

class GtkTray final : public TrayIcon {
 public:
  GtkTray(const TrayIconRecord& record, GdkPixbuf* image, GtkTrayEvents events)
      : TrayIcon(record.id), events_(std::move(events)), menu_on_left_click_(record.menu_on_left_click) {
    // The icon's window keeps the program's class ("marevo"): naming it
    // now would take down the window GTK has just shown, while its first
    // resize is still unanswered, and GDK then thaws updates it never froze.
    icon_ = gtk_status_icon_new();
    gtk_status_icon_set_from_pixbuf(icon_, image);
    g_signal_connect(icon_, "activate", G_CALLBACK(on_activate), this);
    g_signal_connect(icon_, "button-press-event", G_CALLBACK(on_button_press), this);
    g_signal_connect(icon_, "button-release-event", G_CALLBACK(on_button_release), this);
    g_signal_connect(icon_, "popup-menu", G_CALLBACK(on_popup_menu), this);
    set_tooltip(record.tooltip);
    set_menu(record.menu);
  }

  ~GtkTray() override {
    g_signal_handlers_disconnect_by_data(icon_, this);
    gtk_status_icon_set_visible(icon_, FALSE);
    g_object_unref(icon_);
    drop_menu();
  }

  base::Status set_menu(const TrayMenuEntries& menu) override {
    drop_menu();
    menu_ = gtk_menu_new();
    g_object_ref_sink(menu_);
    add_entries(GTK_MENU_SHELL(menu_), menu);
    gtk_widget_show_all(menu_);
    return base::Status::success();
  }

  base::Status set_tooltip(const std::string& text) override {
    gtk_status_icon_set_tooltip_text(icon_, display_text(text).c_str());
    return base::Status::success();
  }

  base::Status set_item_text(std::string_view item, const std::string& text) override {
    Node* node = find(item);
    if (!node) return unknown(item);
    gtk_menu_item_set_label(GTK_MENU_ITEM(node->widget), display_text(text).c_str());
    return base::Status::success();
  }

  base::Status set_item_enabled(std::string_view item, bool enabled) override {
    Node* node = find(item);
    if (!node) return unknown(item);
    gtk_widget_set_sensitive(node->widget, enabled);
    return base::Status::success();
  }

  base::Status set_item_checked(std::string_view item, bool checked) override {
    Node* node = find(item);
    if (!node) return unknown(item);
    node->checked = checked;
    show_check(*node);
    return base::Status::success();
  }

 private:
  // One menu item the host can address; submenus have none.
  struct Node {
    GtkTray* tray = nullptr;
    std::string id;
    bool check = false;
    bool checked = false;  // what the host last set
    GtkWidget* widget = nullptr;
    gulong handler = 0;
  };

  void add_entries(GtkMenuShell* shell, const TrayMenuEntries& entries) {
    for (const TrayMenuEntry& entry : entries) {
      const std::string label = display_text(entry.text);
      GtkWidget* widget = nullptr;
      if (entry.kind == TrayMenuEntry::Kind::Submenu) {
        widget = gtk_menu_item_new_with_label(label.c_str());
        GtkWidget* submenu = gtk_menu_new();
        add_entries(GTK_MENU_SHELL(submenu), entry.children);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
      } else {
        auto node = std::make_unique<Node>();
        node->tray = this;
        node->id = entry.id;
        node->check = entry.kind == TrayMenuEntry::Kind::Check;
        node->checked = entry.checked;
        widget = node->check ? gtk_check_menu_item_new_with_label(label.c_str())
                             : gtk_menu_item_new_with_label(label.c_str());
        node->widget = widget;
        if (node->check) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), entry.checked);
        node->handler = g_signal_connect(widget, "activate", G_CALLBACK(on_item_activate), node.get());
        nodes_.push_back(std::move(node));
      }
      gtk_widget_set_sensitive(widget, entry.enabled);
      gtk_menu_shell_append(shell, widget);
    }
  }

  // Nodes are kept depth first, so the first match is the one
  // find_tray_item would give.
  Node* find(std::string_view id) {
    for (const auto& node : nodes_)
      if (node->id == id) return node.get();
    return nullptr;
  }

  static base::Status unknown(std::string_view item) {
    return base::Status::failure("the tray menu has no item `" + std::string(item) + "`");
  }

  // Setting a check item's state emits its "activate" when the state
  // changes: the handler is blocked, so that is not taken for a choice.
  static void show_check(Node& node) {
    if (!node.check) return;
    g_signal_handler_block(node.widget, node.handler);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(node.widget), node.checked);
    g_signal_handler_unblock(node.widget, node.handler);
  }

  void drop_menu() {
    if (!menu_) return;
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
    menu_ = nullptr;
    nodes_.clear();
  }

  void open_menu(guint button, guint32 time) {
    if (!menu_) return;
    gtk_menu_popup(GTK_MENU(menu_), nullptr, nullptr, gtk_status_icon_position_menu, icon_, button, time);
  }

  static void on_item_activate(GtkMenuItem*, gpointer data) {
    Node& node = *static_cast<Node*>(data);
    // The toolkit has already flipped the check; the host decides what it
    // shows, so it goes back until the host sets it.
    show_check(node);
    if (node.tray->events_.on_menu) node.tray->events_.on_menu(node.id);
  }

  // Keyboard activation of the icon; the pointer's left button is taken
  // in the press and release handlers.
  static void on_activate(GtkStatusIcon*, gpointer data) {
    auto* tray = static_cast<GtkTray*>(data);
    if (tray->events_.on_click) tray->events_.on_click(TrayClick::LeftRelease);
  }

  static gboolean on_button_press(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* tray = static_cast<GtkTray*>(data);
    TrayPress press = event->type == GDK_2BUTTON_PRESS   ? TrayPress::Double
                      : event->type == GDK_3BUTTON_PRESS ? TrayPress::Triple
                                                         : TrayPress::Single;
    TrayPressAnswer answer = tray_press(event->button, press, tray->menu_on_left_click_);
    if (answer.open_menu) tray->open_menu(event->button, event->time);
    if (answer.click && tray->events_.on_click) tray->events_.on_click(*answer.click);
    return answer.consumed;
  }

  static gboolean on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* tray = static_cast<GtkTray*>(data);
    if (tray->events_.on_click) tray->events_.on_click(tray_release(event->button));
    return TRUE;
  }

  static void on_popup_menu(GtkStatusIcon*, guint button, guint time, gpointer data) {
    static_cast<GtkTray*>(data)->open_menu(button, time);
  }

  GtkTrayEvents events_;
  bool menu_on_left_click_ = false;
  GtkStatusIcon* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;  // owned: ref-sunk
  std::vector<std::unique_ptr<Node>> nodes_;
};

}  // namespace

base::Result<std::unique_ptr<TrayIcon>> make_gtk_tray_icon(const TrayIconRecord& record, GtkTrayEvents events) {
  base::Result<GdkPixbuf*> image = decode_png(record.png);
  if (!image) return base::Result<std::unique_ptr<TrayIcon>>::failure(image.error());
  auto tray = std::make_unique<GtkTray>(record, image.value(), std::move(events));
  g_object_unref(image.value());
  return base::Result<std::unique_ptr<TrayIcon>>(std::unique_ptr<TrayIcon>(std::move(tray)));
}

}  // namespace shell

G_GNUC_END_IGNORE_DEPRECATIONS
