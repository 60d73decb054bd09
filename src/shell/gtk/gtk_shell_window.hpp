#pragma once
// One window of the desktop shell: a GTK toplevel holding a WebKitGTK web
// view, with the resize band of a frameless window, and the calls a page
// sends through its script-message handler.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app.hpp"
#include "shell/gtk/requested_state.hpp"
#include "shell/gtk/resize_edges.hpp"

namespace shell {

// What a window asks of the application that made it.
class GtkWindowOwner : public App {
 public:
  using App::App;

  // A window's own events, raised on the UI thread. The labels are copies:
  // the callback may close the window that raised them.
  virtual void window_event(RunEventKind kind, std::string label) = 0;
  virtual void close_requested(std::string label) = 0;
  // Page console messages go to the terminal (WebKit writes them to standard error).
  virtual bool page_console() const = 0;
};

// Under the app's own origin.
bool is_app_url(std::string_view uri);

// The band around a frameless, resizable window's page that resizes it,
// and how far a corner reaches along each edge (logical pixels).
constexpr int kResizeBorder = 4;
constexpr int kResizeCorner = 16;

class GtkShellWindow final : public Window {
 public:
  GtkShellWindow(GtkWindowOwner& app, const WindowRecord& record, WebKitWebContext* context, const std::string& script);
  ~GtkShellWindow() override;

  base::Status show() override {
    gtk_widget_show(widget());
    return base::Status::success();
  }
  base::Status hide() override {
    gtk_widget_hide(widget());
    return base::Status::success();
  }
  bool is_visible() const override { return gtk_widget_get_visible(widget()); }
  // Focus only: a hidden window stays hidden.
  base::Status set_focus() override {
    if (gtk_widget_get_visible(widget())) gtk_window_present(window_);
    return base::Status::success();
  }
  base::Status set_title(const std::string& title) override {
    gtk_window_set_title(window_, title.c_str());
    return base::Status::success();
  }
  base::Result<Rect> outer_rect() const override;
  base::Status set_rect(const Rect& rect) override;
  base::Status set_position(int x, int y) override;
  base::Status set_min_size(int width, int height) override;
  base::Result<std::optional<MonitorInfo>> current_monitor() const override;
  base::Result<std::optional<MonitorInfo>> primary_monitor() const override;
  double scale_factor() const override { return gtk_widget_get_scale_factor(widget()); }
  base::Status set_always_on_top(bool on) override {
    gtk_window_set_keep_above(window_, on);
    return base::Status::success();
  }
  base::Status set_owner(const Window* owner) override;
  base::Status set_decorations(bool on) override {
    gtk_window_set_decorated(window_, on);
    return base::Status::success();
  }
  // X11 without a compositor draws no shadow beyond the decorations.
  base::Status set_shadow(bool) override { return base::Status::success(); }
  base::Status set_skip_taskbar(bool skip) override {
    gtk_window_set_skip_taskbar_hint(window_, skip);
    gtk_window_set_skip_pager_hint(window_, skip);
    return base::Status::success();
  }
  base::Status set_background(Rgba color) override {
    const GdkRGBA rgba{color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0};
    webkit_web_view_set_background_color(view_, &rgba);
    return base::Status::success();
  }
  base::Status set_ignore_cursor(bool ignore) override;
  base::Status minimize() override {
    gtk_window_iconify(window_);
    return base::Status::success();
  }
  base::Status unminimize() override {
    gtk_window_deiconify(window_);
    return base::Status::success();
  }
  base::Status maximize() override {
    gtk_window_maximize(window_);
    maximize_request_.request(true, RequestedState::Clock::now());
    return base::Status::success();
  }
  base::Status unmaximize() override {
    gtk_window_unmaximize(window_);
    maximize_request_.request(false, RequestedState::Clock::now());
    return base::Status::success();
  }
  bool is_minimized() const override { return minimized_; }
  bool is_maximized() const override { return maximize_request_.answer(maximized_, RequestedState::Clock::now()); }
  base::Status start_dragging() override;
  base::Result<std::uintptr_t> native_handle() const override;
  std::string url() const override {
    const char* uri = webkit_web_view_get_uri(view_);
    return uri ? uri : "";
  }

  void evaluate(const std::string& script) {
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

 private:
  GtkWidget* widget() const { return GTK_WIDGET(window_); }
  // A fixed size is a minimum equal to the maximum. GTK's own non-resizable
  // mode would size the window to the page's content instead, which a
  // loaded page never lets shrink.
  void fix_size(int width, int height) {
    GdkGeometry geometry{};
    geometry.min_width = geometry.max_width = width;
    geometry.min_height = geometry.max_height = height;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  }
  int scale() const { return std::max(1, gtk_widget_get_scale_factor(widget())); }
  // The minimum size as hints; a fixed-size window keeps its fixed hints.
  void apply_min_size() {
    if (!resizable_) return;
    if (min_width_ <= 0 && min_height_ <= 0) {
      gtk_window_set_geometry_hints(window_, nullptr, nullptr, GdkWindowHints(0));
      return;
    }
    GdkGeometry geometry{};
    geometry.min_width = std::max(1, min_width_);
    geometry.min_height = std::max(1, min_height_);
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  // A maximised or full-screen window has nothing to resize from.
  void update_edges() {
    if (!resize_band_) return;
    const bool filling = maximized_ || fullscreen_;
    gtk_container_set_border_width(GTK_CONTAINER(window_), filling ? 0 : kResizeBorder);
    if (filling) set_edge_cursor(ResizeEdge::NoEdge);
  }
  ResizeEdge edge_at(double x, double y) const {
    const int border = static_cast<int>(gtk_container_get_border_width(GTK_CONTAINER(window_)));
    return resize_edge_at(x, y, gtk_widget_get_allocated_width(widget()), gtk_widget_get_allocated_height(widget()),
                          border, kResizeCorner);
  }
  void set_edge_cursor(ResizeEdge edge);

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_edge_press(GtkWidget* window, GdkEventButton* event, gpointer self);
  static gboolean on_edge_motion(GtkWidget* window, GdkEventMotion* event, gpointer self);
  static gboolean on_edge_leave(GtkWidget*, GdkEventCrossing*, gpointer self);
  static void on_scale_factor(GObject*, GParamSpec*, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);

  GtkWindowOwner& app_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* manager_ = nullptr;
  // A frameless, resizable window resizes from a band around its page.
  bool resize_band_ = false;
  ResizeEdge cursor_edge_ = ResizeEdge::NoEdge;
  bool resizable_ = true;
  int min_width_ = 0;
  int min_height_ = 0;
  bool minimized_ = false;
  bool maximized_ = false;
  bool fullscreen_ = false;
  RequestedState maximize_request_;
  std::optional<Rect> last_rect_;
};

}  // namespace shell
