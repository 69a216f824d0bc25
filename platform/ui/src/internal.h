// The layer's Qt side: window records, the queue, timers, the device screen.
#pragma once

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QImage>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <mutex>

#include "ui/afxwin.h"

namespace ui {

inline QString ToQ(const CString& s) { return QString::fromUtf16(s.GetString(), s.GetLength()); }
inline CString FromQ(const QString& q) {
  return CString(reinterpret_cast<const char16_t*>(q.utf16()), static_cast<int>(q.size()));
}
inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline QRgb ToRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromRgb(QRgb p) { return RGB(qRed(p), qGreen(p), qBlue(p)); }
inline QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// One program window: its object, its widget and, for windows the program draws, the
// pixel surface that CPaintDC and CClientDC draw into.
struct WindowRecord {
  HWND hwnd;
  CWnd* object;
  QWidget* widget;
  HWND parent;
  UINT id;
  DWORD style;
  bool control;
  bool paintPending = false;
  QImage surface;
  CString text;
};

// Controls keep their text in the Qt widget; windows the program draws in the record.
void ApplyWindowText(WindowRecord& rec);
CString CurrentWindowText(const WindowRecord& rec);

// Window table (UI thread).
HWND RegisterWindow(CWnd* object, QWidget* widget, HWND parent, UINT id, DWORD style, bool control);
WindowRecord* FindWindow(HWND hwnd);
void ForgetWindow(HWND hwnd);
// The nearest window at or above a widget.
WindowRecord* WindowOfWidget(const QWidget* widget);
// Children of a window in creation order.
std::vector<WindowRecord*> ChildWindows(HWND parent);
std::vector<HWND> AllWindows();
// The device screen's widget that holds the program's top-level windows.
QWidget* DesktopWidget();
// Allocates a surface widget for a program-drawn window.
QWidget* NewSurfaceWidget(QWidget* parent);
bool IsUiThread();

// Message queue: normal messages, then low-priority ones (WM_PAINT, WM_TIMER).
void PostLow(const MSG& msg);
void PostMessageItem(const MSG& msg);
// Drops queued messages that match.
void DropQueued(HWND hwnd, UINT message, WPARAM wParam);
// Runs a closure on the UI thread through the queue (the test host's entry).
void PostClosure(std::function<void()> fn);
size_t PendingCount();
// Lets Qt deliver what the window system has (input, Qt timers, painting) without
// delivering the layer's own queue.
void TakeInWindowSystemEvents();
// The first waiting message of the layer's queue (host closures run on the way); with none,
// a due manual timer is fired first, else the idle hook runs and the answer is false.
bool TakeWaiting(MSG& msg, bool remove);
// Delivers one message: input messages pass the application's PreTranslateMessage first.
void DispatchMessage(const MSG& msg);

// Timers on the process clock.
void SetTimerEntry(HWND hwnd, UINT_PTR id, UINT elapseMs);
bool KillTimerEntry(HWND hwnd, UINT_PTR id);
void TimerDelivered(HWND hwnd, UINT_PTR id);
void ForgetTimers(HWND hwnd);
void ForgetAllTimers();
// Manual clock: the time that idle steps move towards.
void SetManualTarget(uint64_t targetMs);
bool ManualClockInUse();
// At idle on the manual clock: fires the earliest timer due up to the target (TRUE), or
// moves the clock to the target (FALSE).
bool StepManualTimers();

// Idle: the UI thread is about to block, nothing of ours is pending and no timer is due
// up to the target; the hook (the test host's) runs then.
void SetIdleHook(std::function<void()> hook);
void InstallIdleWatch();

// Nested loops: the program's Run and each modal dialog.
enum class LoopKind { kModal, kProgram };
// Runs a nested loop; *handle names it (for ExitLoop) while it runs. The program's own loop
// (the application's Run, the test host's) is kProgram; a dialog's or a menu's is kModal.
void RunLoop(void** handle, LoopKind kind = LoopKind::kModal);
void ExitLoop(void* loop);
void QuitAllLoops();
// Ends every loop but the program's own.
void QuitModalLoops();
// How many modal loops run now.
size_t ModalLoopDepth();
// How many PumpWaitingMessages calls are under way.
size_t PumpDepth();
// A deferred exit is posted again once only the program's own loop runs; called wherever a
// loop, a modal dialog or a pump ends.
void RetryDeferredExit();
void ShutdownQueue();

// Input: converts a Qt input event into a message; TRUE when the program ate it.
bool PreTranslateInput(QObject* receiver, QEvent* event);
// Key code of a Qt key; 0 when the key means nothing to the program.
UINT VirtualKeyOf(int qtKey);
// While a pop-up menu is tracked it decides about every key and stylus event: TRUE when
// the event is taken (or dropped), FALSE when it goes on to the menu's own widget.
bool MenuTracking();
bool MenuInput(QObject* receiver, QEvent* event);
// TRUE for the stylus events up to the lift of a tap that left a menu.
bool MenuHoldsStylus(QEvent::Type type);
int QtKeyOf(UINT vk);

// Device screen.
QWidget* CreateDeviceScreen();
QWidget* DeviceScreenWidget();
void DestroyDeviceScreen();
// The soft key (0 left, 1 right) whose label in the bottom bar lies under a device-screen
// point; -1 where no label shows.
int SoftKeyAt(QPoint at);
// The desktop of a window that has not asked for full-screen mode (a dialog as it opens).
CRect WindowedDesktop();
// The window in front changed (a dialog opened or closed, a window's mode changed): the
// bars show or hide for it.
void FrontWindowChanged();
// The bars stay over the program's windows; called after a window is raised.
void KeepBarsOnTop();
void CountRaise();

// Wait cursor and screen before blocking: a nested loop shows the ordinary cursor while it
// runs; ShowScreenNow sends the screen as it is to the window system at once; the base's
// Sleep runs BeforeUiSleep on the UI thread.
void LoopStarting();
void LoopEnded();
void ShowScreenNow();
void BeforeUiSleep(uint32_t ms);

// The device screen gained or lost the desktop's focus (WM_ACTIVATE to the main window).
void DeviceScreenActivated(bool active);
QImage GrabScreen();

// Fonts: the application font and the alias file's environment.
void ApplyUiLook(QApplication& app);
QFont FontFromLog(const LOGFONT& lf);
const LOGFONT& DefaultLogFont();

// The surface of a window; for a picture static the layer over its bitmap; null for the
// other controls, which Qt paints.
QImage* SurfaceOf(HWND hwnd);
void SurfaceChanged(HWND hwnd);

}  // namespace ui
