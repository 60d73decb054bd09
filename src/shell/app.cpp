/*
 * Holds the backend-independent half of the application: windows, tray icons, events, page calls
 * and exit. Work from other threads reaches the UI thread through post, which hands closures to
 * the backend's loop; emit, run_on_ui_thread and request_exit build on it and report failure when
 * the loop refuses. A page's message enters at handle_call, passes the origin and grant checks,
 * then goes to dispatch_shell_command or to the program's handler. windows_mutex_ guards windows_,
 * listening_ and held_ and is released before an event is handed to a page; trays and the exit
 * flag have no lock and belong to the UI thread.
 */
#include "shell/app.hpp"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "base/fatal.hpp"
#include "base/report.hpp"
#include "base/short_text.hpp"
#include "platform/files.hpp"
#include "platform/known_folders.hpp"
#include "shell/bridge_script.hpp"

namespace shell {

namespace {

constexpr std::string_view kListen = "plugin:event|listen";
constexpr std::string_view kUnlisten = "plugin:event|unlisten";
constexpr std::string_view kStartDragging = "plugin:window|start_dragging";

// What one window may ask to hear, and what one event may carry: a page
// must not grow the host without bound.
constexpr std::size_t kMaxListenedEvents = 256;
constexpr std::size_t kMaxEventNameBytes = 256;
// Measured on the serialised JSON text, so a payload of exactly 1048576 bytes still passes.
constexpr std::size_t kMaxEventPayloadBytes = 1024 * 1024;

bool is_shell_command(std::string_view name) { return name.starts_with("plugin:"); }

}  // namespace

App::App(Context context, std::shared_ptr<ManagedStates> states, CommandHandler handler, std::vector<std::string> args)
    : context_(std::move(context)),
      states_(std::move(states)),
      handler_(std::move(handler)),
      args_(std::move(args)),
      ui_thread_(std::this_thread::get_id()) {
  // data_folders reads context_, so this has to come after the members are initialised.
  platform::set_program_data_folders(data_folders());
}

// The backend part of the object is already destroyed here, so tasks that use it must have been
// stopped in the backend's own destructor.
App::~App() { stop_tasks(); }

base::Result<Window*> App::create_window(const WindowRecord& record) {
  {
    // The label is checked under one lock and inserted under another, so creation has to stay on
    // one thread. In between the mutex is free, because it is not recursive and make_window may
    // lead back into methods that take it.
    std::lock_guard<std::mutex> g(windows_mutex_);
    if (windows_.count(record.label))
      return base::Result<Window*>::failure("a window with the label `" + record.label + "` already exists");
  }
  auto made = make_window(record);
  if (!made) return base::Result<Window*>::failure(made.error());
  Window* raw = made.value().get();
  std::lock_guard<std::mutex> g(windows_mutex_);
  windows_.emplace(record.label, std::move(made.value()));
  return raw;
}

// The pointer is borrowed: App owns the window until forget_window erases it, and the lock no
// longer protects it after the return.
Window* App::window(std::string_view label) {
  std::lock_guard<std::mutex> g(windows_mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

std::vector<std::string> App::window_labels() {
  std::lock_guard<std::mutex> g(windows_mutex_);
  std::vector<std::string> labels;
  for (auto& [label, w] : windows_) labels.push_back(label);
  return labels;
}

base::Result<TrayIcon*> App::create_tray_icon(const TrayIconRecord& record, TrayHandlers handlers) {
  if (trays_.count(record.id))
    return base::Result<TrayIcon*>::failure("a tray icon with the id `" + record.id + "` already exists");
  auto made = make_tray_icon(record);
  if (!made) return base::Result<TrayIcon*>::failure(made.error());
  TrayIcon* raw = made.value().get();
  trays_.emplace(record.id, Tray{std::move(made.value()), std::move(handlers)});
  return raw;
}

TrayIcon* App::tray_icon(std::string_view id) {
  auto it = trays_.find(id);
  return it == trays_.end() ? nullptr : it->second.icon.get();
}

void App::fire_tray_menu(const std::string& tray, const std::string& item) {
  auto it = trays_.find(tray);
  if (it == trays_.end() || !it->second.handlers.on_menu) return;
  // A copy: the handler may rebuild the menu that called it.
  auto handler = it->second.handlers.on_menu;
  handler(*this, item);
}

void App::fire_tray_click(const std::string& tray, TrayClick click) {
  auto it = trays_.find(tray);
  if (it == trays_.end() || !it->second.handlers.on_icon) return;
  auto handler = it->second.handlers.on_icon;
  handler(*this, click);
}

// Listened names and held events go with the window, so a later window of the same label starts
// with neither. The Window is destroyed while the mutex is held, so its destructor must not call a
// method that locks it again.
void App::forget_window(const std::string& label) {
  std::lock_guard<std::mutex> g(windows_mutex_);
  listening_.erase(label);
  held_.erase(label);
  windows_.erase(label);
}

base::Status App::emit(std::string_view event, const base::Json& payload, const EmitTarget& target) {
  // A payload may carry outside text: a byte that is not UTF-8 is replaced.
  std::string text = base::compact_json(payload);
  if (text.size() > kMaxEventPayloadBytes)
    return base::Status::failure("the payload of " + std::string(event) + " is larger than 1 MiB");
  // Success means queued, not delivered. Who listens is decided when the closure runs, and an
  // event for a label that has no window by then is dropped without an error.
  const bool posted = post([this, event = std::string(event), text = std::move(text), target] {
    std::vector<Window*> targets;
    {
      std::lock_guard<std::mutex> g(windows_mutex_);
      for (auto& [label, w] : windows_) {
        if (target.label && *target.label != label) continue;
        auto l = listening_.find(label);
        const bool listens = l != listening_.end() && l->second.count(event);
        // Only an event meant for this one window waits for its page; a
        // broadcast reaches whoever listens now.
        if (target.label && !listens) hold_event(label, event, text);
        if (!listens) continue;
        // A newer event of the name supersedes one still waiting.
        if (auto h = held_.find(label); h != held_.end()) h->second.erase(event);
        targets.push_back(w.get());
      }
    }
    // Delivered outside the lock, from raw pointers, so windows have to be forgotten on this same
    // thread.
    for (Window* w : targets) deliver_event(*w, event, text);
  });
  if (!posted) return base::Status::failure(std::string(kQuittingError));
  return base::Status::success();
}

void App::hold_event(const std::string& label, const std::string& event, const std::string& text) {
  // With 256 names held, a new name is dropped silently, while a new payload for a name already
  // held still replaces the old one.
  auto& held = held_[label];
  // As many names as a page may listen to; each name keeps its last event.
  if (held.size() >= kMaxListenedEvents && !held.count(event)) return;
  held[event] = text;
}

void App::deliver_held_event(const std::string& label, const std::string& event) {
  Window* target = nullptr;
  std::string text;
  {
    std::lock_guard<std::mutex> g(windows_mutex_);
    auto h = held_.find(label);
    if (h == held_.end()) return;
    auto e = h->second.find(event);
    if (e == h->second.end()) return;
    auto l = listening_.find(label);
    // Unlistened before this ran: it waits for the next listen.
    if (l == listening_.end() || !l->second.count(event)) return;
    auto w = windows_.find(label);
    if (w == windows_.end()) return;
    // The text is moved out before the erase, which destroys the entry it lives in.
    text = std::move(e->second);
    h->second.erase(e);
    if (h->second.empty()) held_.erase(h);
    target = w->second.get();
  }
  // Handed over once: a page that listens again (a reload) does not get it twice.
  deliver_event(*target, event, text);
}

bool App::post(std::function<void()> closure) { return post_to_loop(std::move(closure)); }

// The caller must not hold a lock that `work` needs, or both threads wait on each other. Because
// the caller stays until the posted closure is gone, `work` may capture its local variables by
// reference.
base::Status App::run_on_ui_thread(std::function<void()> work) {
  // Posting and waiting from the UI thread itself would block the very loop that has to run the
  // closure.
  if (on_ui_thread()) {
    work();
    return base::Status::success();
  }
  struct Waiter {
    std::mutex mutex;
    std::condition_variable settled;
    bool released = false;
    bool ran = false;
  };
  // Released with the closure's last copy, run or dropped: a loop that
  // stops drops what still waits, and that wakes the caller.
  struct Release {
    explicit Release(std::shared_ptr<Waiter> w) : waiter(std::move(w)) {}
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;
    std::shared_ptr<Waiter> waiter;
    ~Release() {
      std::lock_guard<std::mutex> g(waiter->mutex);
      waiter->released = true;
      waiter->settled.notify_all();
    }
  };
  auto waiter = std::make_shared<Waiter>();
  // std::function needs a copyable closure and may copy it, so the copies share one Release, whose
  // destructor runs just once, with the last of them.
  const bool posted = post([release = std::make_shared<Release>(waiter), work = std::move(work)] {
    work();
    std::lock_guard<std::mutex> g(release->waiter->mutex);
    // Set only after `work` has returned, which is how the waiting thread tells a finished closure
    // from a dropped one.
    release->waiter->ran = true;
  });
  if (!posted) return base::Status::failure(std::string(kQuittingError));
  std::unique_lock<std::mutex> lk(waiter->mutex);
  // Waits for `released` rather than `ran`, since a dropped closure never sets `ran`. The
  // predicate also covers a release that came before the wait began.
  waiter->settled.wait(lk, [&] { return waiter->released; });
  if (!waiter->ran) return base::Status::failure(std::string(kQuittingError));
  return base::Status::success();
}

void App::spawn(std::function<void()> task) { tasks_.spawn(std::move(task)); }

// True means only that the request was queued; the callback may still cancel it.
bool App::request_exit(int code) {
  // Refused only when the loop is stopping already.
  return post([this, code] {
    RunEvent ev;
    ev.kind = RunEventKind::ExitRequested;
    ev.exit_code = code;
    // A cancelled request leaves exiting_ unset, so a later one can still end the program.
    if (fire_run_event(ev)) return;
    // Two requests may both be queued; the second still fires ExitRequested, but Exit and
    // quit_loop happen once.
    if (exiting_) return;
    exiting_ = true;
    RunEvent last;
    last.kind = RunEventKind::Exit;
    fire_run_event(last);
    quit_loop(code);
  });
}

// The callback changes this local copy, so its verdict reaches the caller only through the return
// value.
bool App::fire_run_event(RunEvent event) {
  if (on_event_) on_event_(*this, event);
  return event.prevented;
}

base::Result<std::filesystem::path> App::local_data_dir() const {
  return platform::app_local_data_dir(context_.identifier);
}

base::Result<std::filesystem::path> App::roaming_data_dir() const {
  return platform::app_roaming_data_dir(context_.identifier);
}

// A folder that cannot be resolved is left out, so the list may hold fewer than four entries, or
// none.
std::vector<std::filesystem::path> App::data_folders() const {
  std::vector<std::filesystem::path> folders;
  for (auto folder : {local_data_dir(), roaming_data_dir()})
    if (folder) folders.push_back(folder.value());
  // The vault and the sealing key hang from the roots under the product's
  // own name.
  for (auto root : {platform::local_app_data_root(), platform::roaming_app_data_root()})
    if (root) folders.push_back(root.value() / context_.product_name);
  return folders;
}

base::Result<std::filesystem::path> App::webview_data_dir() const {
  auto local = local_data_dir();
  if (!local) return local;
  return local.value() / "M2WebView";
}

int App::run(SetupCallback setup, RunEventCallback on_event) {
  on_event_ = std::move(on_event);
  // Taken again because the loop's thread need not be the one that constructed the App;
  // on_ui_thread compares against this value.
  ui_thread_ = std::this_thread::get_id();
  int setup_failed = 0;
  int code = run_loop([&] {
    base::Status s = setup ? setup(*this) : base::Status::success();
    if (!s) {
      base::report_error(s.error());
      setup_failed = 1;
      quit_loop(1);
    }
  });
  // Here, bounded, so that a task let go is known before the program ends.
  stop_tasks();
  // A failed setup yields 1 whatever code the loop itself returns.
  return setup_failed ? 1 : code;
}

// Grants are exact command names for each window label; a label without an entry may call nothing.
bool App::permitted(const std::string& label, const std::string& command) const {
  auto it = context_.grants.find(label);
  if (it == context_.grants.end()) return false;
  return std::find(it->second.begin(), it->second.end(), command) != it->second.end();
}

// The checks run in order of shape, origin and grant, and nothing from the body is used before
// they pass. Each refusal answers the reply, so the page's call does not stay open.
void App::handle_call(const std::string& window_label, bool origin_trusted, const base::Json& message, Reply reply) {
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    reply.reject("malformed command message");
    return;
  }
  Invoke call;
  call.command = message["cmd"].get<std::string>();
  call.window = window_label;
  if (!origin_trusted) {
    reply.reject("command " + base::echoed_name(call.command) +
                 " not allowed: the page is not served by this application");
    return;
  }
  if (!permitted(window_label, call.command)) {
    reply.reject("command " + base::echoed_name(call.command) + " not allowed for window `" + window_label + "`");
    return;
  }
  // When a message has both, `bytes` wins and `args` is ignored; with neither, the call goes on
  // with its default arguments.
  if (message.contains("bytes")) {
    if (!message["bytes"].is_string()) {
      reply.reject("malformed command message");
      return;
    }
    call.byte_body = true;
    call.bytes = message["bytes"].get<std::string>();
  } else if (message.contains("args")) {
    call.args = message["args"];
  }
  // Names with the plugin prefix end here, known or not, so the program's handler never sees them;
  // they need a grant like any other command.
  if (is_shell_command(call.command)) {
    dispatch_shell_command(window_label, call.command, call.args, reply);
    return;
  }
  // The reply now belongs to the call, so the rejection below has to go through call.reply. A
  // handler that answers false must therefore leave it in place and unanswered.
  call.reply = std::move(reply);
  if (!handler_ || !handler_(*this, call))
    call.reply.reject("command " + base::echoed_name(call.command) + " not found");
}

void App::dispatch_shell_command(const std::string& label, const std::string& command, const base::Json& args,
                                 const Reply& reply) {
  if (command == kListen || command == kUnlisten) {
    if (!args.is_object() || !args.contains("event") || !args["event"].is_string()) {
      reply.reject("invalid argument `event` for command " + command + ": expected a string");
      return;
    }
    // This refers into `args`, which may be gone when the posted closure runs; the closure's
    // capture makes its own copy of the string.
    const std::string& event = args["event"].get_ref<const std::string&>();
    if (event.size() > kMaxEventNameBytes) {
      reply.reject("invalid argument `event` for command " + command + ": longer than 256 bytes");
      return;
    }
    bool held = false;
    {
      std::lock_guard<std::mutex> g(windows_mutex_);
      if (command == kListen) {
        auto& names = listening_[label];
        // At 256 names a repeated listen to a known name still succeeds; only a new name is
        // refused.
        if (names.size() >= kMaxListenedEvents && !names.count(event)) {
          reply.reject("window `" + label + "` listens to 256 events already");
          return;
        }
        // Recorded under the lock that emit's closure takes, so an event for this window is either
        // held already and found just below, or sees the page as listening and is delivered
        // directly.
        names.insert(event);
        auto h = held_.find(label);
        held = h != held_.end() && h->second.count(event);
      } else if (auto it = listening_.find(label); it != listening_.end()) {
        // Unlistening a name that was never listened to is answered as a success too, and events
        // already held are kept.
        it->second.erase(event);
      }
    }
    reply.resolve(nullptr);
    // After the answer, on the UI thread, as every event is delivered.
    if (held) (void)post([this, label, event] { deliver_held_event(label, event); });
    return;
  }
  if (command == kStartDragging) {
    Window* w = window(label);
    if (!w) {
      reply.reject("window `" + label + "` not found");
      return;
    }
    base::Status s = w->start_dragging();
    if (s)
      reply.resolve(nullptr);
    else
      reply.reject(s.error());
    return;
  }
  reply.reject("command " + base::echoed_name(command) + " not found");
}

std::string App::bridge_script() const { return make_bridge_script(bridge_transport(), context_.page_settings); }

// The states exist before the App does, so values can be managed while the application is still
// being put together.
Builder::Builder() : states_(std::make_shared<ManagedStates>()) {}

}  // namespace shell
