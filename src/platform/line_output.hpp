#pragma once
// Lines for a descriptor nobody may be reading (standard output through a
// pipe), written by a thread of their own so the caller never waits: a
// reader that stops reading holds only that thread, one that went away
// ends the writing, and neither stops the program.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/stoppable_thread.hpp"

namespace platform {

class LineOutput {
 public:
  explicit LineOutput(int fd);
  // Writes what can still go out without waiting, then ends.
  ~LineOutput();
  LineOutput(const LineOutput&) = delete;
  LineOutput& operator=(const LineOutput&) = delete;

  // A line that always comes out, in order.
  void keep(const std::string& line);
  // A line that only matters as the newest of its `kind`: one of that kind
  // still waiting is replaced, so what waits stays bounded.
  void latest(const std::string& kind, const std::string& line);
  // True once nothing more goes out: the reader went away (or no writer
  // could start), and lines are no longer kept.
  bool reader_gone() const;

  struct Pending {
    std::string kind;  // empty: kept
    std::string text;  // with its newline
  };
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Pending> lines;
    bool stopping = false;
    bool closed = false;  // the reader went away: nothing is kept any more
  };

 private:
  void push(Pending line);

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  StoppableThread writer_;
};

}  // namespace platform
