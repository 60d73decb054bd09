#include "shell/gtk/gtk_app.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
// Xlib names a type `Status` with a macro; ours is base::Status.
#undef Status

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "base/fatal.hpp"
#include "base/report.hpp"
#include "platform/known_folders.hpp"
#include "shell/assets.hpp"
#include "shell/call_messages.hpp"
#include "shell/gtk/gtk_tray.hpp"
#include "shell/gtk/requested_state.hpp"
#include "shell/gtk/resize_edges.hpp"
#include "shell/loop_queue.hpp"

namespace shell {
namespace {

constexpr const char* kScheme = "marevo";
// How often WebKit measures the memory of a web process (its own default: 30 s).
constexpr double kMemoryPollSeconds = 120.0;
constexpr const char* kMessageHandler = "marevo";

// The page half of the transport. The channel and the JSON functions are
// taken before any page code runs, so a page cannot swap them. The host
// delivers events through a hook the page cannot overwrite.
constexpr const char* kTransport = R"JS(() => {
  const channel = window.webkit.messageHandlers.marevo;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  return {
    async send(message) {
      let text;
      try {
        text = stringify(message);
      } catch (error) {
        throw 'the arguments cannot be sent: ' + String((error && error.message) || error);
      }
      let answer;
      try {
        answer = parse(await channel.postMessage(text));
      } catch (error) {
        throw 'the host cannot be reached';
      }
      if (answer.ok) return answer.value;
      throw answer.error;
    },
    onEvent(dispatch) {
      Object.defineProperty(window, '__marevoEvent', {
        value: (event, payload) => dispatch(event, payload),
        writable: false,
        enumerable: false,
        configurable: false,
      });
    },
  };
})JS";

bool is_app_url(std::string_view uri) { return uri.starts_with(kGtkAppUrlPrefix); }

// Frames may hold blank documents of their own; everything else that is
// not ours stays out of the views.
bool navigation_allowed(std::string_view uri) {
  return is_app_url(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

// The band around a frameless, resizable window's page that resizes it,
// and how far a corner reaches along each edge (logical pixels).
constexpr int kResizeBorder = 4;
constexpr int kResizeCorner = 16;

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
  const int s = std::max(1, gdk_monitor_get_scale_factor(monitor));
  return MonitorInfo{Rect{g.x * s, g.y * s, g.width * s, g.height * s}, static_cast<double>(s)};
}

// What waits for the main loop. GTK never runs nor frees the idle
// sources left when its loop ends, so the closures wait here instead, where
// the loop's end can drop them. There is one main loop in a process; the
// queue is never destroyed, as threads may still post while the process ends.
LoopQueue& main_queue() {
  static LoopQueue* queue = new LoopQueue;
  return *queue;
}

// Runs `closure` on the main loop, in the order posted. False once the loop
// is stopping: the closure is then dropped unrun.
bool post_main(std::function<void()> closure) {
  if (!main_queue().push(std::move(closure))) return false;
  // One idle run for each closure, each taking the oldest.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer) -> gboolean {
        std::function<void()> next = main_queue().take();
        try {
          if (next) next();
        } catch (const std::exception& e) {
          base::fatal(std::string("uncaught exception on the UI thread: ") + e.what());
        }
        return G_SOURCE_REMOVE;
      },
      nullptr, nullptr);
  return true;
}

// The answer to one script message. WebKit objects are touched on the main
// thread only, so an answer from a worker thread is carried over first.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { release(reply_, context_); }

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
    if (!reply_) return;
    JSCValue* value = jsc_value_new_string(context_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
    release(reply_, context_);
    reply_ = nullptr;
    context_ = nullptr;
  }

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

void respond(WebKitURISchemeRequest* request, const AssetResponse& asset) {
  const gsize size = asset.body.size();
  // The stream must own its bytes: the body goes away before WebKit reads them.
  GInputStream* stream =
      g_memory_input_stream_new_from_data(g_memdup2(asset.body.data(), size), static_cast<gssize>(size), g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(asset.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, asset.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset.content_type.c_str());
  for (const auto& [name, value] : asset_headers(asset))
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void respond_plain(WebKitURISchemeRequest* request, int status, const char* text) {
  respond(request, AssetResponse{status, "text/plain; charset=utf-8", text, ""});
}

class GtkShellWindow;

class GtkApp final : public App {
 public:
  GtkApp(Context context, std::shared_ptr<ManagedStates> states, CommandHandler handler, std::vector<std::string> args)
      : App(std::move(context), std::move(states), std::move(handler), std::move(args)) {}

  ~GtkApp() override {
    // A task must not wait for a loop that will never run its closure.
    main_queue().close();
    stop_tasks();
    // Tray icons and windows go while GTK is still there; windows before
    // the context, which their web views hold.
    forget_trays();
    for (const std::string& label : window_labels()) forget_window(label);
    if (web_context_) g_object_unref(web_context_);
  }

  base::Status init();

  // A window's own events, raised on the UI thread. The labels are copies:
  // the callback may close the window that raised them.
  void window_event(RunEventKind kind, std::string label) {
    RunEvent event;
    event.kind = kind;
    event.window = std::move(label);
    fire_run_event(std::move(event));
  }
  void close_requested(std::string label);

  // Page console messages go to the terminal (WebKit writes them to standard error).
  bool page_console() const { return console_; }

 protected:
  base::Result<std::unique_ptr<Window>> make_window(const WindowRecord& record) override;
  base::Result<std::unique_ptr<TrayIcon>> make_tray_icon(const TrayIconRecord& record) override {
    GtkTrayEvents events;
    // A choice runs after the menu has finished with it, so the host may
    // replace the menu while acting on it.
    events.on_menu = [this, tray = record.id](const std::string& item) {
      post([this, tray, item] { fire_tray_menu(tray, item); });
    };
    events.on_click = [this, tray = record.id](TrayClick click) { fire_tray_click(tray, click); };
    return make_gtk_tray_icon(record, std::move(events));
  }
  int run_loop(const std::function<void()>& ready) override;
  void quit_loop(int code) override;
  bool post_to_loop(std::function<void()> closure) override { return post_main(std::move(closure)); }
  void deliver_event(Window& window, const std::string& event, const std::string& payload_json) override;
  std::string bridge_transport() const override { return kTransport; }

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  void serve(WebKitURISchemeRequest* request);

  WebKitWebContext* web_context_ = nullptr;
  std::string script_;
  bool console_ = false;
  int exit_code_ = 0;
  bool quit_before_run_ = false;
};

class GtkShellWindow final : public Window {
 public:
  GtkShellWindow(GtkApp& app, const WindowRecord& record, WebKitWebContext* context, const std::string& script);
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

  GtkApp& app_;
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

// ---- the window ----

GtkShellWindow::GtkShellWindow(GtkApp& app, const WindowRecord& record, WebKitWebContext* context,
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
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(widget(), visual);
    gtk_widget_set_app_paintable(widget(), TRUE);
  }

  manager_ = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kMessageHandler, nullptr);
  g_signal_connect(manager_, "script-message-with-reply-received::marevo", G_CALLBACK(on_script_message), this);
  const char* allow[] = {"marevo://app/*", nullptr};
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager_, user_script);
  webkit_user_script_unref(user_script);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (app.page_console()) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager_,
                                       "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_ref_sink(view_);
  if (record.transparent) {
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

  if (auto rect = outer_rect()) last_rect_ = rect.value();

  webkit_web_view_load_uri(view_, (std::string(kGtkAppUrlPrefix) + record.page).c_str());
  if (record.visible) gtk_widget_show(widget());
}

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
    width -= std::max(0, frame.width - inner_width);
    height -= std::max(0, frame.height - inner_height);
  }
  width = std::max(1, width);
  height = std::max(1, height);
  gtk_window_move(window_, static_cast<int>(std::floor(rect.x / s)), static_cast<int>(std::floor(rect.y / s)));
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

base::Status GtkShellWindow::set_min_size(int width, int height) {
  if (width < 0 || height < 0) return base::Status::failure("a minimum size cannot be negative");
  min_width_ = width;
  min_height_ = height;
  apply_min_size();
  return base::Status::success();
}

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
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::optional<MonitorInfo>();
  return std::optional<MonitorInfo>(monitor_info(monitor));
}

void GtkShellWindow::set_edge_cursor(ResizeEdge edge) {
  if (!resize_band_ || edge == cursor_edge_) return;
  GdkWindow* gdk = gtk_widget_get_window(widget());
  if (!gdk) return;
  cursor_edge_ = edge;
  const char* name = edge_cursor(edge);
  GdkCursor* cursor = name ? gdk_cursor_new_from_name(gtk_widget_get_display(widget()), name) : nullptr;
  gdk_window_set_cursor(gdk, cursor);
  if (cursor) g_object_unref(cursor);
}

gboolean GtkShellWindow::on_edge_press(GtkWidget* window, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // Only presses on the band itself: the page's own presses pass by.
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY ||
      event->window != gtk_widget_get_window(window))
    return FALSE;
  const ResizeEdge edge = self->edge_at(event->x, event->y);
  if (edge == ResizeEdge::NoEdge) return FALSE;
  gtk_window_begin_resize_drag(self->window_, gdk_edge(edge), static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
  return TRUE;
}

gboolean GtkShellWindow::on_edge_motion(GtkWidget* window, GdkEventMotion* event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  if (event->window != gtk_widget_get_window(window)) return FALSE;
  self->set_edge_cursor(self->edge_at(event->x, event->y));
  return FALSE;
}

gboolean GtkShellWindow::on_edge_leave(GtkWidget*, GdkEventCrossing*, gpointer data) {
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
    gtk_widget_input_shape_combine_region(widget(), nullptr);
  }
  return base::Status::success();
}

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
  gtk_widget_realize(widget());
  GdkWindow* gdk = gtk_widget_get_window(widget());
  if (!gdk || !GDK_IS_X11_WINDOW(gdk))
    return base::Result<std::uintptr_t>::failure("window `" + label() + "` has no X11 window");
  return static_cast<std::uintptr_t>(GDK_WINDOW_XID(gdk));
}

gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // May destroy the window: nothing of it is touched afterwards.
  self->app_.close_requested(self->label());
  return TRUE;
}

gboolean GtkShellWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  auto now = self->outer_rect();
  if (!now) return FALSE;
  const Rect rect = now.value();
  const bool moved = !self->last_rect_ || self->last_rect_->x != rect.x || self->last_rect_->y != rect.y;
  const bool resized =
      !self->last_rect_ || self->last_rect_->width != rect.width || self->last_rect_->height != rect.height;
  self->last_rect_ = rect;
  GtkApp& app = self->app_;
  const std::string label = self->label();
  if (moved) app.window_event(RunEventKind::WindowMoved, label);
  if (resized) app.window_event(RunEventKind::WindowResized, label);
  return FALSE;
}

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

gboolean GtkShellWindow::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                           gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // The sender is the window whose manager received the message; nothing in
  // the message can name another.
  const std::string label = self->label();
  const bool trusted = is_app_url(self->url());
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  Reply answer([pending](bool ok, const base::Json& result) { PendingReply::send(pending, ok, result); });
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

gboolean GtkShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                          gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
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
  const DialogTexts texts = self->app_.dialog_texts();
  const char* message = webkit_script_dialog_get_message(dialog);
  const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
  GtkWidget* box = gtk_message_dialog_new(
      self->window_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", message ? message : "");
  gtk_window_set_title(GTK_WINDOW(box), self->app_.context().product_name.c_str());
  if (!alert) gtk_dialog_add_button(GTK_DIALOG(box), texts.cancel.c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), texts.ok.c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  GtkWidget* entry = nullptr;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    entry = gtk_entry_new();
    const char* initial = webkit_script_dialog_prompt_get_default_text(dialog);
    gtk_entry_set_text(GTK_ENTRY(entry), initial ? initial : "");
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

void GtkShellWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                               gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory"
                                                                         : "was ended";
  base::report_error("the page of window `" + self->label() + "` " + why);
}

// ---- the application ----

base::Status GtkApp::init() {
  auto dir = webview_data_dir();
  if (!dir) return base::Status::failure(dir.error());
  std::error_code ec;
  std::filesystem::create_directories(dir.value(), ec);
  if (ec) return base::Status::failure("cannot create " + dir.value().string() + ": " + ec.message());
  const std::string path = dir.value().string();

  console_ = platform::environment_variable("MAREVO_WEBVIEW_CONSOLE").value_or("") == "1";
  script_ = bridge_script();

  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", path.c_str(),
                                                                   "base-cache-directory", path.c_str(), nullptr);
  // Each look at a web process's memory reads every one of its mappings,
  // much of what a covered tank still costs: looked at less often.
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(memory, kMemoryPollSeconds);
  web_context_ = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  g_object_unref(data);

  webkit_web_context_register_uri_scheme(web_context_, kScheme, on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  const Icon& icon = context().default_icon;
  if (icon.width > 0 && icon.height > 0 &&
      icon.rgba.size() == static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4) {
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
    gtk_window_set_default_icon(pixbuf);
    g_object_unref(pixbuf);
    g_bytes_unref(bytes);
  }
  return base::Status::success();
}

void GtkApp::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<GtkApp*>(self)->serve(request);
}

void GtkApp::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !is_app_url(uri)) return respond_plain(request, 404, "not found");
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method && std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0)
    return respond_plain(request, 405, "method not allowed");
  // The path arrives percent-encoded; an encoded "/" or NUL is refused.
  const char* raw = webkit_uri_scheme_request_get_path(request);
  char* path = g_uri_unescape_string(raw ? raw : "", "/");
  if (!path) return respond_plain(request, 404, "not found");
  AssetResponse asset = serve_asset(context(), path);
  g_free(path);
  respond(request, asset);
}

base::Result<std::unique_ptr<Window>> GtkApp::make_window(const WindowRecord& record) {
  return base::Result<std::unique_ptr<Window>>(std::make_unique<GtkShellWindow>(*this, record, web_context_, script_));
}

int GtkApp::run_loop(const std::function<void()>& ready) {
  if (quit_before_run_) return exit_code_;
  struct Start {
    const std::function<void()>* ready;
    bool ran = false;
  } start{&ready};
  // Before anything posted earlier, so set-up sees the loop first.
  const guint source = g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        auto* start = static_cast<Start*>(data);
        start->ran = true;
        try {
          (*start->ready)();
        } catch (const std::exception& e) {
          base::fatal(std::string("uncaught exception in set-up: ") + e.what());
        }
        return G_SOURCE_REMOVE;
      },
      &start, nullptr);
  gtk_main();
  if (!start.ran) g_source_remove(source);
  return exit_code_;
}

void GtkApp::quit_loop(int code) {
  exit_code_ = code;
  main_queue().close();
  if (gtk_main_level() > 0)
    gtk_main_quit();
  else
    quit_before_run_ = true;
}

void GtkApp::deliver_event(Window& window, const std::string& event, const std::string& payload_json) {
  static_cast<GtkShellWindow&>(window).evaluate("void (window.__marevoEvent && window.__marevoEvent(" +
                                                event_name_json(event) + ", " + payload_json + "));");
}

void GtkApp::close_requested(std::string label) {
  RunEvent event;
  event.kind = RunEventKind::CloseRequested;
  event.window = label;
  if (fire_run_event(std::move(event))) return;
  forget_window(label);
  if (window_labels().empty()) request_exit(0);
}

}  // namespace

base::Result<std::unique_ptr<App>> make_gtk_app(Context context, std::shared_ptr<ManagedStates> states,
                                                CommandHandler handler, std::vector<std::string> args) {
  // Window handles, placement and input shapes are X11 facilities.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr))
    return base::Result<std::unique_ptr<App>>::failure("cannot open an X11 display");
  auto app = std::make_unique<GtkApp>(std::move(context), std::move(states), std::move(handler), std::move(args));
  if (base::Status s = app->init(); !s) return base::Result<std::unique_ptr<App>>::failure(s.error());
  return base::Result<std::unique_ptr<App>>(std::unique_ptr<App>(std::move(app)));
}

}  // namespace shell
