#pragma once
// A node script of the test support (one built on node-process.mjs) run as
// a child of the test and driven line by line over its standard input and
// output, one JSON object a line. It ends with its input: the test drops
// the process, the child has a moment to close, then it is killed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.hpp"
#include "base/json.hpp"
#include "support/source_tree.hpp"

extern char** environ;

namespace test_support {

class NodeProcess {
 public:
  // Runs `node <script> <argument>`, `script` under the source tree;
  // `name` ("the fake cloud") names the child in the faults it reports.
  NodeProcess(const std::filesystem::path& script, const std::filesystem::path& argument, std::string name)
      : name_(std::move(name)) {
    int to_child[2], from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) base::fatal("no pipes");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    const std::string script_path = source_path(script).string();
    const std::string argument_text = argument.string();
    std::vector<char*> argv = {const_cast<char*>("node"), const_cast<char*>(script_path.c_str()),
                               const_cast<char*>(argument_text.c_str()), nullptr};
    if (::posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ) != 0) base::fatal("node did not start");
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
  }
  ~NodeProcess() {
    ::close(in_);  // the child ends with its input
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(20000);
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    ::close(out_);
  }
  NodeProcess(const NodeProcess&) = delete;
  NodeProcess& operator=(const NodeProcess&) = delete;

  // One command and its answer; a refused command is a fault of the test.
  base::Json command(const base::Json& line) {
    const std::string text = line.dump() + "\n";
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
      if (n <= 0) base::fatal(name_ + " stopped reading");
      done += static_cast<std::size_t>(n);
    }
    base::Json answer = read_line();
    if (answer.contains("error")) base::fatal(name_ + " refused a command: " + answer.dump());
    return answer;
  }

  // The next line the child writes (the first says how it started).
  base::Json read_line() {
    while (true) {
      const auto end = buffer_.find('\n');
      if (end != std::string::npos) {
        const std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return base::Json::parse(line);
      }
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 30000) <= 0) base::fatal(name_ + " did not answer within 30 s");
      char chunk[65536];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) base::fatal(name_ + " ended");
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  std::string name_;
  pid_t pid_ = 0;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
};

}  // namespace test_support
