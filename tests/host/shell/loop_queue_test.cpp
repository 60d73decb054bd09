// The queue in front of a UI loop, and what becomes of calls when the loop
// stops: refused or dropped, every one is still answered.
#include "shell/loop_queue.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "shell/invoke.hpp"
#include "support/test_app.hpp"

namespace {

using test_support::ReplyCapture;

const std::string kQuitting(shell::kQuittingError);

// Runs `action` when destroyed: a closure's end, whether run or dropped.
struct OnDrop {
  std::function<void()> action;
  ~OnDrop() {
    if (action) action();
  }
};

TEST(LoopQueue, GivesClosuresInOrderUntilClosed) {
  shell::LoopQueue queue;
  std::vector<int> ran;
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(queue.push([&ran, i] { ran.push_back(i); }));
  EXPECT_EQ(queue.waiting(), 3u);
  while (std::function<void()> next = queue.take()) next();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(queue.take());
  EXPECT_FALSE(queue.closed());
}

TEST(LoopQueue, ClosingDropsWaitingClosuresAndRefusesLaterOnes) {
  shell::LoopQueue queue;
  bool ran = false;
  std::vector<ReplyCapture> waiting(3);
  for (const ReplyCapture& r : waiting)
    ASSERT_TRUE(queue.push([&ran, reply = r.reply()] {
      ran = true;
      reply.resolve(nullptr);
    }));
  // A dropped closure whose end posts again, as a reply carried back to the
  // loop does: refused, and the close does not deadlock on it.
  bool reposted = true;
  ASSERT_TRUE(queue.push([guard = std::make_shared<OnDrop>(OnDrop{[&] { reposted = queue.push([] {}); }})] {}));

  queue.close();
  EXPECT_TRUE(queue.closed());
  EXPECT_EQ(queue.waiting(), 0u);
  EXPECT_FALSE(reposted);
  for (const ReplyCapture& r : waiting) {
    ASSERT_TRUE(r.answered());
    EXPECT_EQ(r.error(), kQuitting);
  }

  ReplyCapture late;
  EXPECT_FALSE(queue.push([&ran, reply = late.reply()] {
    ran = true;
    reply.resolve(nullptr);
  }));
  // Refused means gone: the call is answered before push returns.
  ASSERT_TRUE(late.answered());
  EXPECT_EQ(late.error(), kQuitting);
  EXPECT_FALSE(queue.take());
  EXPECT_FALSE(ran);
}

TEST(LoopQueue, AWaitingLoopEndsWhenClosed) {
  shell::LoopQueue queue;
  std::promise<void> first_ran;
  ASSERT_TRUE(queue.push([&] { first_ran.set_value(); }));
  auto loop = std::async(std::launch::async, [&] {
    int ran = 0;
    while (std::function<void()> next = queue.wait_take()) {
      next();
      ++ran;
    }
    return ran;
  });
  first_ran.get_future().wait();
  queue.close();
  ASSERT_EQ(loop.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(loop.get(), 1);
}

// A Reply is answered once: by its command, or, if every copy goes away
// unanswered, with the quitting refusal.
TEST(Reply, ADroppedReplyAnswersItsCaller) {
  ReplyCapture answered;
  {
    shell::Reply reply = answered.reply();
    shell::Reply copy = reply;
    copy.resolve("done");
  }
  EXPECT_EQ(answered.value(), "done");

  ReplyCapture dropped;
  {
    shell::Reply reply = dropped.reply();
    shell::Reply copy = reply;
    { shell::Reply gone = std::move(copy); }
    EXPECT_FALSE(dropped.answered()) << "answered while a copy still lives";
  }
  EXPECT_EQ(dropped.error(), kQuitting);
}

}  // namespace
