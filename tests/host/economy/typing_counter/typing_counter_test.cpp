// Key counting: the hook's per-event rules, the rhythm statistics, the
// writer's cycles, and starting and stopping both threads.
#include "economy/typing_counter/typing_counter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cloud/cloud_bridge.hpp"
#include "economy/closed_vault/utc_day.hpp"
#include "economy/typing_counter/key_hook.hpp"
#include "economy/typing_counter/key_writer.hpp"
#include "economy/typing_counter/typing_commands.hpp"
#include "platform/stoppable_thread.hpp"
#include "support/tank_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using platform::KeyEvent;
using typing_counter::HookState;
using typing_counter::WriterChannel;

// Feeds scripted key events to the hook function and checks what each stage makes of them: the
// pending press count, the wake-up sent through the writer channel, the drained rhythm batch and
// its JSON. The writer is then driven one cycle at a time with fake steps, next on a thread of its
// own, and last as the pair of threads that start_key_counter starts and stop_key_counter ends.
// Rhythm tests move this shared clock value by hand before a press, so their gaps are exact. The
// threaded tests use a period of one hour, which leaves a wake-up or a stop as the only cause of a
// cycle.
std::uint64_t g_now_ms = 0;
std::uint64_t fake_clock() { return g_now_ms; }

// A hook's state with a channel the test reads, and a rhythm block when
// asked for.
struct Hook {
  std::shared_ptr<WriterChannel> channel = std::make_shared<WriterChannel>();
  typing_counter::WriterSender keep_open{channel};
  // The block is made in either case, but the state points at it only when the constructor is
  // asked for rhythm, so a plain Hook counts presses with no rhythm block attached.
  std::shared_ptr<typing_counter::RhythmBlock> rhythm = std::make_shared<typing_counter::RhythmBlock>("typing rhythm");
  HookState state;

  explicit Hook(bool with_rhythm = false) {
    state.wake_writer = typing_counter::WriterSender(channel);
    state.pending = std::make_shared<typing_counter::PendingPresses>(0);
    if (with_rhythm) {
      // The clock is global and keeps its value between hooks, so it is put back to the same 1000
      // as start_ms. Without this a later case would begin at whatever time the one before it had
      // reached.
      g_now_ms = 1000;
      state.rhythm = rhythm;
      state.monotonic_ms = fake_clock;
      state.start_ms = 1000;
    }
  }
  // The second member of KeyEvent tells a press from a release, and the third marks an event made
  // by software. The call runs on the test's own thread, so its effect on the count can be read
  // straight after.
  void down(std::uint32_t code, bool injected = false) {
    typing_counter::keyboard_hook_proc(state, KeyEvent{code, true, injected});
  }
  void up(std::uint32_t code, bool injected = false) {
    typing_counter::keyboard_hook_proc(state, KeyEvent{code, false, injected});
  }
  // The release matters: without it the key stays held, and the next tap of the same code would be
  // taken for auto-repeat and not counted.
  void tap(std::uint32_t code) {
    down(code);
    up(code);
  }
  std::uint64_t pending() const { return state.pending->load(); }
  // Takes the message out of the channel, so a second call is true only if another wake-up was
  // sent in between. The zero wait makes it a plain look that never blocks the test.
  bool woken() { return channel->receive_for(0ms) == WriterChannel::Received::Cycle; }
};

TEST(KeyHook, CountsEachFreshPressOnceAndNothingElse) {
  Hook hook;
  // Auto-repeat sends more key-downs while the key is held.
  hook.down(38);
  // A press counts only when its code is not already in the held set. These two repeats leave the
  // count at 1, and it takes the key-up below to make the next press of 38 fresh.
  hook.down(38);
  hook.down(38);
  EXPECT_EQ(hook.pending(), 1u);
  hook.up(38);
  hook.down(38);
  EXPECT_EQ(hook.pending(), 2u);

  // Injected presses never count, and an injected key-up does not release
  // a key really held.
  hook.up(38, true);
  // Key 38 is still held here because the injected key-up was ignored, so this press is a repeat.
  // Only the tap of 40 adds to the count, taking it from 2 to 3.
  hook.down(38);
  hook.tap(40);
  hook.down(41, true);
  hook.up(41, true);
  EXPECT_EQ(hook.pending(), 3u);

  // Codes past the held set are ignored, down and up.
  hook.down(256);
  hook.down(300);
  hook.up(256);
  // The largest code checks that the range test works on the full 32-bit value, with no narrowing
  // that would turn it into a small, countable code.
  hook.down(std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(hook.pending(), 3u);
  // 255 and 0 are the two ends of the held set, and both count: 3 becomes 5.
  hook.tap(255);
  hook.tap(0);
  EXPECT_EQ(hook.pending(), 5u);
}

TEST(KeyHook, TheHundredthPressWakesTheWriterOnce) {
  Hook hook;
  // Ninety-nine presses stop one short of the threshold, which shows that the wake-up is tied to
  // the hundredth and is not sent early.
  for (int i = 0; i < 99; ++i) hook.tap(50);
  EXPECT_FALSE(hook.woken());
  hook.tap(50);
  EXPECT_TRUE(hook.woken());
  // Nothing drains the count in this test, so it runs on from 100 to 250. The wake-up belongs to
  // the moment the count reaches 100: neither the presses after it nor the passing of 200 sends
  // another.
  for (int i = 0; i < 150; ++i) hook.tap(50);
  EXPECT_FALSE(hook.woken());
  EXPECT_EQ(hook.pending(), 250u);
}

TEST(KeyHook, AFullOrClosedChannelNeverHoldsTheHookUp) {
  Hook hook;
  // This message is never read, so the channel is already full when the hundredth press tries to
  // send its own. If the hook waited for room, the loop below would hang, and with it all key
  // input in the real program.
  ASSERT_TRUE(hook.channel->try_send(false));
  for (int i = 0; i < 100; ++i) hook.tap(9);
  hook.channel->close_receiver();
  // The count goes back to zero so that the next loop reaches 100 again and makes the hook send
  // into a channel whose receiver is closed. The failed send must not cost a press.
  hook.state.pending->store(0);
  for (int i = 0; i < 100; ++i) hook.tap(9);
  EXPECT_EQ(hook.pending(), 100u);
}

TEST(KeyRhythm, GapsFallIntoTheirBuckets) {
  Hook hook(true);
  // The first value moves the clock by nothing and its press has no gap, so five presses give four
  // gaps. 39 and 40 sit on either side of the first bucket edge, 799 and 800 on either side of the
  // last, which fills buckets 0, 1, 4 and 5.
  for (std::uint64_t gap : {0, 39, 40, 799, 800}) {
    g_now_ms += gap;
    hook.tap(20);
  }
  const typing_counter::RhythmBatch batch = typing_counter::drain_rhythm_batch(*hook.rhythm);
  EXPECT_EQ(batch.buckets, (std::array<std::uint64_t, 6>{1, 1, 0, 0, 1, 1}));
  EXPECT_EQ(batch.count, 5u);
  EXPECT_EQ(batch.span_ms, 39u + 40 + 799 + 800);
  EXPECT_EQ(batch.min_gap_ms, 39u);
}

TEST(KeyRhythm, MeanAndSpreadOfTheGaps) {
  struct Case {
    std::vector<std::uint64_t> gaps;  // the first press has none
    std::uint64_t min_gap;
    double mean;
    double stddev;
  };
  // The spread is taken over all the gaps, not as a sample estimate: for 100 and 300 the mean is
  // 200, both gaps lie 100 away, and the root of (10000 + 10000) / 2 is 100. Dividing by one less
  // would give about 141. The swapped pair shows that order does not matter, and a lone press
  // gives zeros instead of a division by zero.
  const Case cases[] = {
      {{}, 0, 0, 0},
      {{100, 300}, 100, 200, 100},
      {{300, 100}, 100, 200, 100},
      {{50, 50, 50}, 50, 50, 0},
  };
  for (const Case& c : cases) {
    Hook hook(true);
    hook.tap(7);
    for (std::uint64_t gap : c.gaps) {
      g_now_ms += gap;
      hook.tap(7);
    }
    const typing_counter::RhythmBatch batch = typing_counter::drain_rhythm_batch(*hook.rhythm);
    EXPECT_EQ(batch.count, c.gaps.size() + 1);
    EXPECT_EQ(batch.min_gap_ms, c.min_gap);
    EXPECT_DOUBLE_EQ(batch.mean_gap_ms, c.mean);
    // The spread goes through a square root, so it is compared with a small tolerance, while the
    // mean is compared as an exact double.
    EXPECT_NEAR(batch.stddev_gap_ms, c.stddev, 1e-9);
  }
}

TEST(KeyRhythm, InjectedPressesAreRejectedAndTheCountStopsAt5000) {
  Hook hook(true);
  hook.down(60, true);
  hook.down(60, true);
  // Code 400 is past the held set, yet it still counts as rejected: being injected is noted
  // whatever the code is.
  hook.down(400, true);
  for (int i = 0; i < 5001; ++i) {
    ++g_now_ms;
    hook.tap(61);
  }
  const typing_counter::RhythmBatch batch = typing_counter::drain_rhythm_batch(*hook.rhythm);
  EXPECT_EQ(batch.injected_rejected, 3u);
  EXPECT_EQ(batch.count, 5000u);
  // 5000 counted presses, 1 ms apart, have 4999 gaps between them. The 5001st adds neither to the
  // count nor to the span.
  EXPECT_EQ(batch.span_ms, 4999u);
  // Still presses for the wallet and the vault.
  EXPECT_EQ(hook.pending(), 5001u);

  // A drain resets everything: the next press starts a chain with no gap.
  g_now_ms += 10000;
  // Had the drain kept the time of the last press, this one would record a gap of 10000 ms. A span
  // of 0 with a count of 1 shows that the chain was cut.
  hook.tap(61);
  const typing_counter::RhythmBatch next = typing_counter::drain_rhythm_batch(*hook.rhythm);
  EXPECT_EQ(next.count, 1u);
  EXPECT_EQ(next.span_ms, 0u);
  EXPECT_EQ(next.injected_rejected, 0u);
  // The dumped text is compared as a whole, so the order of the keys and the form of the numbers
  // are fixed too: whole milliseconds for the span and the smallest gap, and doubles such as 0.0
  // for the mean and the spread.
  EXPECT_EQ(typing_counter::rhythm_batch_json(next).dump(),
            R"({"count":1,"spanMs":0,"minGapMs":0,"meanGapMs":0.0,"stddevGapMs":0.0,)"
            R"("buckets":[0,0,0,0,0,0],"injectedRejected":0})");
}

TEST(TypingInk, RaisedByThirtyPercentRoundedHalfUpWhileTheCatRuns) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t keys;
    bool live;
    std::uint64_t ink;
  };
  // While the cat runs the result is keys × 1.3, with halves rounded up: 1 gives 1.3 and so 1, 2
  // gives 2.6 and so 3, 10 gives 13. Otherwise the keys pass through unchanged, even the largest
  // value. Near the top the sum is held at the 64-bit maximum before the division by 100, which is
  // why the last two rows share one answer.
  const Case cases[] = {
      {0, true, 0},
      {1, true, 1},
      {2, true, 3},
      {10, true, 13},
      {10, false, 10},
      {kMax, false, kMax},
      // keys × 130 still fits, but adding 50 would wrap to a tiny number.
      {141'898'031'336'227'320, true, 184'467'440'737'095'516},
      {kMax, true, 184'467'440'737'095'516},
  };
  for (const Case& c : cases) EXPECT_EQ(typing_counter::typing_ink(c.keys, c.live), c.ink) << c.keys;
}

// Steps that record what a cycle did.
struct FakeSteps {
  bool live = false;
  std::optional<std::string> vault_error;
  std::optional<std::string> day_error;
  bool cap_reached = false;
  std::vector<std::uint64_t> paid;
  std::vector<std::uint64_t> credited;
  int announced = 0;
  int reports = 0;

  // The returned functions hold a pointer to this object, so it must outlive them and must not be
  // moved while a writer still uses them.
  typing_counter::WriterSteps steps() {
    typing_counter::WriterSteps s;
    s.unix_ms = [] { return std::uint64_t{1'700'000'000'000}; };
    s.cat_live = [this](std::uint64_t) { return live; };
    s.pay_wallet = [this](std::uint64_t copper, std::uint64_t) { paid.push_back(copper); };
    s.utc_day = [this]() -> base::Result<std::uint64_t> {
      if (day_error) return base::Result<std::uint64_t>::failure(*day_error);
      return std::uint64_t{20000};
    };
    s.credit_vault = [this](std::uint64_t keys, std::uint64_t) -> base::Result<bool> {
      if (vault_error) return base::Result<bool>::failure(*vault_error);
      credited.push_back(keys);
      // False means that the vault took nothing because the day's allowance is used up. It is a
      // success, unlike the failure above, so the writer need not keep the keys for another try.
      return !cap_reached;
    };
    s.announce_vault_saved = [this] { ++announced; };
    s.start_typing_report = [this] { ++reports; };
    return s;
  }
};

TEST(KeyWriter, PaysCopperOnlyWhileTheCatIsAwayAndMoreInkWhileItRuns) {
  // With the cat running the wallet gets nothing and the vault gets the raised amount, so 2
  // presses credit 3. With it away, further down, 10 presses pay 10 copper and credit 10.
  for (const auto& [presses, ink] : {std::pair{1, 1}, {2, 3}, {10, 13}}) {
    FakeSteps fake;
    fake.live = true;
    std::uint64_t carry = 0;
    typing_counter::PendingPresses pending(presses);
    ASSERT_TRUE(typing_counter::writer_cycle(carry, pending, fake.steps()).ok());
    EXPECT_TRUE(fake.paid.empty());
    EXPECT_EQ(fake.credited, std::vector<std::uint64_t>{std::uint64_t(ink)});
    EXPECT_EQ(fake.announced, 1);
  }
  FakeSteps fake;
  std::uint64_t carry = 0;
  typing_counter::PendingPresses pending(10);
  ASSERT_TRUE(typing_counter::writer_cycle(carry, pending, fake.steps()).ok());
  EXPECT_EQ(fake.paid, std::vector<std::uint64_t>{10});
  EXPECT_EQ(fake.credited, std::vector<std::uint64_t>{10});
  EXPECT_EQ(pending.load(), 0u);
  EXPECT_EQ(fake.reports, 1);

  // Nothing waiting: nothing is touched.
  ASSERT_TRUE(typing_counter::writer_cycle(carry, pending, fake.steps()).ok());
  EXPECT_EQ(fake.paid.size(), 1u);
  EXPECT_EQ(fake.credited.size(), 1u);
  EXPECT_EQ(fake.reports, 1);
}

TEST(KeyWriter, AFailedVaultKeepsThePressesButPaysOnlyNewOnes) {
  FakeSteps fake;
  fake.vault_error = "Tampered";
  std::uint64_t carry = 0;
  typing_counter::PendingPresses pending(5);
  auto first = typing_counter::writer_cycle(carry, pending, fake.steps());
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error(), "Tampered");
  // The wallet was paid before the vault failed, so the five presses are owed to the vault alone.
  // They move into the carry, which the caller keeps from one cycle to the next.
  EXPECT_EQ(carry, 5u);
  pending = 3;
  EXPECT_FALSE(typing_counter::writer_cycle(carry, pending, fake.steps()).ok());
  EXPECT_EQ(carry, 8u);
  // No new presses: the carry is tried again, the wallet is left alone.
  EXPECT_FALSE(typing_counter::writer_cycle(carry, pending, fake.steps()).ok());
  EXPECT_EQ(fake.paid, (std::vector<std::uint64_t>{5, 3}));
  EXPECT_EQ(fake.announced, 0);
  EXPECT_EQ(fake.reports, 0);

  fake.vault_error.reset();
  pending = 2;
  // The carry of 8 and the 2 new presses reach the vault as one credit of 10, while the wallet
  // gets just the 2. Paying from the total would pay for the first 8 twice.
  ASSERT_TRUE(typing_counter::writer_cycle(carry, pending, fake.steps()).ok());
  EXPECT_EQ(fake.credited, std::vector<std::uint64_t>{10});
  EXPECT_EQ(fake.paid, (std::vector<std::uint64_t>{5, 3, 2}));
  EXPECT_EQ(carry, 0u);

  // A clock before 1970 fails the cycle the same way.
  fake.day_error = closed_vault::kClockBefore1970;
  pending = 4;
  // The day is needed before the vault can be credited, so a failed day leaves the 4 presses in
  // the carry, as a failed credit does.
  EXPECT_FALSE(typing_counter::writer_cycle(carry, pending, fake.steps()).ok());
  EXPECT_EQ(carry, 4u);
}

TEST(KeyWriter, ADayWhoseKeysAreUsedUpIsASuccessThatSavesNothing) {
  FakeSteps fake;
  fake.cap_reached = true;
  std::uint64_t carry = 0;
  typing_counter::PendingPresses pending(7);
  ASSERT_TRUE(typing_counter::writer_cycle(carry, pending, fake.steps()).ok());
  // The seven keys are dropped, not carried: keeping them would credit them to a later day.
  // Nothing was saved, so no announcement is made, but the report still starts.
  EXPECT_EQ(carry, 0u);
  EXPECT_EQ(fake.announced, 0);
  EXPECT_EQ(fake.reports, 1);
}

TEST(KeyWriter, RunsACycleWhenWokenAndALastOneWhenStopped) {
  FakeSteps fake;
  auto channel = std::make_shared<WriterChannel>();
  typing_counter::WriterSender sender(channel);
  typing_counter::PendingPresses pending(4);
  const typing_counter::WriterSteps steps = fake.steps();
  std::optional<std::string> result = "not ended";
  // The result starts as a text, so finding it empty after the join proves that the writer
  // returned and that its last cycle had no error to hand back.
  std::thread writer([&] { result = typing_counter::key_count_writer(*channel, pending, steps, 1h); });
  ASSERT_TRUE(sender.send(false));
  // Waits while the wake-up is still in the channel.
  ASSERT_TRUE(sender.send(true));
  writer.join();
  EXPECT_EQ(result, std::nullopt);
  // All four presses are credited once. A cycle that finds the count already taken adds no entry,
  // so the two messages do not give two credits.
  EXPECT_EQ(fake.credited, std::vector<std::uint64_t>{4});
  // The writer is gone: a stop that comes later is refused, not left waiting.
  EXPECT_FALSE(sender.send(true));
}

// A key source that installs (or not) as told and presses keys once running.
class ScriptedSource final : public platform::KeySource {
 public:
  std::optional<std::string> install_error;
  int presses = 0;

  base::Status install() override {
    if (install_error) return base::Status::failure(*install_error);
    return base::Status::success();
  }
  void run(const std::function<void(const KeyEvent&)>& on_event) override {
    // The presses go out before running_ is set and without the lock held, so once wait_running
    // has seen running_, every scripted press has been through the callback.
    for (int i = 0; i < presses; ++i) {
      on_event({30, true, false});
      on_event({30, false, false});
    }
    std::unique_lock<std::mutex> lock(mutex_);
    running_ = true;
    changed_.notify_all();
    // stopped_ is never cleared, so a stop that arrives before this wait is not lost: the
    // predicate is already true and run returns at once.
    changed_.wait(lock, [&] { return stopped_; });
  }
  void stop() override {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }
  void wait_running() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A stop also ends this wait, so a test cannot hang on a source that was stopped before it
    // ran.
    changed_.wait(lock, [&] { return running_ || stopped_; });
  }
  bool stopped() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool running_ = false;
  bool stopped_ = false;
};

struct Start {
  std::shared_ptr<ScriptedSource> source = std::make_shared<ScriptedSource>();
  FakeSteps fake;
  int threads_started = 0;
  std::optional<std::string> refuse_thread;  // "hook" or "writer"
  bool drop_hook_body = false;

  base::Result<typing_counter::KeyCounter> run() {
    typing_counter::KeyCountStart how;
    how.source = source;
    how.steps = fake.steps();
    how.period = std::chrono::hours(1);
    how.start_thread = [this](std::function<void()> body) -> base::Result<std::thread> {
      // Threads are told apart by order alone: the hook's is asked for first and the writer's
      // second. A refused request is counted as well, which is why a refused writer gives 2.
      const char* which = threads_started++ == 0 ? "hook" : "writer";
      if (refuse_thread == which) return base::Result<std::thread>::failure("Resource temporarily unavailable");
      // The thread starts well but the hook's body is destroyed without running, so no word about
      // the install ever comes. The start must answer kHookNotStarted and not wait for good.
      if (drop_hook_body && std::string(which) == "hook") return std::thread([] {});
      return platform::start_system_thread(std::move(body));
    };
    return typing_counter::start_key_counter(std::move(how));
  }
};

TEST(KeyCounterStart, EachFailureLeavesNothingRunning) {
  struct Case {
    const char* what;
    std::function<void(Start&)> arrange;
    const char* error;
    int threads;
  };
  // A count of 1 shows that the writer's thread is not asked for until the hook has reported that
  // it is installed.
  const Case cases[] = {
      {"hook thread refused", [](Start& s) { s.refuse_thread = "hook"; }, "Resource temporarily unavailable", 1},
      {"hook not installed", [](Start& s) { s.source->install_error = "the X server has no XInput 2"; },
       "the X server has no XInput 2", 1},
      {"hook silent", [](Start& s) { s.drop_hook_body = true; }, typing_counter::kHookNotStarted, 1},
      {"writer thread refused", [](Start& s) { s.refuse_thread = "writer"; }, "Resource temporarily unavailable", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start start;
    c.arrange(start);
    auto counter = start.run();
    ASSERT_FALSE(counter.ok());
    EXPECT_EQ(counter.error(), c.error);
    EXPECT_EQ(start.threads_started, c.threads);
  }
  // The writer could not start, so the running hook was told to stop.
  Start start;
  start.refuse_thread = "writer";
  ASSERT_FALSE(start.run().ok());
  EXPECT_TRUE(start.source->stopped());
}

TEST(KeyCounterStop, TheLastFailedSaveIsWrittenToStandardError) {
  Start start;
  start.source->presses = 3;
  start.fake.vault_error = "disk full";
  auto counter = start.run();
  ASSERT_TRUE(counter.ok()) << counter.error();
  // Makes sure that all three presses are counted before the stop, so that the last cycle has
  // something it can fail to save.
  start.source->wait_running();
  typing_counter::KeyCounterSlot slot{typing_counter::kKeyCounterLockName};
  // The lock lasts only for this statement, so the slot is free again when stop_key_counter takes
  // the counter out of it.
  slot.lock()->emplace(std::move(counter.value()));

  testing::internal::CaptureStderr();
  typing_counter::stop_key_counter(slot);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Marevo: could not save remaining key count: disk full\n");
  EXPECT_FALSE(slot.lock()->has_value());
  EXPECT_TRUE(start.source->stopped());

  // An empty slot: nothing to stop and nothing written.
  testing::internal::CaptureStderr();
  typing_counter::stop_key_counter(slot);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(KeyCounterStop, ALastGoodCycleSavesWhatWasCountedQuietly) {
  Start start;
  start.source->presses = 12;
  auto counter = start.run();
  ASSERT_TRUE(counter.ok()) << counter.error();
  start.source->wait_running();
  typing_counter::KeyCounterSlot slot{typing_counter::kKeyCounterLockName};
  slot.lock()->emplace(std::move(counter.value()));
  testing::internal::CaptureStderr();
  typing_counter::stop_key_counter(slot);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Twelve presses are far below the hundred that wake the writer, so this credit can only come
  // from the last cycle, run by the stop.
  EXPECT_EQ(start.fake.credited, std::vector<std::uint64_t>{12});
  EXPECT_EQ(start.fake.paid, std::vector<std::uint64_t>{12});
}

TEST(KeyCounterSlotRecord, StartsEmptyUnderItsNamedLock) {
  auto slot = typing_counter::make_key_counter_slot();
  EXPECT_EQ(slot->name(), "key counter");
  EXPECT_FALSE(slot->lock()->has_value());
}

class RhythmCommand : public test_support::TankFixture {};

TEST_F(RhythmCommand, AnswersNullWithoutACloudClient) {
  // Wired as the program wires it: the cloud's block, only with a client.
  typing_counter::register_typing_commands(
      registry, [](shell::App& app) { return cloud::counted_rhythm(app.state<cloud::CloudBridge>()); });
  cloud::CloudBridge& bridge = app->state<cloud::CloudBridge>();
  // A count that is not zero makes a wrong drain visible: it would be back at 0 when checked
  // below.
  bridge.rhythm->lock()->count = 3;
  auto answer = call("take_rhythm_batch", base::Json::object(), "studio");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_TRUE(answer.value().is_null());
  // Without a client nothing is drained.
  EXPECT_EQ(bridge.rhythm->lock()->count, 3u);
  EXPECT_FALSE(cloud::cloud_available(bridge));
}

TEST_F(RhythmCommand, AnswersAndResetsTheBlockItIsGiven) {
  typing_counter::RhythmBlock block{"typing rhythm"};
  block.lock()->count = 3;
  // The command keeps a reference to this local block, so it may only be called while the block is
  // alive.
  typing_counter::register_typing_commands(registry, [&block](shell::App&) { return &block; });
  auto answer = call("take_rhythm_batch", base::Json::object(), "studio");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value().at("count"), 3);
  EXPECT_EQ(block.lock()->count, 0u);
}

}  // namespace
