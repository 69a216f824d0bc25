/*
 * Supplies the program's time and sleeping through one replaceable clock: GetTickCount, Sleep and
 * GetLocalTime ask whichever clock SetClock installed last, at start the real one. The manual
 * clock stands still until Advance, AdvanceTo or a Sleep on its UI thread moves it. Other waiting
 * threads register in sleepers_, ordered by due time; AdvanceTo fires them one by one and waits
 * until each has removed its entry. mutex_ guards that state.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace platform {
namespace {

// A wait on the program's own condition variable cannot be woken by the manual clock
// without taking the caller's lock, so such waits look at the clock this often.
constexpr auto kManualWaitPoll = std::chrono::milliseconds(2);

// std::tm counts years from 1900 and months from 0: 126 and 5 become 2026 and 6.
SYSTEMTIME FromTm(const std::tm& tm, int ms) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(tm.tm_year + 1900);
  st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st.wDay = static_cast<WORD>(tm.tm_mday);
  st.wHour = static_cast<WORD>(tm.tm_hour);
  st.wMinute = static_cast<WORD>(tm.tm_min);
  st.wSecond = static_cast<WORD>(tm.tm_sec);
  st.wMilliseconds = static_cast<WORD>(ms);
  return st;
}

// A manual clock's local time starts at a fixed, ordinary moment.
constexpr SYSTEMTIME kManualStart = {2026, 6, 1, 1, 12, 0, 0, 0};

RealClock g_realClock;
// Never null, since SetClock turns null into the real clock; CurrentClock dereferences it
// unchecked.
std::atomic<Clock*> g_clock{&g_realClock};

// Worker threads sleep all the time; they read only these two atomics.
std::atomic<UiSleepHook> g_uiSleepHook{nullptr};
std::atomic<std::thread::id> g_uiSleepThread{};

}  // namespace

// Reads the steady clock, so setting the host's time cannot make it jump or run backwards.
uint64_t RealClock::NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

SYSTEMTIME RealClock::LocalTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return FromTm(tm, static_cast<int>(ms));
}

void RealClock::Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool RealClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t timeoutMs,
                        const std::function<bool()>& ready) {
  if (timeoutMs == INFINITE) {
    cv.wait(lock, ready);
    return true;
  }
  return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

// Lives on the waiting thread's stack while sleepers_ points to it, so that thread must erase its
// entry before returning.
struct ManualClock::Sleeper {
  uint64_t dueMs;
  bool fired = false;
};

ManualClock::ManualClock(uint64_t startMs) : startMs_(startMs), nowMs_(startMs), localBase_(kManualStart) {}

// Uninstalls itself so that g_clock does not dangle; another clock installed meanwhile stays.
ManualClock::~ManualClock() {
  if (g_clock.load() == this) SetClock(nullptr);
}

uint64_t ManualClock::NowMs() {
  std::lock_guard lock(mutex_);
  return nowMs_;
}

SYSTEMTIME ManualClock::LocalTime() {
  std::lock_guard lock(mutex_);
  std::tm base{};
  base.tm_year = localBase_.wYear - 1900;
  base.tm_mon = localBase_.wMonth - 1;
  base.tm_mday = localBase_.wDay;
  base.tm_hour = localBase_.wHour;
  base.tm_min = localBase_.wMinute;
  base.tm_sec = localBase_.wSecond;
  // The base's milliseconds are added before the division so they carry into the seconds. With
  // base 12:00:00.600 and 1,500 ms elapsed, 2,100 gives 12:00:02.100. timegm and gmtime_r keep the
  // host's time zone out of it.
  const uint64_t elapsedMs = nowMs_ - startMs_ + localBase_.wMilliseconds;
  const std::time_t t = timegm(&base) + static_cast<std::time_t>(elapsedMs / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return FromTm(tm, static_cast<int>(elapsedMs % 1000));
}

void ManualClock::SetLocalTimeBase(const SYSTEMTIME& atStart) {
  std::lock_guard lock(mutex_);
  localBase_ = atStart;
}

void ManualClock::SetUiThread(std::thread::id id) {
  std::lock_guard lock(mutex_);
  uiThread_ = id;
}

void ManualClock::Sleep(uint32_t ms) {
  std::unique_lock lock(mutex_);
  // The UI thread moves the clock itself instead of waiting to be fired. It unlocks first because
  // AdvanceTo takes mutex_.
  if (std::this_thread::get_id() == uiThread_) {
    const uint64_t target = nowMs_ + ms;
    lock.unlock();
    AdvanceTo(target);
    return;
  }
  if (ms == 0) {
    lock.unlock();
    std::this_thread::yield();
    return;
  }
  Sleeper self{nowMs_ + ms};
  // The sequence number keeps keys unique when several threads are due at the same millisecond,
  // and fires them in order of registration.
  const auto key = std::make_pair(self.dueMs, sequence_++);
  sleepers_.emplace(key, &self);
  changed_.notify_all();
  changed_.wait(lock, [&] { return self.fired; });
  sleepers_.erase(key);
  // Wakes AdvanceTo, which does not go on until this key is gone.
  changed_.notify_all();
}

// The caller holds `lock`, under which ready() is called; mutex_ is taken inside it, and only
// briefly. Firing does not signal `cv`, so the loop polls in real time.
bool ManualClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t timeoutMs,
                          const std::function<bool()>& ready) {
  if (ready()) return true;
  Sleeper self{};
  std::pair<uint64_t, uint64_t> key;
  {
    std::lock_guard clockLock(mutex_);
    self.dueMs = timeoutMs == INFINITE ? UINT64_MAX : nowMs_ + timeoutMs;
    key = std::make_pair(self.dueMs, sequence_++);
    sleepers_.emplace(key, &self);
    changed_.notify_all();
  }
  for (;;) {
    if (ready()) break;
    {
      std::lock_guard clockLock(mutex_);
      if (self.fired) break;
    }
    cv.wait_for(lock, kManualWaitPoll);
  }
  std::lock_guard clockLock(mutex_);
  sleepers_.erase(key);
  changed_.notify_all();
  // Asked once more, so a condition met just as the time ran out still counts as success.
  return ready();
}

void ManualClock::Advance(uint64_t ms) {
  uint64_t target;
  {
    std::lock_guard lock(mutex_);
    target = nowMs_ + ms;
  }
  AdvanceTo(target);
}

// Steps through the due times instead of jumping. From 100 to 200 with sleepers due at 120 and
// 150, the clock shows 120, then 150, then 200. Entries already fired are passed over, and
// std::max keeps a past target or an overdue sleeper from turning time back.
void ManualClock::AdvanceTo(uint64_t targetMs) {
  std::unique_lock lock(mutex_);
  for (;;) {
    auto next = sleepers_.begin();
    while (next != sleepers_.end() && next->second->fired) ++next;
    if (next == sleepers_.end() || next->first.first > targetMs) break;
    // Copied because the wait below releases mutex_ and the sleeper erases the entry, which
    // invalidates the iterator.
    const auto key = next->first;
    nowMs_ = std::max(nowMs_, key.first);
    next->second->fired = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return sleepers_.find(key) == sleepers_.end(); });
  }
  nowMs_ = std::max(nowMs_, targetMs);
}

// The map's order makes the first unfired entry the earliest. Endless waits are passed over, and
// dueMs stays untouched when the result is false.
bool ManualClock::NextWake(uint64_t& dueMs) {
  std::lock_guard lock(mutex_);
  for (const auto& [key, sleeper] : sleepers_) {
    if (!sleeper->fired && key.first != UINT64_MAX) {
      dueMs = key.first;
      return true;
    }
  }
  return false;
}

// Blocks until at least n threads wait unfired; endless waits count too.
void ManualClock::WaitForSleepers(int n) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return CountSleepers() >= n; });
}

int ManualClock::SleeperCount() {
  std::lock_guard lock(mutex_);
  return CountSleepers();
}

// The caller must hold mutex_.
int ManualClock::CountSleepers() const {
  int count = 0;
  for (const auto& entry : sleepers_) count += entry.second->fired ? 0 : 1;
  return count;
}

Clock& CurrentClock() { return *g_clock.load(); }

void SetClock(Clock* clock) { g_clock.store(clock ? clock : &g_realClock); }

void SetUiSleepHook(std::thread::id uiThread, UiSleepHook hook) {
  g_uiSleepThread.store(uiThread);
  g_uiSleepHook.store(hook);
}

}  // namespace platform

// Keeps the low 32 bits, so the count wraps after about 49.7 days; unsigned differences stay right
// across the wrap.
DWORD GetTickCount() { return static_cast<DWORD>(platform::CurrentClock().NowMs()); }

// The hook runs before the sleep, on the registered thread only, and not for Sleep(0).
void Sleep(DWORD ms) {
  if (ms > 0 && std::this_thread::get_id() == platform::g_uiSleepThread.load()) {
    if (platform::UiSleepHook hook = platform::g_uiSleepHook.load()) hook(ms);
  }
  platform::CurrentClock().Sleep(ms);
}

void GetLocalTime(SYSTEMTIME* time) { *time = platform::CurrentClock().LocalTime(); }
