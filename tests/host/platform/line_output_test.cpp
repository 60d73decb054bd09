#include "platform/line_output.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  // Reads until `done` accepts what came, or nothing more comes for a while.
  template <class Done>
  std::string read_until(Done done) {
    std::string text;
    while (!done(text)) {
      pollfd p{read, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) break;
      char buffer[65536];
      const ssize_t n = ::read(read, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }
};

// Nobody reads the pipe: the caller goes on, and once the pipe is read the
// kept lines all come out, of the others only the newest of each kind.
TEST(LineOutput, AReaderThatDoesNotReadHoldsNothingAndLosesNoKeptLine) {
  Pipe pipe;
  platform::LineOutput output(pipe.write);
  const std::string record(2000, 'x');
  output.keep("window main http://127.0.0.1:1/");
  // Some fifty times what the pipe holds: were each waited for, this
  // would never end.
  for (int i = 0; i < 2000; ++i) output.latest("tray", "tray " + std::to_string(i) + " " + record);
  output.keep("window studio http://127.0.0.1:1/studio");
  const std::string text = pipe.read_until([&](const std::string& t) {
    return t.find("window studio") != std::string::npos && t.find("tray 1999 ") != std::string::npos;
  });
  EXPECT_EQ(text.find("window main http://127.0.0.1:1/\n"), 0u);
  EXPECT_NE(text.find("\nwindow studio http://127.0.0.1:1/studio\n"), std::string::npos);
  EXPECT_NE(text.find("\ntray 1999 " + record + "\n"), std::string::npos);
  EXPECT_LT(text.size(), 200'000u) << "lagging tray lines were all written";
}

// `marevo | head -1`: the reader is gone, and the program is not.
TEST(LineOutput, AReaderThatWentAwayEndsTheWritingNotTheProgram) {
  Pipe pipe;
  ::close(pipe.read);
  pipe.read = -1;
  platform::LineOutput output(pipe.write);
  EXPECT_FALSE(output.reader_gone());
  for (int i = 0; i < 100; ++i) output.keep("window main " + std::string(1000, 'x'));
  // The writer finds out on its first write; the wait is only a bound
  // against hanging.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!output.reader_gone() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(output.reader_gone()) << "the writing ended";
  // The broken pipe's signal stayed with the writer's thread and was taken
  // there: the caller's signals are as they were.
  sigset_t blocked;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &blocked), 0);
  EXPECT_FALSE(sigismember(&blocked, SIGPIPE));
  sigset_t pending;
  ASSERT_EQ(sigpending(&pending), 0);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

}  // namespace
