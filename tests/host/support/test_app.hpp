#pragma once
// An in-memory application for host tests: windows are plain records,
// closures posted to the UI thread wait until the test runs them (and are
// refused and dropped once the loop quits, as in the shells), and
// events handed to pages are recorded. Replies of calls can be captured
// and waited for.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/fatal.hpp"
#include "base/json.hpp"
#include "base/result.hpp"
#include "commands/command_table.hpp"
#include "desktop/state.hpp"
#include "shell/app.hpp"
#include "shell/context.hpp"
#include "shell/invoke.hpp"
#include "shell/loop_queue.hpp"
#include "shell/managed_state.hpp"
#include "shell/record_tray.hpp"
#include "shell/record_window.hpp"
#include "shell/window.hpp"
#include "updater/program_updater.hpp"

namespace test_support {

// Failures a test scripts for the next calls of an operation, and the log
// of every operation asked for, failed ones too.
class ScriptedCalls {
 public:
  std::vector<std::string> calls;

  // The next `times` calls of `operation` fail with `error`.
  void fail_next(const std::string& operation, std::string error, int times = 1) {
    scripted_[operation] = {std::move(error), times};
  }

 protected:
  base::Status log_and_check(const char* operation) {
    calls.emplace_back(operation);
    if (auto it = scripted_.find(operation); it != scripted_.end()) {
      std::string error = it->second.first;
      if (--it->second.second <= 0) scripted_.erase(it);
      return base::Status::failure(std::move(error));
    }
    return base::Status::success();
  }

 private:
  std::map<std::string, std::pair<std::string, int>> scripted_;
};

// A window that only remembers what was asked of it. A non-empty
// `fail_with` makes every operation fail with that text; `fail_next` makes
// the next calls of one operation fail.
class TestWindow final : public shell::RecordWindow, public ScriptedCalls {
 public:
  TestWindow(const shell::WindowRecord& r, std::uintptr_t native)
      : shell::RecordWindow(r, native, "test://localhost/" + r.page) {}

  base::Result<shell::Rect> outer_rect() const override {
    if (!fail_with.empty()) return base::Result<shell::Rect>::failure(fail_with);
    return shell::RecordWindow::outer_rect();
  }

  std::string fail_with;

 protected:
  base::Status check(const char* operation) override {
    if (fail_with.empty()) return log_and_check(operation);
    calls.emplace_back(operation);
    return base::Status::failure(fail_with);
  }
};

// A tray icon that only remembers what was asked of it; `fail_next` makes
// the next calls of one operation fail.
class TestTray final : public shell::RecordTray, public ScriptedCalls {
 public:
  explicit TestTray(const shell::TrayIconRecord& r) : shell::RecordTray(r) {}

 protected:
  base::Status check(const char* operation) override { return log_and_check(operation); }
};

// Both windows, with the grants the program gives them.
inline shell::Context test_context() {
  shell::Context c;
  c.product_name = "Marevo";
  c.version = "0.0.0-test";
  c.identifier = "test.marevo";
  auto record = [](std::string label, std::string page, std::string title) {
    shell::WindowRecord r;
    r.label = std::move(label);
    r.page = std::move(page);
    r.title = std::move(title);
    return r;
  };
  c.windows = {record("main", "index.html", "Marevo"), record("studio", "studio.html", "Studio")};
  for (const commands::CommandInfo& row : commands::command_table()) c.commands.emplace_back(row.name);
  c.grants = commands::window_grants();
  return c;
}

class TestApp final : public shell::App {
 public:
  explicit TestApp(shell::CommandHandler handler = {}, shell::Context context = test_context(),
                   std::shared_ptr<shell::ManagedStates> states = std::make_shared<shell::ManagedStates>())
      : shell::App(std::move(context), states, std::move(handler), {}), states_(states) {}
  // As the shells do: no task may outlive the queue it posts to, and, as
  // the program's exit does, no thread of set-up outlives the application.
  ~TestApp() override {
    posted_.close();
    stop_tasks();
    if (states_->has<desktop::State>()) states_->get<desktop::State>().render_budget_thread.lock()->stop_and_join();
    if (states_->has<updater::UpdaterState>()) updater::stop_updater(states_->get<updater::UpdaterState>());
  }

  // Opens the window of the context's record with this label.
  TestWindow& open(const std::string& label) {
    for (const shell::WindowRecord& r : context().windows)
      if (r.label == label) return open(r);
    shell::WindowRecord r;
    r.label = label;
    return open(r);
  }
  TestWindow& open(const shell::WindowRecord& record) {
    auto made = create_window(record);
    if (!made) base::fatal("test window not created: " + made.error());
    return static_cast<TestWindow&>(*made.value());
  }
  TestWindow* test_window(std::string_view label) { return static_cast<TestWindow*>(window(label)); }
  void close(const std::string& label) { forget_window(label); }

  // Runs posted closures, including those they post, until none is left.
  // Answers how many ran.
  std::size_t run_posted() {
    std::size_t ran = 0;
    while (std::function<void()> next = posted_.take()) {
      next();
      ++ran;
    }
    return ran;
  }
  std::size_t posted_count() const { return posted_.waiting(); }

  struct Delivered {
    std::string window;
    std::string event;
    base::Json payload;
  };
  std::vector<Delivered> delivered() const {
    std::lock_guard<std::mutex> g(mutex_);
    return delivered_;
  }

  // Makes the window's page listen to `event`, as its bridge would.
  void listen(const std::string& label, const std::string& event) {
    handle_call(label, true, base::Json{{"cmd", "plugin:event|listen"}, {"args", {{"event", event}}}}, shell::Reply());
  }

  bool fire(shell::RunEvent event) { return fire_run_event(std::move(event)); }

  TestTray* test_tray(std::string_view id) { return static_cast<TestTray*>(tray_icon(id)); }
  // The user chose `item` in the tray's menu, or clicked the icon.
  void choose_tray_item(const std::string& tray, const std::string& item) { fire_tray_menu(tray, item); }
  void click_tray(const std::string& tray, shell::TrayClick click) { fire_tray_click(tray, click); }
  // The next tray icon cannot be created.
  std::string fail_tray_creation;
  std::optional<int> quit_code() const {
    std::lock_guard<std::mutex> g(mutex_);
    return quit_code_;
  }

 protected:
  base::Result<std::unique_ptr<shell::Window>> make_window(const shell::WindowRecord& record) override {
    next_handle_ += 0x100;
    auto w = std::make_unique<TestWindow>(record, next_handle_);
    return base::Result<std::unique_ptr<shell::Window>>(std::move(w));
  }

  base::Result<std::unique_ptr<shell::TrayIcon>> make_tray_icon(const shell::TrayIconRecord& record) override {
    if (!fail_tray_creation.empty())
      return base::Result<std::unique_ptr<shell::TrayIcon>>::failure(std::exchange(fail_tray_creation, {}));
    return base::Result<std::unique_ptr<shell::TrayIcon>>(std::make_unique<TestTray>(record));
  }

  int run_loop(const std::function<void()>& ready) override {
    ready();
    while (std::function<void()> next = posted_.wait_take()) next();
    return quit_code().value_or(0);
  }

  void quit_loop(int code) override {
    {
      std::lock_guard<std::mutex> g(mutex_);
      quit_code_ = code;
    }
    posted_.close();
  }

  bool post_to_loop(std::function<void()> closure) override { return posted_.push(std::move(closure)); }

  void deliver_event(shell::Window& window, const std::string& event, const std::string& payload_json) override {
    std::lock_guard<std::mutex> g(mutex_);
    delivered_.push_back({window.label(), event, base::Json::parse(payload_json)});
  }

  std::string bridge_transport() const override { return "(() => ({ send() {}, onEvent() {} }))"; }

 private:
  std::shared_ptr<shell::ManagedStates> states_;
  mutable std::mutex mutex_;
  shell::LoopQueue posted_;
  std::vector<Delivered> delivered_;
  std::optional<int> quit_code_;
  // Clear of the special values a window position call takes (0, 1, -1, -2).
  std::uintptr_t next_handle_ = 0x1000;
};

// Catches the answer of one call, from whichever thread gives it.
class ReplyCapture {
 public:
  ReplyCapture() : state_(std::make_shared<State>()) {}

  shell::Reply reply() const {
    return shell::Reply([s = state_](bool ok, const base::Json& value) {
      std::lock_guard<std::mutex> g(s->mutex);
      s->answer = Answer{ok, value, std::this_thread::get_id()};
      s->changed.notify_all();
    });
  }

  bool answered() const {
    std::lock_guard<std::mutex> g(state_->mutex);
    return state_->answer.has_value();
  }
  // Waits for the answer; false only if none came for a long while, so a
  // broken test fails instead of hanging.
  bool wait() const {
    std::unique_lock<std::mutex> lk(state_->mutex);
    return state_->changed.wait_for(lk, std::chrono::seconds(30), [&] { return state_->answer.has_value(); });
  }

  // Each of these fails the test when the call was never answered.
  bool ok() const { return get().ok; }
  base::Json value() const { return get().value; }
  std::string error() const {
    const Answer a = get();
    return !a.ok && a.value.is_string() ? a.value.get<std::string>() : std::string();
  }
  std::thread::id thread() const { return get().thread; }

 private:
  struct Answer {
    bool ok = false;
    base::Json value;
    std::thread::id thread;
  };
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Answer> answer;
  };
  // Reading the answer of a call nobody answered fails the test: an
  // unanswered call is a fault, not an empty refusal.
  Answer get() const {
    std::lock_guard<std::mutex> g(state_->mutex);
    if (!state_->answer) {
      ADD_FAILURE() << "the call was never answered";
      return Answer{};
    }
    return *state_->answer;
  }
  std::shared_ptr<State> state_;
};

inline shell::Invoke make_invoke(std::string command, base::Json args, std::string window, shell::Reply reply) {
  shell::Invoke call;
  call.command = std::move(command);
  call.args = std::move(args);
  call.window = std::move(window);
  call.reply = std::move(reply);
  return call;
}

}  // namespace test_support
