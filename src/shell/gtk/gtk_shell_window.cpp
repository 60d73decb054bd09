/*
 * Wraps one GTK window and its web view as a shell window. The constructor sets up script, message
 * channel and signals before it loads the page; from then on GTK and WebKit drive the static
 * handlers, which find the window through their data pointer and report to the owning app. Calls
 * from the page arrive in on_script_message and are answered through PendingReply, from whichever
 * thread finishes them. Rectangles and positions are physical pixels at the interface and are
 * divided by the scale for GTK. Handlers that report to the app may lose their window during that
 * call, so they copy what they need first.
 */
#include "shell/gtk/gtk_shell_window.hpp"

#include <gdk/gdkx.h>
// Xlib names a type `Status` with a macro; ours is base::Status.
#undef Status

#include <cmath>
#include <memory>
#include <utility>

#include "base/report.hpp"
#include "shell/call_messages.hpp"
#include "shell/gtk/gtk_app.hpp"
#include "shell/gtk/gtk_main_loop.hpp"

namespace shell {
namespace {

// The page's transport posts to messageHandlers under this same name, and the signal connected in
// the constructor carries it as its detail; all three must agree.
constexpr const char* kMessageHandler = "marevo";

// Frames may hold blank documents of their own; everything else that is
// not ours stays out of the views.
bool navigation_allowed(std::string_view uri) {
  // The two blank addresses are compared whole, so "about:blank#x" is refused; app addresses are
  // matched by prefix only.
  return is_app_url(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

// GDK has no value for "no edge", so NoEdge shares the south-east answer to keep the function
// total. on_edge_press returns before it can ask for that.
GdkWindowEdge gdk_edge(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::NorthWest:
      return GDK_WINDOW_EDGE_NORTH_WEST;
    case ResizeEdge::North:
      return GDK_WINDOW_EDGE_NORTH;
    case ResizeEdge::NorthEast:
      return GDK_WINDOW_EDGE_NORTH_EAST;
    case ResizeEdge::West:
      return GDK_WINDOW_EDGE_WEST;
    case ResizeEdge::East:
      return GDK_WINDOW_EDGE_EAST;
    case ResizeEdge::SouthWest:
      return GDK_WINDOW_EDGE_SOUTH_WEST;
    case ResizeEdge::South:
      return GDK_WINDOW_EDGE_SOUTH;
    case ResizeEdge::SouthEast:
    case ResizeEdge::NoEdge:
      break;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

// The names are CSS cursor names, which GDK looks up in the cursor theme. Null for NoEdge tells
// set_edge_cursor to put the inherited cursor back.
const char* edge_cursor(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::NorthWest:
      return "nw-resize";
    case ResizeEdge::North:
      return "n-resize";
    case ResizeEdge::NorthEast:
      return "ne-resize";
    case ResizeEdge::West:
      return "w-resize";
    case ResizeEdge::East:
      return "e-resize";
    case ResizeEdge::SouthWest:
      return "sw-resize";
    case ResizeEdge::South:
      return "s-resize";
    case ResizeEdge::SouthEast:
      return "se-resize";
    case ResizeEdge::NoEdge:
      break;
  }
  return nullptr;
}

// A GDK monitor in physical pixels: GDK gives its geometry in logical ones.
MonitorInfo monitor_info(GdkMonitor* monitor) {
  GdkRectangle g{};
  gdk_monitor_get_geometry(monitor, &g);
  // Kept at 1 or more, since the value multiplies every coordinate and is handed on as the scale.
  // At scale 2 a logical monitor of 1920 by 1080 at x 1920 becomes 3840 by 2160 at x 3840.
  const int s = std::max(1, gdk_monitor_get_scale_factor(monitor));
  return MonitorInfo{Rect{g.x * s, g.y * s, g.width * s, g.height * s}, static_cast<double>(s)};
}

// The answer to one script message. WebKit objects are touched on the main
// thread only, so an answer from a worker thread is carried over first.
class PendingReply {
 public:
  // Both references are its own, because the answer may come long after the signal handler has
  // returned.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  // Covers a call that is dropped unanswered. After deliver the pointers are null and release does
  // nothing.
  ~PendingReply() { release(reply_, context_); }

  // The text is made on the calling thread, so the JSON value need not live until the main thread
  // gets to it. The closure holds the shared pointer, which keeps this object alive until then.
  // Once the loop is stopping, post_main refuses the closure and the answer goes nowhere.
  static void send(const std::shared_ptr<PendingReply>& self, bool ok, const base::Json& value) {
    std::string text = reply_envelope(ok, value);
    if (on_main_thread()) {
      self->deliver(text);
      return;
    }
    post_main([self, text = std::move(text)] { self->deliver(text); });
  }

 private:
  void deliver(const std::string& text) {
    // One message takes one answer: the first delivery clears the pointers and later ones stop
    // here.
    if (!reply_) return;
    JSCValue* value = jsc_value_new_string(context_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
    release(reply_, context_);
    reply_ = nullptr;
    context_ = nullptr;
  }

  // Static and given the raw pointers, because the destructor calls it: the posted closure runs
  // when the object no longer exists, so it cannot capture `this`.
  static void release(WebKitScriptMessageReply* reply, JSCContext* context) {
    if (!reply) return;
    if (on_main_thread()) {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
      return;
    }
    post_main([reply, context] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

}  // namespace

bool is_app_url(std::string_view uri) { return uri.starts_with(kGtkAppUrlPrefix); }

// The order counts. The visual is chosen before the window is realised, the content manager is
// filled before the view is made with it, and the page is loaded after the handlers are connected,
// so its first message or navigation is not missed.
GtkShellWindow::GtkShellWindow(GtkWindowOwner& app, const WindowRecord& record, WebKitWebContext* context,
                               const std::string& script)
    : Window(record.label),
      app_(app),
      resizable_(record.resizable),
      min_width_(record.min_width),
      min_height_(record.min_height) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // Owned here, not by GTK's toplevel list, so the destructor decides when it goes.
  g_object_ref_sink(window_);
  gtk_window_set_title(window_, record.title.c_str());

  if (record.transparent) {
    // Fixed at creation: an X window's visual cannot change once it exists.
    GdkScreen* screen = gtk_widget_get_screen(widget());
    // Without an RGBA visual the window keeps the default one and is simply not see-through.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(widget(), visual);
    // Stops GTK from painting the theme's background behind the page.
    gtk_widget_set_app_paintable(widget(), TRUE);
  }

  manager_ = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kMessageHandler, nullptr);
  g_signal_connect(manager_, "script-message-with-reply-received::marevo", G_CALLBACK(on_script_message), this);
  // The bridge script goes only into top-level pages under the app's address; frames and blank
  // documents do not get it.
  const char* allow[] = {"marevo://app/*", nullptr};
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager_, user_script);
  webkit_user_script_unref(user_script);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (app.page_console()) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);

  // The context and the content manager can be given only at construction, hence g_object_new with
  // properties.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager_,
                                       "settings", settings, nullptr));
  g_object_unref(settings);
  // Sinks the floating reference, so the view stays valid for the destructor even after its
  // container is destroyed.
  g_object_ref_sink(view_);
  if (record.transparent) {
    // The view paints its own opaque background unless told otherwise, which would hide the
    // window's transparency.
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
  if (!record.decorations && record.resizable) {
    // Without a frame the window manager offers no edges to resize by:
    // a thin band of the window's own around the page starts the resize.
    // The page stays the drop target, so dropped files reach it.
    resize_band_ = true;
    gtk_container_set_border_width(GTK_CONTAINER(window_), kResizeBorder);
    // The theme's light grey would frame the dark page; the band takes the
    // page's own dark edge colour instead.
    GtkCssProvider* band = gtk_css_provider_new();
    gtk_css_provider_load_from_data(band, "window { background-color: #0d1520; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget()), GTK_STYLE_PROVIDER(band),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(band);
    // GDK reports only the event kinds a window has asked for; without these the band would never
    // see the pointer.
    gtk_widget_add_events(widget(), GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(window_, "button-press-event", G_CALLBACK(on_edge_press), this);
    g_signal_connect(window_, "motion-notify-event", G_CALLBACK(on_edge_motion), this);
    g_signal_connect(window_, "leave-notify-event", G_CALLBACK(on_edge_leave), this);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));

  gtk_window_set_default_size(window_, record.width, record.height);
  if (!record.resizable)
    fix_size(record.width, record.height);
  else
    apply_min_size();
  // Both coordinates are needed; with just one set, the position is left to the window manager.
  if (record.x && record.y) gtk_window_move(window_, *record.x, *record.y);
  gtk_window_set_decorated(window_, record.decorations);
  gtk_window_set_keep_above(window_, record.always_on_top);
  gtk_window_set_skip_taskbar_hint(window_, record.skip_taskbar);
  gtk_window_set_skip_pager_hint(window_, record.skip_taskbar);
  gtk_window_set_focus_on_map(window_, record.focus);
  if (record.maximized) gtk_window_maximize(window_);
  if (record.fullscreen) gtk_window_fullscreen(window_);

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_scale_factor), this);

  // A starting point for on_configure: a first configure event with the same rectangle then
  // reports neither a move nor a resize.
  if (auto rect = outer_rect()) last_rect_ = rect.value();

  webkit_web_view_load_uri(view_, (std::string(kGtkAppUrlPrefix) + record.page).c_str());
  if (record.visible) gtk_widget_show(widget());
}

// Handlers go first, since destroying the widgets can itself emit signals. The window is destroyed
// next, while the references held here keep all three pointers valid, and those are dropped last.
GtkShellWindow::~GtkShellWindow() {
  // Nothing may call back into a window that is going away.
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(manager_, this);
  webkit_user_content_manager_unregister_script_message_handler(manager_, kMessageHandler);
  gtk_widget_destroy(widget());
  g_object_unref(view_);
  g_object_unref(window_);
  g_object_unref(manager_);
}

// In physical pixels, with the window manager's frame included while the window is mapped. At
// scale 2 a logical frame of 810 by 640 at 10, 20 comes out as 1620 by 1280 at 20, 40.
base::Result<Rect> GtkShellWindow::outer_rect() const {
  const int s = scale();
  GdkWindow* gdk = gtk_widget_get_window(widget());
  if (gdk && gtk_widget_get_mapped(widget())) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    return Rect{frame.x * s, frame.y * s, frame.width * s, frame.height * s};
  }
  // Not on screen: the position and size it will be shown at.
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(window_, &x, &y);
  gtk_window_get_size(window_, &width, &height);
  return Rect{x * s, y * s, width * s, height * s};
}

// Takes the outer rectangle and refuses an empty one. For a decorated window at scale 1 with a
// frame of 810 by 640 around an inside of 800 by 600, asking for 1000 by 700 resizes the inside to
// 990 by 660. An unmapped window has no frame to measure yet, so its size is used as given.
base::Status GtkShellWindow::set_rect(const Rect& rect) {
  if (rect.width <= 0 || rect.height <= 0) return base::Status::failure("a window needs a positive size");
  const double s = scale();
  int width = static_cast<int>(std::lround(rect.width / s));
  int height = static_cast<int>(std::lround(rect.height / s));
  // The size asked for is the outer one; GTK sizes the inside. Both sizes
  // are asked of the X server: GDK's own size of the window lags behind
  // a resize still under way, and the difference would pass for a frame.
  GdkWindow* gdk = gtk_widget_get_window(widget());
  if (gdk && gtk_widget_get_mapped(widget()) && gtk_window_get_decorated(window_)) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    int inner_x = 0, inner_y = 0, inner_width = 0, inner_height = 0;
    gdk_window_get_geometry(gdk, &inner_x, &inner_y, &inner_width, &inner_height);
    // Never below zero, so an inside reported larger than its frame cannot make the window grow.
    width -= std::max(0, frame.width - inner_width);
    height -= std::max(0, frame.height - inner_height);
  }
  // GTK does not accept a size of zero, which a small rectangle less its frame, or rounding at a
  // high scale, could give.
  width = std::max(1, width);
  height = std::max(1, height);
  // Rounded down on both sides of zero: at scale 2, x = -3 gives -2, where a plain cast would give
  // -1 and shift windows left of the origin the other way.
  gtk_window_move(window_, static_cast<int>(std::floor(rect.x / s)), static_cast<int>(std::floor(rect.y / s)));
  // The fixed size is renewed before the resize, so both ask for the same numbers.
  if (!resizable_) fix_size(width, height);
  gtk_window_resize(window_, width, height);
  return base::Status::success();
}

base::Status GtkShellWindow::set_position(int x, int y) {
  // Physical pixels, as set_rect takes them; GTK places in logical ones.
  const double s = scale();
  gtk_window_move(window_, static_cast<int>(std::floor(x / s)), static_cast<int>(std::floor(y / s)));
  return base::Status::success();
}

base::Status GtkShellWindow::set_owner(const Window* owner) {
  // The owner is one of this shell's windows, or none.
  const auto* parent = dynamic_cast<const GtkShellWindow*>(owner);
  // The cast gives null both for no owner and for a window of another kind; testing `owner` as
  // well tells them apart. A null owner is valid and undoes the tie.
  if (owner && !parent) return base::Status::failure("window `" + label() + "` can only belong to a shell window");
  gtk_window_set_transient_for(window_, parent ? parent->window_ : nullptr);
  return base::Status::success();
}

// Zero is accepted and means no minimum. The values are stored before apply_min_size, which takes
// no arguments.
base::Status GtkShellWindow::set_min_size(int width, int height) {
  if (width < 0 || height < 0) return base::Status::failure("a minimum size cannot be negative");
  min_width_ = width;
  min_height_ = height;
  apply_min_size();
  return base::Status::success();
}

// An empty optional is a success that found no monitor; a failure means the window's rectangle
// could not be had.
base::Result<std::optional<MonitorInfo>> GtkShellWindow::current_monitor() const {
  GdkDisplay* display = gtk_widget_get_display(widget());
  GdkMonitor* monitor = nullptr;
  GdkWindow* gdk = gtk_widget_get_window(widget());
  if (gdk && gtk_widget_get_mapped(widget())) {
    monitor = gdk_display_get_monitor_at_window(display, gdk);
  } else {
    // Not on screen: the monitor it will be shown on, by its centre.
    auto rect = outer_rect();
    if (!rect) return base::Result<std::optional<MonitorInfo>>::failure(rect.error());
    const int s = scale();
    const Rect r = rect.value();
    // GDK looks up points in logical pixels, so the physical centre is divided by the scale: x
    // 1920 and width 800 at scale 2 give (1920 + 400) / 2 = 1160. Widening to long first keeps the
    // sum from overflowing an int where long is wider.
    const long cx = (static_cast<long>(r.x) + r.width / 2) / s;
    const long cy = (static_cast<long>(r.y) + r.height / 2) / s;
    monitor = gdk_display_get_monitor_at_point(display, static_cast<int>(cx), static_cast<int>(cy));
  }
  if (!monitor) return std::optional<MonitorInfo>();
  return std::optional<MonitorInfo>(monitor_info(monitor));
}

base::Result<std::optional<MonitorInfo>> GtkShellWindow::primary_monitor() const {
  GdkDisplay* display = gtk_widget_get_display(widget());
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // An X11 setup may name no primary monitor; the first one stands in for it.
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::optional<MonitorInfo>();
  return std::optional<MonitorInfo>(monitor_info(monitor));
}

// Called for each pointer move on the band, so it does nothing while the edge stays the same. The
// edge is remembered only once there is a GDK window to set the cursor on; before that, the next
// move tries again.
void GtkShellWindow::set_edge_cursor(ResizeEdge edge) {
  if (!resize_band_ || edge == cursor_edge_) return;
  GdkWindow* gdk = gtk_widget_get_window(widget());
  if (!gdk) return;
  cursor_edge_ = edge;
  const char* name = edge_cursor(edge);
  GdkCursor* cursor = name ? gdk_cursor_new_from_name(gtk_widget_get_display(widget()), name) : nullptr;
  // A null cursor makes the window use its parent's again.
  gdk_window_set_cursor(gdk, cursor);
  if (cursor) g_object_unref(cursor);
}

gboolean GtkShellWindow::on_edge_press(GtkWidget* window, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // Only presses on the band itself: the page's own presses pass by.
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY ||
      event->window != gtk_widget_get_window(window))
    return FALSE;
  // The coordinates count from the GDK window that got the event, so they mean something to
  // edge_at only after the check above.
  const ResizeEdge edge = self->edge_at(event->x, event->y);
  if (edge == ResizeEdge::NoEdge) return FALSE;
  // From here the window manager runs the resize; TRUE below keeps the press from going any
  // further.
  gtk_window_begin_resize_drag(self->window_, gdk_edge(edge), static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
  return TRUE;
}

gboolean GtkShellWindow::on_edge_motion(GtkWidget* window, GdkEventMotion* event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // Motion over the page may reach this handler too, with coordinates of another GDK window, and
  // would be mistaken for the band.
  if (event->window != gtk_widget_get_window(window)) return FALSE;
  self->set_edge_cursor(self->edge_at(event->x, event->y));
  return FALSE;
}

gboolean GtkShellWindow::on_edge_leave(GtkWidget*, GdkEventCrossing*, gpointer data) {
  // Forgets the edge as well as the cursor, so coming back to the same edge sets the cursor
  // afresh.
  static_cast<GtkShellWindow*>(data)->set_edge_cursor(ResizeEdge::NoEdge);
  return FALSE;
}

base::Status GtkShellWindow::set_ignore_cursor(bool ignore) {
  // An empty input shape lets every pointer event through to what lies
  // below; GTK keeps the shape and applies it again if the window is
  // realised anew.
  if (ignore) {
    cairo_region_t* empty = cairo_region_create();
    gtk_widget_input_shape_combine_region(widget(), empty);
    cairo_region_destroy(empty);
  } else {
    // A null region removes the shape, and the whole window takes the pointer again.
    gtk_widget_input_shape_combine_region(widget(), nullptr);
  }
  return base::Status::success();
}

// The caller passes no event, so the pointer's place on the screen is read from the device and
// button 1 is taken as the one held. An unmapped window is refused because the window manager has
// nothing to move.
base::Status GtkShellWindow::start_dragging() {
  if (!gtk_widget_get_mapped(widget())) return base::Status::failure("window `" + label() + "` is not shown");
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget()));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return base::Status::failure("there is no pointer to drag with");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
  return base::Status::success();
}

base::Result<std::uintptr_t> GtkShellWindow::native_handle() const {
  // Realising creates the X window without showing it, so a hidden window has a handle too.
  gtk_widget_realize(widget());
  GdkWindow* gdk = gtk_widget_get_window(widget());
  if (!gdk || !GDK_IS_X11_WINDOW(gdk))
    return base::Result<std::uintptr_t>::failure("window `" + label() + "` has no X11 window");
  return static_cast<std::uintptr_t>(GDK_WINDOW_XID(gdk));
}

// TRUE stops GTK from destroying the window by itself; whether it goes is settled in
// close_requested.
gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // May destroy the window: nothing of it is touched afterwards.
  self->app_.close_requested(self->label());
  return TRUE;
}

// One event kind covers moves and resizes, so the new rectangle is compared with the last. From 0,
// 0 at 800 by 600 to 10, 0 at the same size, only WindowMoved is sent; a drag of the left edge can
// send both.
gboolean GtkShellWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  auto now = self->outer_rect();
  if (!now) return FALSE;
  const Rect rect = now.value();
  const bool moved = !self->last_rect_ || self->last_rect_->x != rect.x || self->last_rect_->y != rect.y;
  const bool resized =
      !self->last_rect_ || self->last_rect_->width != rect.width || self->last_rect_->height != rect.height;
  // Stored before the events go out, so a nested configure event compares with the new rectangle.
  self->last_rect_ = rect;
  // The app and the label are copied out because acting on the first event may remove the window
  // before the second is sent.
  GtkWindowOwner& app = self->app_;
  const std::string label = self->label();
  if (moved) app.window_event(RunEventKind::WindowMoved, label);
  if (resized) app.window_event(RunEventKind::WindowResized, label);
  return FALSE;
}

// The three flags are taken from the new state on every event, whichever bit changed, so they
// cannot drift from what GDK reports.
gboolean GtkShellWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  self->minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  self->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  self->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  // The manager has answered a maximise or restore: its state is the truth again.
  if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) self->maximize_request_.settled();
  self->update_edges();
  return FALSE;
}

void GtkShellWindow::on_scale_factor(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  self->app_.window_event(RunEventKind::ScaleFactorChanged, self->label());
}

// Reads one call and passes it to the app with the window's label. TRUE on every path tells WebKit
// that the reply is taken care of, even if it comes later.
gboolean GtkShellWindow::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                           gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // The sender is the window whose manager received the message; nothing in
  // the message can name another.
  const std::string label = self->label();
  // Judged by the window's address as the message comes in, before the call can change anything,
  // and passed along for handle_call to act on.
  const bool trusted = is_app_url(self->url());
  // Shared, because the answer object may be copied and outlive this handler; the last copy to go
  // releases the WebKit references.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  Reply answer([pending](bool ok, const base::Json& result) { PendingReply::send(pending, ok, result); });
  // The transport sends its message as text. A page that posts an object straight to the channel
  // is turned away here, not converted.
  if (!jsc_value_is_string(value)) {
    answer.reject("malformed command message");
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  base::Result<base::Json> message = read_call_message(text ? text : "");
  g_free(text);
  if (!message) {
    answer.reject(message.error());
    return TRUE;
  }
  // May destroy the window.
  self->app_.handle_call(label, trusted, message.value(), answer);
  return TRUE;
}

// TRUE means the decision has been made here, by use or ignore; FALSE leaves it to WebKit's
// default.
gboolean GtkShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                          gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // A missing address becomes empty text, which navigation_allowed refuses.
      const std::string_view target = uri ? uri : "";
      if (navigation_allowed(target)) {
        webkit_policy_decision_use(decision);
      } else {
        // The address is the page's to choose: only its start is shown.
        base::report_error("window `" + self->label() + "` refused to leave the app for " +
                           std::string(target.substr(0, 200)));
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // Pages open no windows of their own; the host decides what opens.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      // Nothing is ever downloaded.
      if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// A page's alert, confirm or prompt as the program's own dialog: the
// program's name for a title (WebKit's own shows the page address), the
// page's text, the buttons in the user's language, modal to this window.
gboolean GtkShellWindow::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  // Held in a local so the text pointers given to GTK below stay valid.
  const DialogTexts texts = self->app_.dialog_texts();
  const char* message = webkit_script_dialog_get_message(dialog);
  const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
  // The page's text goes through "%s", so a message such as "50% done" is shown as written and not
  // read as a format.
  GtkWidget* box = gtk_message_dialog_new(
      self->window_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", message ? message : "");
  gtk_window_set_title(GTK_WINDOW(box), self->app_.context().product_name.c_str());
  // An alert has nothing to refuse, so it gets the OK button alone.
  if (!alert) gtk_dialog_add_button(GTK_DIALOG(box), texts.cancel.c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), texts.ok.c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  GtkWidget* entry = nullptr;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    entry = gtk_entry_new();
    const char* initial = webkit_script_dialog_prompt_get_default_text(dialog);
    gtk_entry_set_text(GTK_ENTRY(entry), initial ? initial : "");
    // Enter in the field presses the default button, which is OK.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(box))), entry);
    gtk_widget_show(entry);
  }
  // The page waits for its answer, as it would for WebKit's own dialog.
  const bool confirmed = gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_OK;
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM || type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(dialog, confirmed);
  else if (entry && confirmed)
    webkit_script_dialog_prompt_set_text(dialog, gtk_entry_get_text(GTK_ENTRY(entry)));
  gtk_widget_destroy(box);
  return TRUE;
}

// Only reports the end of the process; the window stays open, and the page is not loaded again
// from here.
void GtkShellWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                               gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory"
                                                                         : "was ended";
  base::report_error("the page of window `" + self->label() + "` " + why);
}

}  // namespace shell
