// The browser shell in-process: a real loopback server, driven with an HTTP
// client in place of a browser.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/app_context.hpp"
#include "shell/app.hpp"

namespace {

struct Running {
  std::unique_ptr<shell::App> app;
  std::thread loop;
  std::string origin;
  std::map<std::string, std::string> tokens;

  ~Running() {
    if (app) app->request_exit(0);
    if (loop.joinable()) loop.join();
  }
};

std::string token_of(const std::string& url) { return url.substr(url.find("marevo-window=") + 14); }

// Starts the shell with a "main" and a "studio" window; `handler` answers
// routed commands. `main_grants` are granted to main on top of the table's.
std::unique_ptr<Running> start(shell::CommandHandler handler, const std::vector<std::string>& main_grants = {}) {
  auto context = app::generate_app_context();
  EXPECT_TRUE(context.ok());
  for (const std::string& name : main_grants) context.value().grants["main"].push_back(name);
  shell::Builder builder;
  builder.invoke_handler(std::move(handler));
  shell::ShellOptions options;
  options.kind = shell::ShellKind::Browser;
  auto built = builder.build(std::move(context.value()), options);
  EXPECT_TRUE(built.ok());
  auto r = std::make_unique<Running>();
  r->app = std::move(built.value());
  std::promise<void> ready;
  r->loop = std::thread([&r = *r, &ready] {
    r.app->run(
        [&](shell::App& a) {
          for (const char* label : {"main", "studio"}) {
            shell::WindowRecord w;
            w.label = label;
            w.page = "index.html";
            auto created = a.create_window(w);
            if (!created) return base::Status::failure(created.error());
            r.tokens[label] = token_of(created.value()->url());
            std::string url = created.value()->url();
            r.origin = url.substr(0, url.find('/', 7));
          }
          ready.set_value();
          return base::Status::success();
        },
        [](shell::App&, shell::RunEvent&) {});
  });
  ready.get_future().wait();
  return r;
}

base::Json invoke(Running& r, const std::string& label, const base::Json& message) {
  httplib::Client client(r.origin);
  httplib::Headers headers{{"Origin", r.origin}, {"X-Marevo-Window", r.tokens[label]}};
  auto res = client.Post("/__native/invoke", headers, message.dump(), "application/json");
  if (!res) return nullptr;
  return base::Json::parse(res->body);
}

TEST(BrowserShell, CallsCarryTheWindowOfTheirToken) {
  auto r = start([](shell::App&, shell::Invoke& call) {
    if (call.command != "get_tank_state") return false;
    call.reply.resolve(call.window);
    return true;
  });
  EXPECT_EQ(invoke(*r, "main", {{"cmd", "get_tank_state"}}), (base::Json{{"ok", true}, {"value", "main"}}));
  EXPECT_EQ(invoke(*r, "studio", {{"cmd", "get_tank_state"}}), (base::Json{{"ok", true}, {"value", "studio"}}));
}

// A permitted name that no handler takes is answered as not found; a name
// that will never be a command keeps the rule's check apart from which
// commands are built.
TEST(BrowserShell, APermittedCallNoHandlerTakesIsNotFound) {
  auto r = start([](shell::App&, shell::Invoke&) { return false; }, {"no_such_command"});
  EXPECT_EQ(invoke(*r, "main", {{"cmd", "no_such_command"}, {"args", {{"enabled", true}}}}),
            (base::Json{{"ok", false}, {"error", "command no_such_command not found"}}));
  // Without the grant the same name is refused before any handler.
  EXPECT_EQ(invoke(*r, "studio", {{"cmd", "no_such_command"}})["error"],
            "command no_such_command not allowed for window `studio`");
}

TEST(BrowserShell, DuplicateKeysInTheMessageAreRefused) {
  auto r = start([](shell::App&, shell::Invoke& call) {
    call.reply.resolve(call.args);
    return true;
  });
  httplib::Client client(r->origin);
  httplib::Headers headers{{"Origin", r->origin}, {"X-Marevo-Window", r->tokens["main"]}};
  auto res =
      client.Post("/__native/invoke", headers, R"({"cmd":"get_tank_state","cmd":"quit_app"})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
}

TEST(BrowserShell, EventsReachTheirTargetWindowsWhileListening) {
  auto r = start([](shell::App&, shell::Invoke&) { return false; });
  ASSERT_EQ(invoke(*r, "main", {{"cmd", "plugin:event|listen"}, {"args", {{"event", "ping"}}}})["ok"], true);

  std::promise<std::string> received;
  std::atomic<bool> got{false};
  std::thread reader([&] {
    httplib::Client client(r->origin);
    std::string data;
    client.Get(("/__native/events?window=" + r->tokens["main"]).c_str(), [&](const char* bytes, size_t n) {
      data.append(bytes, n);
      if (data.find("\n\n") != std::string::npos && !got.exchange(true)) {
        received.set_value(data);
        return false;
      }
      return true;
    });
  });
  // Not for main: to the studio only, and an event main does not listen to.
  ASSERT_TRUE(r->app->emit("ping", 1, shell::EmitTarget::window("studio")));
  ASSERT_TRUE(r->app->emit("pong", 2, shell::EmitTarget::all()));
  ASSERT_TRUE(r->app->emit("ping", base::Json{{"n", 3}}, shell::EmitTarget::all()));
  auto future = received.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(future.get(), "id: 1\ndata: [\"ping\",{\"n\":3}]\n\n");
  reader.join();
}

// The studio's page is still loading when the host tells it to replay the
// introduction: the event waits for its listen, arrives once, and a second
// listen (a reload) does not bring it back.
TEST(BrowserShell, AnEventForOneWindowWaitsForItsPagesListen) {
  auto r = start([](shell::App&, shell::Invoke&) { return false; });
  ASSERT_TRUE(r->app->emit("onboarding-replay", nullptr, shell::EmitTarget::window("studio")));
  ASSERT_TRUE(r->app->emit("tank-state-changed", 1, shell::EmitTarget::all()));

  std::promise<std::string> received;
  std::atomic<bool> got{false};
  std::thread reader([&] {
    httplib::Client client(r->origin);
    std::string data;
    client.Get(("/__native/events?window=" + r->tokens["studio"]).c_str(), [&](const char* bytes, size_t n) {
      data.append(bytes, n);
      if (data.find("end") != std::string::npos && data.ends_with("\n\n") && !got.exchange(true)) {
        received.set_value(data);
        return false;
      }
      return true;
    });
  });
  auto listen = [&](const char* event) {
    return invoke(*r, "studio", {{"cmd", "plugin:event|listen"}, {"args", {{"event", event}}}})["ok"];
  };
  ASSERT_EQ(listen("tank-state-changed"), true);
  ASSERT_EQ(listen("onboarding-replay"), true);
  ASSERT_EQ(listen("onboarding-replay"), true);
  ASSERT_EQ(listen("end"), true);
  ASSERT_TRUE(r->app->emit("end", nullptr, shell::EmitTarget::all()));
  auto future = received.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(future.get(), "id: 1\ndata: [\"onboarding-replay\",null]\n\nid: 2\ndata: [\"end\",null]\n\n");
  reader.join();
}

}  // namespace

// Set-up can fail right after the server has been bound; the shell must still
// end instead of listening on.
TEST(BrowserShell, AFailedSetUpEndsTheProgram) {
  for (int round = 0; round < 20; ++round) {
    auto context = app::generate_app_context();
    ASSERT_TRUE(context.ok());
    shell::Builder builder;
    shell::ShellOptions options;
    options.kind = shell::ShellKind::Browser;
    auto built = builder.build(std::move(context.value()), options);
    ASSERT_TRUE(built.ok());
    auto ended = std::async(std::launch::async, [&] {
      return built.value()->run([](shell::App&) { return base::Status::failure("set-up refused"); },
                                [](shell::App&, shell::RunEvent&) {});
    });
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "round " << round;
    EXPECT_EQ(ended.get(), 1);
  }
}

namespace {

// Calls still with a task when the program quits, each answering through
// the UI loop once let go: the loop and the server end without them, and
// every call is answered.
TEST(BrowserShell, QuittingAnswersCallsStillInFlightAndEndsPromptly) {
  constexpr int kCalls = 6;
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::atomic<int> taken{0};
  // The exit lets the held tasks go: they end on their own once opened,
  // and must have ended before the application they post to goes.
  auto begun_tasks = std::make_shared<std::atomic<int>>(0);
  auto ended_tasks = std::make_shared<std::atomic<int>>(0);
  auto r = start(
      [opened, &taken, begun_tasks, ended_tasks](shell::App& app, shell::Invoke& call) {
        app.spawn([&app, opened, begun_tasks, ended_tasks, reply = call.reply] {
          ++*begun_tasks;
          opened.wait();
          app.post([reply] { reply.resolve("late"); });
          ++*ended_tasks;
        });
        ++taken;
        return true;
      },
      {"slow_call"});
  std::vector<std::future<base::Json>> calls;
  for (int i = 0; i < kCalls; ++i)
    calls.push_back(std::async(std::launch::async, [&] { return invoke(*r, "main", {{"cmd", "slow_call"}}); }));
  for (int waited = 0; taken.load() < kCalls && waited < 10000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(taken.load(), kCalls);

  r->app->request_exit(0);
  auto ended = std::async(std::launch::async, [&] { r->loop.join(); });
  const bool prompt = ended.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Whatever happened, the tasks go now, so a failure cannot hang the test.
  gate.set_value();
  ended.wait();
  EXPECT_TRUE(prompt) << "the loop waited for the tasks";
  for (auto& answer : calls) {
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(answer.get(), (base::Json{{"ok", false}, {"error", "the application is quitting"}}));
  }
  // The loop is gone: nothing more is taken.
  EXPECT_FALSE(r->app->post([] {}));
  // Those that began (the others were dropped unrun at the exit).
  for (int waited = 0; ended_tasks->load() < begun_tasks->load() && waited < 10000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(ended_tasks->load(), begun_tasks->load());
}

}  // namespace

namespace {

int port_of(const std::string& origin) { return std::stoi(origin.substr(origin.rfind(':') + 1)); }

// This process's listening TCP socket on `port`, found among its open
// files; -1 when there is none.
int listening_socket_on(int port) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    int listening = 0;
    socklen_t size = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) continue;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.sin_family == AF_INET &&
        ntohs(address.sin_port) == port)
      return fd;
  }
  return -1;
}

// Sends `request` over a connection of its own and reads until the server
// closes: what it answered.
std::string exchange(int port, const std::string& request) {
  const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(sock, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    for (ssize_t n; (n = ::recv(sock, buffer, sizeof buffer, 0)) > 0;)
      answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(sock);
  return answer;
}

// Pages open many connections at once: the system's largest queue of them
// waits for the server, where a short one would drop connections to be
// tried again a second later.
TEST(BrowserShell, ListensWithTheSystemsLargestBacklog) {
  auto r = start([](shell::App&, shell::Invoke&) { return false; });
  int most = SOMAXCONN;
  std::ifstream("/proc/sys/net/core/somaxconn") >> most;
  const int sock = listening_socket_on(port_of(r->origin));
  ASSERT_GE(sock, 0);
  // For a listening socket the system reports its backlog here.
  tcp_info info{};
  socklen_t size = sizeof info;
  ASSERT_EQ(::getsockopt(sock, IPPROTO_TCP, TCP_INFO, &info, &size), 0);
  EXPECT_EQ(static_cast<int>(info.tcpi_sacked), most);
}

// Headers past the server's budget get an answer that says so, not a reset.
TEST(BrowserShell, HeadersOverTheBudgetAreAnswered431) {
  auto r = start([](shell::App&, shell::Invoke&) { return false; });
  const std::string host = "Host: " + r->origin.substr(7) + "\r\n";
  std::string many_lines = "GET /index.html HTTP/1.1\r\n" + host;
  for (int i = 0; i < 100; ++i) many_lines += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'a') + "\r\n";
  many_lines += "\r\n";
  // One line that never ends, longer than the whole budget.
  const std::string endless_line = "GET /index.html HTTP/1.1\r\n" + host + "X-Filler: " + std::string(80 * 1024, 'a');
  for (const std::string& request : {many_lines, endless_line}) {
    const std::string answer = exchange(port_of(r->origin), request);
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 431 Request Header Fields Too Large") << answer;
    EXPECT_NE(answer.find("\r\n\r\nthe request's headers are larger than 64 KiB"), std::string::npos) << answer;
  }
  // The server goes on answering.
  EXPECT_EQ(invoke(*r, "main", {{"cmd", "get_tank_state"}})["error"], "command get_tank_state not found");
}

}  // namespace
