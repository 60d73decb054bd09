/*
 * Runs the desktop shell on GTK's main loop and serves each window's web view from the embedded
 * assets. make_gtk_app opens the display, then init builds the web context, the scheme handler and
 * the bridge script, which make_window hands to each window. A page's request goes from
 * on_scheme_request through serve to respond; an event goes the other way, through deliver_event
 * into the page's hook. run_loop and quit_loop share the exit code and a flag for a quit that
 * comes before the loop. Teardown has a fixed order: tasks, trays, windows, then the context.
 */
#include "shell/gtk/gtk_app.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
// Xlib names a type `Status` with a macro; ours is base::Status.
#undef Status

#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/fatal.hpp"
#include "platform/known_folders.hpp"
#include "shell/assets.hpp"
#include "shell/call_messages.hpp"
#include "shell/gtk/gtk_main_loop.hpp"
#include "shell/gtk/gtk_shell_window.hpp"
#include "shell/gtk/gtk_tray.hpp"

namespace shell {
namespace {

// The same scheme as in kGtkAppUrlPrefix. serve tests addresses against that prefix, so changing
// one without the other would turn every request into a 404.
constexpr const char* kScheme = "marevo";
// How often WebKit measures the memory of a web process (its own default: 30 s).
constexpr double kMemoryPollSeconds = 120.0;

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

// Answers one scheme request, whatever the status. The stream and the response are unreferenced at
// the end because WebKit holds its own references by then; the headers are handed over whole to
// the response and must not be freed here.
void respond(WebKitURISchemeRequest* request, const AssetResponse& asset) {
  const gsize size = asset.body.size();
  // The stream must own its bytes: the body goes away before WebKit reads them.
  GInputStream* stream =
      g_memory_input_stream_new_from_data(g_memdup2(asset.body.data(), size), static_cast<gssize>(size), g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(asset.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, asset.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // asset_headers leaves the content type out, so it is added here by hand.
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

// The owner of the windows, the trays and the web context they need. Its constructor only passes
// things on; whatever can fail waits for init, which can return a Status.
class GtkApp final : public GtkWindowOwner {
 public:
  GtkApp(Context context, std::shared_ptr<ManagedStates> states, CommandHandler handler, std::vector<std::string> args)
      : GtkWindowOwner(std::move(context), std::move(states), std::move(handler), std::move(args)) {}

  ~GtkApp() override {
    // A task must not wait for a loop that will never run its closure.
    main_queue().close();
    // The queue is closed first, so post_main already refuses whatever a task still tries to post
    // while it is being stopped.
    stop_tasks();
    // Tray icons and windows go while GTK is still there; windows before
    // the context, which their web views hold.
    forget_trays();
    for (const std::string& label : window_labels()) forget_window(label);
    // Null when init failed before making the context.
    if (web_context_) g_object_unref(web_context_);
  }

  base::Status init();

  void window_event(RunEventKind kind, std::string label) override {
    RunEvent event;
    event.kind = kind;
    event.window = std::move(label);
    fire_run_event(std::move(event));
  }
  void close_requested(std::string label) override;

  bool page_console() const override { return console_; }

 protected:
  base::Result<std::unique_ptr<Window>> make_window(const WindowRecord& record) override;
  base::Result<std::unique_ptr<TrayIcon>> make_tray_icon(const TrayIconRecord& record) override {
    GtkTrayEvents events;
    // A choice runs after the menu has finished with it, so the host may
    // replace the menu while acting on it.
    events.on_menu = [this, tray = record.id](const std::string& item) {
      post([this, tray, item] { fire_tray_menu(tray, item); });
    };
    // The id is copied into the closure, as the record is only borrowed for this call. Unlike a
    // menu choice, a click is passed on at once.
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

  // One reference, taken in init and dropped in the destructor; the windows only borrow the
  // pointer through make_window.
  WebKitWebContext* web_context_ = nullptr;
  std::string script_;
  bool console_ = false;
  int exit_code_ = 0;
  // Set by quit_loop when no loop is running yet, and read by run_loop as its first step.
  bool quit_before_run_ = false;
};

// Must succeed before a window is made: make_window passes on the context and the script set here.
// The data folder comes first, so a missing or unwritable one fails before any WebKit object
// exists. A folder that is already there is no error.
base::Status GtkApp::init() {
  auto dir = webview_data_dir();
  if (!dir) return base::Status::failure(dir.error());
  std::error_code ec;
  std::filesystem::create_directories(dir.value(), ec);
  if (ec) return base::Status::failure("cannot create " + dir.value().string() + ": " + ec.message());
  const std::string path = dir.value().string();

  // Exactly "1" turns the console on; unset, empty or "true" leaves it off.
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
  // The context has taken the settings and the data manager over by now, so both local holds can
  // go.
  webkit_memory_pressure_settings_free(memory);
  g_object_unref(data);

  // Requests come back with `this` as their data, so this object has to outlive the context's use
  // of the handler.
  webkit_web_context_register_uri_scheme(web_context_, kScheme, on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  const Icon& icon = context().default_icon;
  // The pixbuf trusts the sizes it is given, so the pixel count is checked first: 32 by 32 needs
  // exactly 32 * 32 * 4 = 4096 bytes. Anything else, an empty icon included, leaves the default
  // icon unset. The casts come before the multiplication to keep it out of int range.
  if (icon.width > 0 && icon.height > 0 &&
      icon.rgba.size() == static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4) {
    // g_bytes_new copies the pixels and the pixbuf refers to that copy, so neither depends on the
    // context's vector.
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

// Checks the address, then the method, then the path, and answers each failure itself, so WebKit
// gets a finished request on every way out.
void GtkApp::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !is_app_url(uri)) return respond_plain(request, 404, "not found");
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method && std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0)
    return respond_plain(request, 405, "method not allowed");
  // The path arrives percent-encoded; an encoded "/" or NUL is refused.
  const char* raw = webkit_uri_scheme_request_get_path(request);
  // "/a%20b" becomes "/a b", while "/a%2Fb" gives null and so a 404. Without the "/" in the
  // refused set, an encoded slash would turn into a path separator after the address had been
  // split.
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
  // gtk_main_quit has no effect on a loop that has not begun, so an early quit is honoured here,
  // and `ready` never runs.
  if (quit_before_run_) return exit_code_;
  // Lives on this stack frame and is read by the idle source, which therefore must not outlast
  // this call; `ran` tells whether the source is still waiting.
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
          // An exception must not travel through GLib's C frames, so it ends the program here.
          base::fatal(std::string("uncaught exception in set-up: ") + e.what());
        }
        return G_SOURCE_REMOVE;
      },
      &start, nullptr);
  gtk_main();
  // The loop ended before set-up ran. Left in place, the source would keep a pointer to `start`
  // after this function returns. One that has run is gone already and must not be removed twice.
  if (!start.ran) g_source_remove(source);
  return exit_code_;
}

// Keeps the code for run_loop to return and closes the queue, so no later post is accepted, then
// stops the loop or leaves word that it should not start.
void GtkApp::quit_loop(int code) {
  exit_code_ = code;
  main_queue().close();
  if (gtk_main_level() > 0)
    gtk_main_quit();
  else
    quit_before_run_ = true;
}

// Event "moved" with payload {"x":1} becomes window.__marevoEvent("moved", {"x":1}). The payload
// is pasted in as it stands, so it must already be valid JSON. A page that has not set its hook
// yet misses the event without an error, thanks to the && test.
void GtkApp::deliver_event(Window& window, const std::string& event, const std::string& payload_json) {
  static_cast<GtkShellWindow&>(window).evaluate("void (window.__marevoEvent && window.__marevoEvent(" +
                                                event_name_json(event) + ", " + payload_json + "));");
}

// Offers the close to the application first; a true answer keeps the window. Otherwise the window
// is dropped, and when it was the last one the program is asked to exit with code 0.
void GtkApp::close_requested(std::string label) {
  RunEvent event;
  event.kind = RunEventKind::CloseRequested;
  // Copied, not moved: the label is needed again below.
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
  // GTK opens the display here and looks at the allowed backends as it does, so the restriction
  // above has to come first.
  if (!gtk_init_check(nullptr, nullptr))
    return base::Result<std::unique_ptr<App>>::failure("cannot open an X11 display");
  auto app = std::make_unique<GtkApp>(std::move(context), std::move(states), std::move(handler), std::move(args));
  // On failure the half-built app is destroyed on return, and its destructor copes with a context
  // that was never made.
  if (base::Status s = app->init(); !s) return base::Result<std::unique_ptr<App>>::failure(s.error());
  return base::Result<std::unique_ptr<App>>(std::unique_ptr<App>(std::move(app)));
}

}  // namespace shell
