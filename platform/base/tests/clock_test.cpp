// The manual clock wakes sleepers in due order and moves only when told to.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace {

class ManualClockTest : public ::testing::Test {
 protected:
  ManualClockTest() { platform::SetClock(&clock_); }
  // Runs before clock_ is destroyed, so the global clock does not keep pointing at a dead object.
  ~ManualClockTest() override { platform::SetClock(nullptr); }
  platform::ManualClock clock_{1000};
};

TEST_F(ManualClockTest, SleepersWakeInDueOrderAtTheirDueTime) {
  std::mutex mutex;
  std::condition_variable recorded;
  std::vector<std::pair<int, DWORD>> woke;
  std::vector<std::thread> threads;
  for (int ms : {300, 100, 200}) {
    threads.emplace_back([&, ms] {
      Sleep(static_cast<DWORD>(ms));
      std::lock_guard lock(mutex);
      woke.emplace_back(ms, GetTickCount());
      recorded.notify_all();
    });
  }
  // All three must be asleep before time moves; a thread that went to sleep later would count its
  // delay from a later "now".
  clock_.WaitForSleepers(3);
  // Step from one wake-up to the next; each woken thread reads "now" before the next step.
  uint64_t due = 0;
  for (size_t step = 1; clock_.NextWake(due); ++step) {
    clock_.AdvanceTo(due);
    std::unique_lock lock(mutex);
    // The predicate also covers a thread that recorded its wake-up before this wait began, when
    // the notification would be missed.
    recorded.wait(lock, [&] { return woke.size() == step; });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(woke, (std::vector<std::pair<int, DWORD>>{{100, 1100}, {200, 1200}, {300, 1300}}));
}

TEST_F(ManualClockTest, OneAdvanceWakesEverySleeperDueBeforeItsTarget) {
  std::vector<std::thread> threads;
  for (DWORD ms : {30u, 10u, 20u, 500u}) threads.emplace_back([ms] { Sleep(ms); });
  clock_.WaitForSleepers(4);
  // Time goes from 1000 to 1030, which reaches the sleepers due at 1010, 1020 and 1030. The fourth
  // is due at 1500, and the later advance of 470 lands exactly there so that it can be joined.
  clock_.Advance(30);
  EXPECT_EQ(clock_.SleeperCount(), 1);
  EXPECT_EQ(GetTickCount(), 1030u);
  clock_.Advance(470);
  for (auto& t : threads) t.join();
}

TEST_F(ManualClockTest, UiThreadSleepMovesTimeAtOnceAndWakesWorkersOnTheWay) {
  clock_.SetUiThread(std::this_thread::get_id());
  DWORD workerWoke = 0;
  std::thread worker([&] {
    Sleep(40);
    workerWoke = GetTickCount();
  });
  clock_.WaitForSleepers(1);
  // No other thread advances the clock here: the sleep itself moves it to 1030, short of the
  // worker's 1040. The next sleep of 10 reaches it.
  Sleep(30);
  EXPECT_EQ(GetTickCount(), 1030u);
  EXPECT_EQ(clock_.SleeperCount(), 1);
  Sleep(10);
  worker.join();
  EXPECT_EQ(workerWoke, 1040u);
}

TEST_F(ManualClockTest, TimedWaitEndsAtTimeoutOrWhenReady) {
  std::mutex mutex;
  std::condition_variable cv;
  bool ready = false;
  bool result = true;
  std::thread waiter([&] {
    std::unique_lock lock(mutex);
    result = clock_.WaitFor(lock, cv, 500, [&] { return ready; });
  });
  clock_.WaitForSleepers(1);
  // One millisecond short of the timeout, so the waiter must still be counted as asleep.
  clock_.Advance(499);
  EXPECT_EQ(clock_.SleeperCount(), 1);
  clock_.Advance(1);
  waiter.join();
  EXPECT_FALSE(result);

  std::thread signalled([&] {
    std::unique_lock lock(mutex);
    result = clock_.WaitFor(lock, cv, INFINITE, [&] { return ready; });
  });
  clock_.WaitForSleepers(1);
  {
    // The flag changes under the mutex, so the waiter cannot miss it between testing the predicate
    // and blocking. Time stands still here, so only the flag can end the wait.
    std::lock_guard lock(mutex);
    ready = true;
  }
  cv.notify_all();
  signalled.join();
  EXPECT_TRUE(result);
}

TEST_F(ManualClockTest, LocalTimeFollowsTheClock) {
  // The third value is the day of the week, 4 for Thursday. Adding 600 ms to 23:59:59.500 crosses
  // midnight, month and year at once and leaves 100 ms.
  clock_.SetLocalTimeBase(SYSTEMTIME{2026, 12, 4, 31, 23, 59, 59, 500});
  clock_.Advance(600);
  SYSTEMTIME t;
  GetLocalTime(&t);
  EXPECT_EQ(t.wYear, 2027);
  EXPECT_EQ(t.wMonth, 1);
  EXPECT_EQ(t.wDay, 1);
  EXPECT_EQ(t.wDayOfWeek, 5);
  EXPECT_EQ(t.wHour, 0);
  EXPECT_EQ(t.wSecond, 0);
  EXPECT_EQ(t.wMilliseconds, 100);
}

}  // namespace
