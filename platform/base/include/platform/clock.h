// One clock for the whole program: GetTickCount, local time, Sleep and waits with
// time-outs. The program runs on RealClock; tests install a ManualClock that moves only
// when told to.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/types.h"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;      // 1..12
  WORD wDayOfWeek;  // 0 = Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; wraps like the device's 32-bit tick count.
  virtual uint64_t NowMs() = 0;
  virtual SYSTEMTIME LocalTime() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  // Waits on `cv` (with `lock` held on `mutex`) until `ready` holds or `timeoutMs` of this
  // clock's time have passed; returns ready().
  virtual bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t timeoutMs,
                       const std::function<bool()>& ready) = 0;
};

class RealClock final : public Clock {
 public:
  uint64_t NowMs() override;
  SYSTEMTIME LocalTime() override;
  void Sleep(uint32_t ms) override;
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t timeoutMs,
               const std::function<bool()>& ready) override;
};

// Time moves only through Advance/AdvanceTo. Threads sleeping or waiting on this clock
// wake in the order of their wake-up times, with "now" set to each wake-up time in turn.
// The UI thread (SetUiThread) does not block in Sleep: its time moves on at once, as
// the device's blocked UI thread would have let it.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(uint64_t startMs = 0);
  ~ManualClock() override;

  uint64_t NowMs() override;
  SYSTEMTIME LocalTime() override;
  void Sleep(uint32_t ms) override;
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t timeoutMs,
               const std::function<bool()>& ready) override;

  // Moves time forward by ms (or to `targetMs`; never backward), waking each sleeper due on
  // the way in due order. Each woken thread has left its Sleep before the next one wakes.
  void Advance(uint64_t ms);
  void AdvanceTo(uint64_t targetMs);
  // Earliest wake-up time of a sleeping thread, or none.
  bool NextWake(uint64_t& dueMs);
  // Blocks until at least n threads sleep or wait on this clock. A test calls it before
  // Advance, so that a worker takes its wake-up time from the "now" it expects.
  void WaitForSleepers(int n);
  int SleeperCount();

  void SetUiThread(std::thread::id id);
  // Local time at the clock's start; LocalTime adds the elapsed time.
  void SetLocalTimeBase(const SYSTEMTIME& atStart);

 private:
  struct Sleeper;
  int CountSleepers() const;  // with mutex_ held

  std::mutex mutex_;
  std::condition_variable changed_;
  const uint64_t startMs_;
  uint64_t nowMs_;
  uint64_t sequence_ = 0;
  std::multimap<std::pair<uint64_t, uint64_t>, Sleeper*> sleepers_;
  std::thread::id uiThread_;
  SYSTEMTIME localBase_;
};

// The process-wide clock (a RealClock until a test installs another). The clock given
// must outlive its use; SetClock(nullptr) returns to the real clock.
Clock& CurrentClock();
void SetClock(Clock* clock);

// Nothing repaints a window while its thread sleeps, so the window layer brings the screen
// up to date first: the hook runs on `uiThread` before each Sleep of 1 ms or more there.
// A null hook removes it.
using UiSleepHook = void (*)(uint32_t ms);
void SetUiSleepHook(std::thread::id uiThread, UiSleepHook hook);

}  // namespace platform

DWORD GetTickCount();
void Sleep(DWORD ms);
void GetLocalTime(SYSTEMTIME* time);
