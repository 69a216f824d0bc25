// The handheld's screen as the program sees it: screen size, the top and bottom bars, soft
// keys and full-screen mode (the base's SHFullScreen acts on it through its sink).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/cstring.h"
#include "platform/geometry.h"

namespace ui {

constexpr int kTopBarHeight = 26;
constexpr int kBottomBarHeight = 26;

// Before the framework starts: 240 x 320 (default), 320 x 240 or 240 x 240.
bool SetScreenSize(int width, int height);
CSize ScreenSize();
// The screen without the top and bottom bars; the whole screen in full-screen mode.
CRect VisibleDesktop();
// Before the framework starts: the device window's name, which the top bar also shows until
// a window sets its own text. Without it the running application's name (CWinApp's) is used;
// a host whose application is named otherwise than the window it shows names it here.
void SetScreenTitle(const CString& text);
void SetTitleText(const CString& text);
CString TitleText();
void SetSoftKeyLabels(const CString& left, const CString& right);
// The labels now shown: left, right.
std::pair<CString, CString> SoftKeyLabels();

// Times the program's window was brought to the front.
int RaisedCount();
bool IsFullScreen();
// What the desktop's close button does: the program is asked to exit (ID_APP_EXIT).
void DeviceScreenClose();

}  // namespace ui
