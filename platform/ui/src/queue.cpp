// The UI thread's message queue, its nested loops and the idle watch.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>

#include <QThread>
#include <algorithm>

#include <condition_variable>
#include <future>

#include "internal.h"
#include "ui/host.h"

namespace ui {
namespace {

// Messages and closures wait in two mutex-guarded lists, which Push fills from whichever thread
// posts. Qt's loop drains them through a single wake event sent to the pump, one item per wake;
// PeekMessage instead takes them directly through TakeWaiting, with the wakes held back. Messages
// then go through DispatchMessage to their window, while closures run where they are taken out.
// InstallIdleWatch must have made the pump before Qt's loop can deliver anything, and
// ShutdownQueue discards what is left. RunLoop keeps the stack of nested loops that the exit and
// quit functions work on.
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 1);

struct Item {
  MSG msg{};
  std::function<void()> fn;
};

struct Queue {
  std::mutex mutex;
  std::deque<Item> normal;
  std::deque<Item> low;
  // Set while a wake event is on its way to the pump: three pushes in a row post one event, and
  // each delivery posts the next.
  bool wakePosted = false;
};

Queue& TheQueue() {
  static Queue queue;
  return queue;
}

class Pump : public QObject {
 public:
  bool event(QEvent* e) override;
};

Pump* pump = nullptr;
std::function<void()> idleHook;
std::function<void()> quitHook;
std::mutex commandLogMutex;
std::vector<MSG> commandLog;
struct RunningLoop {
  QEventLoop* loop;
  LoopKind kind;
};
std::vector<RunningLoop> loops;
size_t pumpDepth = 0;
// Set while PeekMessage lets Qt take in the window system's events: our own wake-ups are
// left for PeekMessage's caller to take one by one.
bool holdWakes = false;

// With the queue's mutex held.
void WakeLocked(Queue& q) {
  // Without a pump the items only wait; InstallIdleWatch posts the wake for them.
  if (q.wakePosted || !pump) return;
  q.wakePosted = true;
  QCoreApplication::postEvent(pump, new QEvent(kWakeEvent));
}

void Push(Item item, bool low) {
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  (low ? q.low : q.normal).push_back(std::move(item));
  WakeLocked(q);
}

// One message per wake event, the next wake posted before the handler runs, so that a
// handler that starts a nested loop (a modal dialog) leaves the rest to that loop.
void DeliverOne() {
  Item item;
  {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    // The wake that led here is used up. Left set, the flag would keep WakeLocked below from
    // posting the next one, and the rest would stay queued.
    q.wakePosted = false;
    std::deque<Item>& from = q.normal.empty() ? q.low : q.normal;
    if (from.empty()) return;
    item = std::move(from.front());
    from.pop_front();
    if (!q.normal.empty() || !q.low.empty()) WakeLocked(q);
  }
  // The lock is released by now: a handler may post, and the mutex is not recursive.
  if (item.fn) {
    item.fn();
    return;
  }
  DispatchMessage(item.msg);
}

bool Pump::event(QEvent* e) {
  if (e->type() != kWakeEvent) return QObject::event(e);
  if (holdWakes) {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    // A swallowed wake still clears the flag, so TakeInWindowSystemEvents can post a fresh one
    // afterwards.
    q.wakePosted = false;
    return true;
  }
  DeliverOne();
  return true;
}

bool IsInputMessage(UINT message) {
  return (message >= WM_KEYDOWN && message <= WM_CHAR) || (message >= WM_MOUSEMOVE && message <= WM_LBUTTONDBLCLK);
}

void OnAboutToBlock() {
  if (PendingCount() > 0) return;
  // A manual timer step that reports progress puts off the idle hook until the loop is next about
  // to block.
  if (ManualClockInUse() && StepManualTimers()) return;
  if (idleHook) idleHook();
}

}  // namespace

bool IsUiThread() {
  return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

size_t PendingCount() {
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  return q.normal.size() + q.low.size();
}

void PostLow(const MSG& msg) { Push(Item{msg, {}}, true); }

void PostMessageItem(const MSG& msg) {
  if (msg.message == WM_COMMAND) {
    std::lock_guard lock(commandLogMutex);
    commandLog.push_back(msg);
  }
  Push(Item{msg, {}}, false);
}

void SetQuitHook(std::function<void()> hook) { quitHook = std::move(hook); }

std::vector<MSG> TakePostedCommands() {
  std::lock_guard lock(commandLogMutex);
  return std::exchange(commandLog, {});
}

void PostClosure(std::function<void()> fn) { Push(Item{{}, std::move(fn)}, false); }

void DropQueued(HWND hwnd, UINT message, WPARAM wParam) {
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  for (auto* list : {&q.normal, &q.low}) {
    std::erase_if(*list, [&](const Item& i) {
      // A closure carries an empty MSG, so without the test of fn a call with a null window and
      // zeros would erase it.
      return !i.fn && i.msg.hwnd == hwnd && i.msg.message == message && i.msg.wParam == wParam;
    });
  }
}

void DispatchMessage(const MSG& msg) {
  if (msg.message == WM_QUIT) {
    if (quitHook)
      quitHook();
    else
      QuitAllLoops();
    return;
  }
  WindowRecord* rec = FindWindow(msg.hwnd);
  if (!rec) return;
  if (msg.message == WM_TIMER) TimerDelivered(msg.hwnd, msg.wParam);
  if (msg.message == WM_PAINT) {
    if (!rec->paintPending) return;
  }
  MSG copy = msg;
  if (IsInputMessage(msg.message) && AfxGetApp() && AfxGetApp()->PreTranslateMessage(&copy)) return;
  // Looked up again because PreTranslateMessage may have destroyed the window, which would leave
  // the earlier record dangling.
  rec = FindWindow(msg.hwnd);
  if (rec) rec->object->WindowProc(copy.message, copy.wParam, copy.lParam);
}

void SetIdleHook(std::function<void()> hook) { idleHook = std::move(hook); }

// The pump is set and cleared under the queue's mutex: workers read it when they post.
void InstallIdleWatch() {
  Queue& q = TheQueue();
  {
    std::lock_guard lock(q.mutex);
    if (!pump) pump = new Pump;
    if (!q.normal.empty() || !q.low.empty()) WakeLocked(q);
  }
  static QMetaObject::Connection watch;
  // A repeated call replaces the connection; two of them would run the idle work twice.
  QObject::disconnect(watch);
  watch = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, pump,
                           &OnAboutToBlock);
}

void ShutdownQueue() {
  Pump* gone;
  {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    gone = std::exchange(pump, nullptr);
    q.normal.clear();
    q.low.clear();
    q.wakePosted = false;
  }
  // Deleting the pump also removes events still posted to it, which is why wakePosted could be
  // cleared above.
  delete gone;
}

void TakeInWindowSystemEvents() {
  const bool outer = std::exchange(holdWakes, true);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  holdWakes = outer;
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  if (!q.normal.empty() || !q.low.empty()) WakeLocked(q);
}

bool TakeWaiting(MSG& msg, bool remove) {
  for (;;) {
    Item item;
    {
      Queue& q = TheQueue();
      std::unique_lock lock(q.mutex);
      std::deque<Item>& from = q.normal.empty() ? q.low : q.normal;
      if (!from.empty()) {
        if (!from.front().fn) {
          msg = from.front().msg;
          if (remove) from.pop_front();
          return true;
        }
        // Closures leave the queue and run even when the caller only peeks without removing.
        item = std::move(from.front());
        from.pop_front();
      }
    }
    // A closure is the host's own work (a test's input), not a message: it runs here.
    if (item.fn) {
      item.fn();
      continue;
    }
    // A timer step may have queued a message, so the lists are looked at again before reporting
    // none.
    if (ManualClockInUse() && StepManualTimers()) continue;
    if (idleHook) idleHook();
    return false;
  }
}

void RunLoop(void** handle, LoopKind kind) {
  // A dialog opened from input that PeekMessage let in runs its own loop normally.
  const bool outerHold = std::exchange(holdWakes, false);
  QEventLoop loop;
  if (handle) *handle = &loop;
  loops.push_back({&loop, kind});
  LoopStarting();
  loop.exec();
  LoopEnded();
  loops.pop_back();
  if (handle) *handle = nullptr;
  holdWakes = outerHold;
  RetryDeferredExit();
}

// The handle is only compared with the listed loops, not dereferenced, so null or a loop no longer
// running does nothing.
void ExitLoop(void* loop) {
  for (const RunningLoop& l : loops) {
    if (l.loop == loop) l.loop->exit(0);
  }
}

void QuitAllLoops() {
  // Each exec returns only once control is back in it, so the loops unwind from the innermost
  // outwards.
  for (const RunningLoop& l : loops) l.loop->exit(0);
}

void QuitModalLoops() {
  for (const RunningLoop& l : loops) {
    if (l.kind == LoopKind::kModal) l.loop->exit(0);
  }
}

size_t ModalLoopDepth() {
  return static_cast<size_t>(
      std::count_if(loops.begin(), loops.end(), [](const RunningLoop& l) { return l.kind == LoopKind::kModal; }));
}

size_t PumpDepth() { return pumpDepth; }

}  // namespace ui

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only WM_QUIT may go without a window. Whether the window exists is not checked until dispatch,
  // so TRUE means queued, not handled.
  if (!hwnd && message != WM_QUIT) return FALSE;
  ui::PostMessageItem(MSG{hwnd, message, wParam, lParam});
  return TRUE;
}

BOOL PeekMessage(MSG* msg, HWND, UINT, UINT, UINT remove) {
  ui::TakeInWindowSystemEvents();
  return ui::TakeWaiting(*msg, remove & PM_REMOVE) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  ui::DispatchMessage(*msg);
  return 0;
}

// Handles at most count messages. With count 10, three messages waiting and nothing new arriving,
// the fourth PeekMessage runs the idle hook and returns FALSE, and the result is 3.
int PumpWaitingMessages(int count) {
  int dispatched = 0;
  MSG msg{};
  ++ui::pumpDepth;
  while (dispatched < count && PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    ++dispatched;
  }
  --ui::pumpDepth;
  ui::RetryDeferredExit();
  return dispatched;
}

void PostQuitMessage(int exitCode) { PostMessage(HWND(), WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (ui::IsUiThread()) {
    ui::WindowRecord* rec = ui::FindWindow(hwnd);
    return rec ? rec->object->WindowProc(message, wParam, lParam) : 0;
  }
  // Shared because std::function needs a copyable closure and a promise can only be moved.
  auto done = std::make_shared<std::promise<LRESULT>>();
  std::future<LRESULT> result = done->get_future();
  ui::PostClosure([=] {
    ui::WindowRecord* rec = ui::FindWindow(hwnd);
    done->set_value(rec ? rec->object->WindowProc(message, wParam, lParam) : 0);
  });
  // Blocks until the UI thread runs the closure, so the caller must not hold a lock that thread
  // needs.
  return result.get();
}
