// The handheld's screen and shell as the program sees them: screen size, the top and bottom
// bars, soft keys, full-screen mode and the keep-awake request (both recorded for tests).
#pragma once

#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/cstring.h"

namespace ui {

constexpr int kTopBarHeight = 26;
constexpr int kBottomBarHeight = 26;

// Before the framework starts: 240 x 320 (default), 320 x 240 or 240 x 240.
bool SetScreenSize(int width, int height);
CSize ScreenSize();
// The screen without the top and bottom bars; the whole screen in full-screen mode.
CRect VisibleDesktop();
void SetTitleText(const CString& text);
void SetSoftKeyLabels(const CString& left, const CString& right);

// What the program asked of the shell, in order.
struct ShellCalls {
  std::vector<DWORD> fullScreen;  // flags of each full-screen call
  int keepAwake = 0;              // keep-awake requests
  int raised = 0;                 // times the window was brought to the front
};
ShellCalls& RecordedShellCalls();
// What the desktop's close button does: the program is asked to exit (ID_APP_EXIT).
void DeviceScreenClose();

}  // namespace ui

constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
constexpr DWORD SHFS_HIDESTARTICON = 0x0020;

// Hides or shows the bars for the whole program (the handheld's shell call).
BOOL SHFullScreen(HWND hwnd, DWORD flags);
// Keeps the device from suspending (the idle-timer reset of the handheld).
void SystemIdleTimerReset();
