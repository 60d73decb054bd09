#pragma once
// The one-message channel to the key-count writer: false asks for a cycle
// now, true asks it to stop.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace typing_counter {

class WriterChannel {
 public:
  enum class Received { Cycle, Stop, TimedOut, Closed };

  // Never waits: a full channel, or one whose writer has ended, drops it.
  bool try_send(bool stop);
  // Waits while the channel is full; false once the writer has ended.
  bool send(bool stop);
  // Waits at most `timeout` for a message; Closed once no sender is left.
  Received receive_for(std::chrono::milliseconds timeout);
  // The writer is gone: sends fail from now on.
  void close_receiver();

 private:
  friend class WriterSender;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<bool> message_;
  int senders_ = 0;
  bool receiver_closed_ = false;
};

// A sending end; the channel closes for the writer when the last one goes.
class WriterSender {
 public:
  WriterSender() = default;
  explicit WriterSender(std::shared_ptr<WriterChannel> channel);
  WriterSender(const WriterSender& other);
  WriterSender(WriterSender&& other) noexcept;
  WriterSender& operator=(WriterSender other) noexcept;
  ~WriterSender();

  bool try_send(bool stop) const { return channel_ && channel_->try_send(stop); }
  bool send(bool stop) const { return channel_ && channel_->send(stop); }
  void reset();

 private:
  std::shared_ptr<WriterChannel> channel_;
};

}  // namespace typing_counter
