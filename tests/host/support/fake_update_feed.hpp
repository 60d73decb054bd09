#pragma once
// The fake update service of tests/support/fake-update-feed.mjs, run by
// node as a child (fake-update-process.mjs) and driven line by line over
// its standard input and output: its own test CA and signing key per run,
// and a proxy that tunnels to it. It ends when the test drops it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.hpp"
#include "base/json.hpp"
#include "support/scratch_folder.hpp"
#include "support/source_tree.hpp"

extern char** environ;

namespace test_support {

struct SeenUpdateRequest {
  std::string method;
  std::string target;
  std::string http_version;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct ServedBody {
  std::string sha256;  // lower-case hex
  std::uint64_t bytes = 0;
};

class FakeUpdateFeed {
 public:
  FakeUpdateFeed() {
    int to_child[2], from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) base::fatal("no pipes");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    const std::string script = source_path("tests/host/support/fake-update-process.mjs").string();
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
    proxy_port_ = started.at("proxyPort").get<std::uint16_t>();
    closed_port_ = started.at("closedPort").get<std::uint16_t>();
    ca_file_ = started.at("caFile").get<std::string>();
    public_key_ = started.at("publicKey").get<std::string>();
  }
  ~FakeUpdateFeed() {
    ::close(in_);  // the fake ends with its input
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(20000);
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    ::close(out_);
  }
  FakeUpdateFeed(const FakeUpdateFeed&) = delete;
  FakeUpdateFeed& operator=(const FakeUpdateFeed&) = delete;

  std::uint16_t port() const { return port_; }
  std::uint16_t proxy_port() const { return proxy_port_; }
  std::uint16_t closed_port() const { return closed_port_; }
  const std::string& ca_file() const { return ca_file_; }
  const std::string& public_key() const { return public_key_; }  // standard base64 of 32 bytes

  // The feed document of `release`, signed with the fake's key.
  std::string envelope(const base::Json& release, bool over_base64 = false) {
    return command({{"op", "envelope"}, {"release", release}, {"overBase64", over_base64}}).at("text");
  }
  // "METHOD target" answered by `answer` (see fake-update-feed.mjs).
  ServedBody route(const std::string& key, base::Json answer) {
    const base::Json served = command({{"op", "route"}, {"key", key}, {"answer", std::move(answer)}});
    return {served.value("sha256", ""), served.value("bytes", std::uint64_t{0})};
  }
  void clear() { command({{"op", "clear"}}); }

  std::vector<SeenUpdateRequest> requests() {
    std::vector<SeenUpdateRequest> seen;
    const base::Json answer = command({{"op", "requests"}});
    for (const base::Json& r : answer.at("requests")) {
      SeenUpdateRequest s{r.at("method"), r.at("target"), r.at("httpVersion"), {}};
      for (const base::Json& h : r.at("headers")) s.headers.emplace_back(h.at(0), h.at(1));
      seen.push_back(std::move(s));
    }
    return seen;
  }
  // The targets of the CONNECT requests the proxy was asked for.
  std::vector<std::string> tunnels() {
    std::vector<std::string> seen;
    const base::Json answer = command({{"op", "tunnels"}});
    for (const base::Json& t : answer.at("tunnels"))
      seen.push_back(t.at("method").get<std::string>() + " " + t.at("target").get<std::string>());
    return seen;
  }

 private:
  base::Json command(const base::Json& line) {
    const std::string text = line.dump() + "\n";
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
      if (n <= 0) base::fatal("the fake update feed stopped reading");
      done += static_cast<std::size_t>(n);
    }
    base::Json answer = read_line();
    if (answer.contains("error")) base::fatal("the fake update feed refused a command: " + answer.dump());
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
      if (::poll(&p, 1, 30000) <= 0) base::fatal("the fake update feed did not answer within 30 s");
      char chunk[65536];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) base::fatal("the fake update feed ended");
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  ScratchFolder folder_{"marevo-fake-update"};
  pid_t pid_ = 0;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::uint16_t port_ = 0, proxy_port_ = 0, closed_port_ = 0;
  std::string ca_file_, public_key_;
};

}  // namespace test_support
