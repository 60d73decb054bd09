// The studio through the browser shell: a real loopback server and the
// program's own dispatcher, driven with an HTTP client in place of a
// browser.
#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <memory>
#include <string>
#include <thread>

#include "app/app_context.hpp"
#include "app/desktop_wiring.hpp"
#include "commands/dispatcher.hpp"
#include "desktop/state.hpp"
#include "shell/app.hpp"
#include "studio/studio_commands.hpp"
#include "support/environment_guard.hpp"
#include "support/scratch_folder.hpp"

namespace {

// The shell's loop runs on its own thread while the test thread plays the browser. Each window is
// known to the server by a token in its URL, and the fixture keeps these tokens by window label.
class BrowserStudio : public ::testing::Test {
 protected:
  BrowserStudio() {
    // This comes before the context and the desktop state are made, so whatever they read from the
    // variable points into the scratch folder.
    environment.set("LOCALAPPDATA", (home / "local").c_str());
    auto context = app::generate_app_context();
    EXPECT_TRUE(context.ok());
    commands::CommandRegistry registry;
    studio::register_studio_window_commands(registry);
    shell::Builder builder;
    builder.manage(app::make_desktop_state());
    builder.invoke_handler(commands::make_command_handler(std::move(registry)));
    shell::ShellOptions options;
    options.kind = shell::ShellKind::Browser;
    auto built = builder.build(std::move(context.value()), options);
    EXPECT_TRUE(built.ok());
    app = std::move(built.value());
    // Carries the URL from the loop thread to this constructor. The window is created inside
    // run(), so the URL is not known until the loop has started.
    std::promise<std::string> tank_url;
    loop = std::thread([&] {
      app->run(
          [&](shell::App& a) {
            auto created = a.create_window(a.context().windows.front());
            if (!created) return base::Status::failure(created.error());
            tank_url.set_value(created.value()->url());
            return base::Status::success();
          },
          [](shell::App&, shell::RunEvent&) {});
    });
    const std::string url = tank_url.get_future().get();
    origin = url.substr(0, url.find('/', 7));
    tokens["main"] = token_of(url);
  }
  ~BrowserStudio() override {
    // The exit request has to come before the join, or the join would wait for a loop that was
    // never told to end. The join in turn must precede the destruction of the thread object and
    // the app.
    app->request_exit(0);
    loop.join();
  }

  // 14 is the length of "marevo-window=". Everything after it is taken, so the token must be the
  // last part of the URL.
  static std::string token_of(const std::string& url) { return url.substr(url.find("marevo-window=") + 14); }

  // The label picks the token that is sent, and thereby the window in whose name the call is made.
  // A window opened later needs its token stored first.
  base::Json invoke(const std::string& label, const std::string& command, const base::Json& args) {
    httplib::Client client(origin);
    client.set_read_timeout(30);
    httplib::Headers headers{{"Origin", origin}, {"X-Marevo-Window", tokens[label]}};
    auto res = client.Post("/__native/invoke", headers, base::Json{{"cmd", command}, {"args", args}}.dump(),
                           "application/json");
    // A failed request becomes a JSON string, so the caller's comparison fails with readable text
    // instead of reading a response that does not exist.
    if (!res) return "no answer";
    return base::Json::parse(res->body);
  }

  // Members are destroyed in reverse order: the app goes first, then the environment is put back,
  // and the folder goes last.
  test_support::ScratchFolder home{"marevo-browser-studio"};
  test_support::EnvironmentGuard environment;
  std::unique_ptr<shell::App> app;
  std::thread loop;
  std::string origin;
  std::map<std::string, std::string> tokens;
};

TEST_F(BrowserStudio, TheTanksToggleOpensTheStudioPage) {
  const base::Json opened = invoke("main", "toggle_studio", {{"selected", "__draw__"}});
  EXPECT_EQ(opened, (base::Json{{"ok", true}, {"value", nullptr}})) << opened.dump();

  shell::Window* studio = app->window("studio");
  ASSERT_NE(studio, nullptr);
  const std::string url = studio->url();
  EXPECT_EQ(url.rfind(origin + "/panel.html?marevo-window=", 0), 0u) << url;
  // From here on the test can call as the studio too.
  tokens["studio"] = token_of(url);

  // The page's token speaks for the studio: it takes the selection once.
  EXPECT_EQ(invoke("studio", "take_studio_selection", base::Json::object()),
            (base::Json{{"ok", true}, {"value", "__draw__"}}));
  EXPECT_EQ(invoke("studio", "take_studio_selection", base::Json::object()),
            (base::Json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(invoke("studio", "hide_studio", base::Json::object()), (base::Json{{"ok", true}, {"value", nullptr}}));
  // The same command with the same empty arguments gets a different answer, so the caller is known
  // by its token alone.
  EXPECT_EQ(invoke("main", "hide_studio", base::Json::object()),
            (base::Json{{"ok", false}, {"error", "只允许工作台隐藏自身"}}));
}

}  // namespace
