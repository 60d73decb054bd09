#pragma once
// The fake cloud of tests/support/fake-cloud.mjs, run by node as a child
// of the test (fake-cloud-process.mjs) and driven line by line over its
// standard input and output. It makes its own test CAs in a scratch folder,
// and ends when the test drops it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "base/fatal.hpp"
#include "base/json.hpp"
#include "support/scratch_folder.hpp"
#include "support/source_tree.hpp"

extern char** environ;

namespace test_support {

// One request as it reached the fake: the head's lines in order and
// spelling, the body's bytes.
struct SeenRequest {
  std::string method;
  std::string target;
  std::string http_version;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class FakeCloud {
 public:
  FakeCloud() {
    int to_child[2], from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) base::fatal("no pipes");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    const std::string script = source_path("tests/host/support/fake-cloud-process.mjs").string();
    const std::string folder = folder_.path().string();
    std::vector<char*> argv = {const_cast<char*>("node"), const_cast<char*>(script.c_str()),
                               const_cast<char*>(folder.c_str()), nullptr};
    if (::posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ) != 0) base::fatal("node did not start");
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
    const base::Json started = read_line();
    port_ = started.at("port").get<std::uint16_t>();
    silent_port_ = started.at("silentPort").get<std::uint16_t>();
    closed_port_ = started.at("closedPort").get<std::uint16_t>();
    ca_file_ = started.at("caFile").get<std::string>();
    other_ca_file_ = started.at("otherCaFile").get<std::string>();
  }
  ~FakeCloud() {
    ::close(in_);  // the fake ends with its input
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(20000);
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    ::close(out_);
  }
  FakeCloud(const FakeCloud&) = delete;
  FakeCloud& operator=(const FakeCloud&) = delete;

  std::uint16_t port() const { return port_; }
  std::uint16_t silent_port() const { return silent_port_; }
  std::uint16_t closed_port() const { return closed_port_; }
  const std::string& ca_file() const { return ca_file_; }
  const std::string& other_ca_file() const { return other_ca_file_; }

  // "METHOD target" answered by `answer` (see fake-cloud.mjs).
  void route(const std::string& key, base::Json answer) {
    command({{"op", "route"}, {"key", key}, {"answer", std::move(answer)}});
  }
  void release() { command({{"op", "release"}}); }
  void clear() { command({{"op", "clear"}}); }
  int connections() { return command({{"op", "connections"}}).at("count").get<int>(); }

  std::vector<SeenRequest> requests() {
    std::vector<SeenRequest> seen;
    const base::Json answer = command({{"op", "requests"}});
    for (const base::Json& r : answer.at("requests")) {
      SeenRequest s;
      s.method = r.at("method").get<std::string>();
      s.target = r.at("target").get<std::string>();
      s.http_version = r.at("httpVersion").get<std::string>();
      for (const base::Json& h : r.at("headers")) s.headers.emplace_back(h.at(0), h.at(1));
      s.body = base::base64_decode(r.at("bodyBase64").get<std::string>()).value_or("(not base64)");
      seen.push_back(std::move(s));
    }
    return seen;
  }

 private:
  base::Json command(const base::Json& line) {
    const std::string text = line.dump() + "\n";
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
      if (n <= 0) base::fatal("the fake cloud stopped reading");
      done += static_cast<std::size_t>(n);
    }
    base::Json answer = read_line();
    if (answer.contains("error")) base::fatal("the fake cloud refused a command: " + answer.dump());
    return answer;
  }

  base::Json read_line() {
    while (true) {
      const auto end = buffer_.find('\n');
      if (end != std::string::npos) {
        const std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return base::Json::parse(line);
      }
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 30000) <= 0) base::fatal("the fake cloud did not answer within 30 s");
      char chunk[65536];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) base::fatal("the fake cloud ended");
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  ScratchFolder folder_{"marevo-fake-cloud"};
  pid_t pid_ = 0;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::uint16_t port_ = 0, silent_port_ = 0, closed_port_ = 0;
  std::string ca_file_, other_ca_file_;
};

}  // namespace test_support
