#pragma once
// The application as the host sees it: managed state, windows by label,
// events, the UI thread and the task runtime. Written once; each backend
// (gtk, browser) implements only the primitives at the bottom.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "shell/context.hpp"
#include "shell/invoke.hpp"
#include "shell/managed_state.hpp"
#include "shell/task_runtime.hpp"
#include "shell/tray.hpp"
#include "shell/window.hpp"

namespace shell {

class App;

// Where an event goes: every window, or the window with this label.
struct EmitTarget {
  std::optional<std::string> label;
  static EmitTarget all() { return {}; }
  static EmitTarget window(std::string label) { return {std::move(label)}; }
};

enum class RunEventKind { Ready, WindowMoved, WindowResized, ScaleFactorChanged, CloseRequested, ExitRequested, Exit };

struct RunEvent {
  RunEventKind kind = RunEventKind::Ready;
  std::string window;            // window events only
  std::optional<int> exit_code;  // exit requests only
  bool prevented = false;        // set by the callback to cancel a close or an exit
};

using CommandHandler = std::function<bool(App&, Invoke&)>;  // false: not a command it knows
using SetupCallback = std::function<base::Status(App&)>;
using RunEventCallback = std::function<void(App&, RunEvent&)>;

// What the tray icon's clicks and menu choices run (UI thread).
struct TrayHandlers {
  std::function<void(App&, const std::string& item)> on_menu;
  std::function<void(App&, TrayClick)> on_icon;
};

// The buttons of the program's own answer to a page's alert or confirm.
struct DialogTexts {
  std::string ok = "OK";
  std::string cancel = "Cancel";
};

enum class ShellKind { Gtk, Browser };

struct ShellOptions {
  ShellKind kind = ShellKind::Gtk;
  std::vector<std::string> args;  // the command line, without the program name
};

// The restart code of an exit request.
inline constexpr int kRestartExitCode = 2147483647;

class App {
 public:
  virtual ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const Context& context() const { return context_; }
  const std::vector<std::string>& args() const { return args_; }

  template <class T>
  T& state() {
    return states_->get<T>();
  }
  template <class T>
  T& manage(std::unique_ptr<T> value) {
    return states_->manage(std::move(value));
  }

  // Windows, on the UI thread. Creating a label that exists fails.
  base::Result<Window*> create_window(const WindowRecord& record);
  Window* window(std::string_view label);
  std::vector<std::string> window_labels();

  // Tray icons, on the UI thread. Creating an id that exists fails.
  base::Result<TrayIcon*> create_tray_icon(const TrayIconRecord& record, TrayHandlers handlers);
  TrayIcon* tray_icon(std::string_view id);

  // From any thread.
  base::Status emit(std::string_view event, const base::Json& payload, const EmitTarget& target);
  // Runs `closure` on the UI thread. False once the loop is stopping: the
  // closure is then dropped unrun (a call it carries is answered).
  bool post(std::function<void()> closure);
  // Runs `work` on the UI thread and waits until it has run; on the UI
  // thread itself it runs at once. Fails with the quitting text, `work`
  // unrun, once the loop has stopped or when it stops first.
  base::Status run_on_ui_thread(std::function<void()> work);
  // The same for work with an answer: its value or error, or the quitting
  // text.
  template <class R, class Work>
  R call_on_ui_thread(Work&& work) {
    std::optional<R> answer;
    base::Status ran = run_on_ui_thread([&] { answer.emplace(work()); });
    if (!ran) return R::failure(ran.error());
    return std::move(*answer);
  }
  void spawn(std::function<void()> task);
  bool on_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }
  // Asks to exit: the run-event callback sees ExitRequested and may cancel it.
  // False when the request could not be delivered: the loop is stopping.
  bool request_exit(int code);

  // The local and roaming application-data folders of the identifier.
  base::Result<std::filesystem::path> local_data_dir() const;
  base::Result<std::filesystem::path> roaming_data_dir() const;
  // Every folder the program keeps its own files in: both folders above
  // and the product's folders beside them. A settings file's link may lead
  // only into these.
  std::vector<std::filesystem::path> data_folders() const;
  // Where both windows keep their page storage.
  base::Result<std::filesystem::path> webview_data_dir() const;

  // Runs the event loop: calls `setup` once when the loop is ready, then
  // feeds run events to `on_event`. Returns the exit code.
  int run(SetupCallback setup, RunEventCallback on_event);

  // Page → host entry for the backends: `origin_trusted` is the backend's
  // verdict that the sending page is one of ours.
  void handle_call(const std::string& window_label, bool origin_trusted, const base::Json& message, Reply reply);

  // The script every page gets before its own code runs.
  std::string bridge_script() const;

  // Where a backend that answers a page's dialogs itself takes its button
  // texts (the user's language, read at each dialog). UI thread.
  void set_dialog_texts(std::function<DialogTexts()> source) { dialog_texts_ = std::move(source); }
  DialogTexts dialog_texts() const { return dialog_texts_ ? dialog_texts_() : DialogTexts{}; }

 protected:
  App(Context context, std::shared_ptr<ManagedStates> states, CommandHandler handler, std::vector<std::string> args);

  // ---- backend primitives ----
  virtual base::Result<std::unique_ptr<Window>> make_window(const WindowRecord& record) = 0;
  virtual base::Result<std::unique_ptr<TrayIcon>> make_tray_icon(const TrayIconRecord& record) = 0;
  // Runs until quit_loop; `ready` is called on the UI thread first.
  virtual int run_loop(const std::function<void()>& ready) = 0;
  // Stops the loop. From then on posts are refused, and closures still
  // waiting are dropped unrun (LoopQueue), so the loop ends at once.
  virtual void quit_loop(int code) = 0;
  // False when refused: the loop is stopping.
  virtual bool post_to_loop(std::function<void()> closure) = 0;
  // Hands one event to the page of `window` (UI thread).
  virtual void deliver_event(Window& window, const std::string& event, const std::string& payload_json) = 0;
  // The transport half of the bridge script.
  virtual std::string bridge_transport() const = 0;

  // For backends: a run event to the callback (UI thread); answers whether
  // it was prevented.
  bool fire_run_event(RunEvent event);
  void forget_window(const std::string& label);
  // For backends: the user chose a menu item or clicked the icon (UI thread).
  void fire_tray_menu(const std::string& tray, const std::string& item);
  void fire_tray_click(const std::string& tray, TrayClick click);
  // Drops the tray icons; a backend whose icons need its toolkit calls it
  // in its destructor.
  void forget_trays() { trays_.clear(); }
  // Joins the task runtime. Each backend calls it first in its destructor,
  // so no task outlives the members it may reach.
  void stop_tasks() { tasks_.stop(); }

 private:
  friend class Builder;
  void dispatch_shell_command(const std::string& label, const std::string& command, const base::Json& args,
                              const Reply& reply);
  bool permitted(const std::string& label, const std::string& command) const;
  // Under windows_mutex_: keeps the event for the window's page.
  void hold_event(const std::string& label, const std::string& event, const std::string& text);
  // UI thread: hands the held event to a page that now listens to it.
  void deliver_held_event(const std::string& label, const std::string& event);

  Context context_;
  std::shared_ptr<ManagedStates> states_;
  CommandHandler handler_;
  std::vector<std::string> args_;
  RunEventCallback on_event_;
  std::thread::id ui_thread_;
  TaskRuntime tasks_;

  std::mutex windows_mutex_;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  std::map<std::string, std::set<std::string>, std::less<>> listening_;  // label -> events
  // Events sent to one window before its page listened to their name, the
  // last of each name: a page that is still loading gets them on its
  // listen. label -> event -> payload text.
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> held_;
  struct Tray {
    std::unique_ptr<TrayIcon> icon;
    TrayHandlers handlers;
  };
  std::map<std::string, Tray, std::less<>> trays_;  // UI thread only
  bool exiting_ = false;
  std::function<DialogTexts()> dialog_texts_;
};

// Collects what the application needs before it is built.
class Builder {
 public:
  Builder();
  template <class T>
  T& manage(std::unique_ptr<T> value) {
    return states_->manage(std::move(value));
  }
  void invoke_handler(CommandHandler handler) { handler_ = std::move(handler); }
  base::Result<std::unique_ptr<App>> build(Context context, const ShellOptions& options);

 private:
  std::shared_ptr<ManagedStates> states_;
  CommandHandler handler_;
};

}  // namespace shell
