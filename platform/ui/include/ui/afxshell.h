// Window management of the handheld's shell: activation, setting changes, the input
// panel's information, screen metrics and the wait cursor.
#pragma once

#include "ui/afxwnd.h"

// WM_ACTIVATE's low word of wParam.
constexpr UINT WA_INACTIVE = 0;
constexpr UINT WA_ACTIVE = 1;
constexpr UINT WA_CLICKACTIVE = 2;

// The frame's menu-bar window. The layer draws the bottom bar itself, so there is none to
// hide: the call is recorded ("SHFindMenuBar <frame>") and the result is null.
HWND SHFindMenuBar(HWND frame);

// The shell's full-screen flag that hides the input-panel button (recorded, as the other
// SHFullScreen calls).
constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;

constexpr UINT SPI_GETSIPINFO = 225;
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

struct SIPINFO {
  DWORD cbSize;
  DWORD fdwFlags;
  RECT rcVisibleDesktop;
  RECT rcSipRect;
  DWORD dwImDataSize;
  void* pvImData;
};

// SPI_GETSIPINFO fills a SIPINFO whose cbSize is set: the visible desktop is the screen
// without the bars (all of it in full-screen mode); no input panel is ever shown. Other
// actions are not known: FALSE.
BOOL SystemParametersInfo(UINT action, UINT param, void* data, UINT winIni);
// The device screen's width and height.
int GetSystemMetrics(int index);

// System colours of the controls: button faces and button texts (every push button and
// bitmap-less button draws with them). The handheld's index flag 0x40000000 is accepted.
// They last as long as the process.
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNTEXT = 18;
BOOL SetSysColors(int count, const int* elements, const COLORREF* values);
COLORREF GetSysColor(int index);

// The shell's title call: the top bar shows the text whatever window is in front.
BOOL SHSetNavBarText(HWND window, LPCTSTR text);

// The wait cursor while the object lives; nested uses keep it until the outermost ends.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
};

namespace ui {

// Wait cursors now shown (nested), and how many were ever begun (tests).
int WaitCursorDepth();
int WaitCursorCount();
// The window system has the wait cursor now: a wait runs and no dialog or menu that opened
// during it is up (tests).
bool WaitCursorShown();

}  // namespace ui

// WM_ACTIVATE: state (WA_*), the other window, minimised flag.
#define ON_WM_ACTIVATE()                                                                            \
  {WM_ACTIVATE, 0, 0, 0, [](AFX_THUNK_ARGS) -> LRESULT {                                            \
     AFX_SELF->OnActivate(LOWORD(w), CWnd::FromHandle(HWND(static_cast<uintptr_t>(l))), HIWORD(w)); \
     return 0;                                                                                      \
   }},
// WM_SETTINGCHANGE: the changed setting's flag and the section text.
#define ON_WM_SETTINGCHANGE()                                                       \
  {WM_SETTINGCHANGE, 0, 0, 0, [](AFX_THUNK_ARGS) -> LRESULT {                       \
     AFX_SELF->OnSettingChange(static_cast<UINT>(w), reinterpret_cast<LPCTSTR>(l)); \
     return 0;                                                                      \
   }},
