// SetTimer/KillTimer by (window, id) on the process clock. A timer that falls due posts
// one low-priority WM_TIMER; on the manual clock the idle watch steps the timers in due
// order up to the target time.
#include <QTimer>

#include <map>

#include "internal.h"
#include "platform/clock.h"

namespace ui {
namespace {

constexpr UINT kMinimumPeriodMs = 10;

struct Entry {
  uint64_t periodMs;
  uint64_t dueMs;
  uint64_t sequence;  // ties on the due time go in the order the timers were set
  bool queued = false;
};

using Key = std::pair<uintptr_t, UINT_PTR>;
std::map<Key, Entry> timers;
uint64_t nextSequence = 0;
uint64_t manualTarget = 0;
QTimer* realTimer = nullptr;

void Fire(const Key& key, Entry& e) {
  e.queued = true;
  PostLow(MSG{HWND(key.first), WM_TIMER, key.second, 0});
}

void FireDueNow();

void ArmRealTimer() {
  if (ManualClockInUse() || !QCoreApplication::instance()) return;
  if (!realTimer) {
    realTimer = new QTimer;
    realTimer->setSingleShot(true);
    realTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(realTimer, &QTimer::timeout, &FireDueNow);
  }
  uint64_t earliest = UINT64_MAX;
  for (auto& [key, e] : timers) {
    if (!e.queued) earliest = std::min(earliest, e.dueMs);
  }
  if (earliest == UINT64_MAX) {
    realTimer->stop();
    return;
  }
  const uint64_t now = platform::CurrentClock().NowMs();
  realTimer->start(static_cast<int>(earliest > now ? earliest - now : 0));
}

void FireDueNow() {
  const uint64_t now = platform::CurrentClock().NowMs();
  for (auto& [key, e] : timers) {
    if (e.queued || e.dueMs > now) continue;
    Fire(key, e);
    e.dueMs = now + e.periodMs;
  }
  ArmRealTimer();
}

}  // namespace

bool ManualClockInUse() { return dynamic_cast<platform::ManualClock*>(&platform::CurrentClock()) != nullptr; }

void SetManualTarget(uint64_t targetMs) { manualTarget = targetMs; }

void SetTimerEntry(HWND hwnd, UINT_PTR id, UINT elapseMs) {
  const uint64_t period = std::max(elapseMs, kMinimumPeriodMs);
  DropQueued(hwnd, WM_TIMER, id);
  timers[{hwnd.id, id}] = Entry{period, platform::CurrentClock().NowMs() + period, nextSequence++};
  ArmRealTimer();
}

bool KillTimerEntry(HWND hwnd, UINT_PTR id) {
  DropQueued(hwnd, WM_TIMER, id);
  const bool found = timers.erase({hwnd.id, id}) > 0;
  ArmRealTimer();
  return found;
}

void TimerDelivered(HWND hwnd, UINT_PTR id) {
  auto it = timers.find({hwnd.id, id});
  if (it == timers.end()) return;
  it->second.queued = false;
  ArmRealTimer();
}

void ForgetTimers(HWND hwnd) {
  std::erase_if(timers, [&](const auto& kv) { return kv.first.first == hwnd.id; });
  ArmRealTimer();
}

// The window system stops: the next one starts with its own clock, so a target left by this
// one's last advance must not make its timers fall due at once.
void ForgetAllTimers() {
  timers.clear();
  manualTarget = 0;
  delete realTimer;
  realTimer = nullptr;
}

bool StepManualTimers() {
  auto& clock = static_cast<platform::ManualClock&>(platform::CurrentClock());
  const uint64_t now = clock.NowMs();
  manualTarget = std::max(manualTarget, now);
  std::map<Key, Entry>::iterator next = timers.end();
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    const Entry& e = it->second;
    if (e.queued || e.dueMs > manualTarget) continue;
    if (next == timers.end() || std::pair(e.dueMs, e.sequence) < std::pair(next->second.dueMs, next->second.sequence))
      next = it;
  }
  if (next == timers.end()) {
    if (now < manualTarget) clock.AdvanceTo(manualTarget);
    return false;
  }
  Entry& e = next->second;
  if (e.dueMs > now) clock.AdvanceTo(e.dueMs);
  Fire(next->first, e);
  // Periods that passed while the UI thread slept count once, as on the device.
  e.dueMs = std::max(e.dueMs, clock.NowMs()) + e.periodMs;
  return true;
}

}  // namespace ui
