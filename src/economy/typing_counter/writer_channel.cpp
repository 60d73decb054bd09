/*
 * Passes one message at a time to the writer, with a single mutex and condition variable for both
 * ends. The slot stays full from a send until the receiver takes the message or closes. Sender
 * objects keep the sender count through their lifetimes, and the last one to go wakes the
 * receiver.
 */
#include "economy/typing_counter/writer_channel.hpp"

#include <utility>

namespace typing_counter {

bool WriterChannel::try_send(bool stop) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (receiver_closed_ || message_) return false;
  message_ = stop;
  // Senders and receiver wait on the same variable, so waking just one could pick the wrong side.
  changed_.notify_all();
  return true;
}

bool WriterChannel::send(bool stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return receiver_closed_ || !message_; });
  if (receiver_closed_) return false;
  message_ = stop;
  changed_.notify_all();
  return true;
}

WriterChannel::Received WriterChannel::receive_for(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [&] { return message_ || senders_ == 0; })) return Received::TimedOut;
  // A message left by the last sender is delivered before Closed is reported.
  if (!message_) return Received::Closed;
  const bool stop = *std::exchange(message_, std::nullopt);
  changed_.notify_all();
  return stop ? Received::Stop : Received::Cycle;
}

void WriterChannel::close_receiver() {
  std::lock_guard<std::mutex> lock(mutex_);
  receiver_closed_ = true;
  message_.reset();
  changed_.notify_all();
}

WriterSender::WriterSender(std::shared_ptr<WriterChannel> channel) : channel_(std::move(channel)) {
  if (!channel_) return;
  std::lock_guard<std::mutex> lock(channel_->mutex_);
  ++channel_->senders_;
}

WriterSender::WriterSender(const WriterSender& other) : WriterSender(other.channel_) {}

// The count stays as it is: the moved-from sender is left null and will not subtract.
WriterSender::WriterSender(WriterSender&& other) noexcept : channel_(std::move(other.channel_)) {}

// The by-value argument holds its own share, so assigning a sender to itself works.
WriterSender& WriterSender::operator=(WriterSender other) noexcept {
  reset();
  channel_ = std::move(other.channel_);
  return *this;
}

WriterSender::~WriterSender() { reset(); }

void WriterSender::reset() {
  if (!channel_) return;
  {
    // The lock ends before channel_.reset(), which may destroy the channel and its mutex.
    std::lock_guard<std::mutex> lock(channel_->mutex_);
    --channel_->senders_;
    channel_->changed_.notify_all();
  }
  channel_.reset();
}

}  // namespace typing_counter
