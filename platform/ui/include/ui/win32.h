// The plain Win32 calls for code written against the system's own API rather than the
// framework's classes: window classes with a window procedure, dialogs with a dialog
// procedure, GDI by handles, icons, the shell's dialog set-up and execute call.
//
// They run over the layer's windows, dialogs and drawing: a window of a registered class
// is a layer window whose messages go to the class's procedure, a dialog of a procedure
// is a layer dialog made from a template, and an HDC is the address of a layer CDC. Code
// loaded from a module (LoadLibrary) calls the layer of the process that loaded it.
#pragma once

#include "platform/library.h"
#include "platform/types.h"
#include "ui/afxgdi.h"
#include "ui/afxmenu.h"
#include "ui/afxmsg.h"
#include "ui/afxres.h"
#include "ui/afxshell.h"
#include "ui/afxwnd.h"

struct HDC__;
using HDC = HDC__*;
struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__*;
using HFONT = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HPEN = HGDIOBJ;
struct HCURSOR__;
using HCURSOR = HCURSOR__*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
// Returns TRUE/FALSE for most messages, a brush for WM_CTLCOLORSTATIC.
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// A resource id passed where a name is expected.
#define MAKEINTRESOURCE(id) (reinterpret_cast<LPCTSTR>(static_cast<uintptr_t>(static_cast<WORD>(id))))

constexpr UINT WM_CTLCOLORSTATIC = 0x0138;

// Window procedures' default: what a layer window does with the message.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// SendMessage and PostMessage (ui/afxmsg.h) reach windows of registered classes too.

// ---- Window classes --------------------------------------------------------------------

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // kept as given (the handheld's system-colour values included)
  LPCTSTR lpszMenuName;
  LPCTSTR lpszClassName;
};

// The class's atom (not 0), or 0 when a class of that name (compared without regard to
// case) is already registered: a second registration fails and changes nothing.
WORD RegisterClass(const WNDCLASS* windowClass);
// TRUE when the class was registered by that instance and no window of it is left.
BOOL UnregisterClass(LPCTSTR className, HINSTANCE instance);

// A window of a registered class: a layer window (a child when the style has WS_CHILD)
// whose messages, WM_CREATE first with its CREATESTRUCT, go to the class's procedure.
// Null for an unknown class or when WM_CREATE returns -1.
HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
inline HWND CreateWindow(LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width, int height,
                         HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
BOOL DestroyWindow(HWND hwnd);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);

// ---- Painting and GDI by handles -------------------------------------------------------

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// WM_PAINT of a window of a registered class: BeginPaint sends WM_ERASEBKGND (wParam the
// HDC) first, and the DC draws into the window's surface until EndPaint.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

struct TEXTMETRIC {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
};
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
// LOGPIXELSX and LOGPIXELSY are 96; other indices give 0.
int GetDeviceCaps(HDC dc, int index);

// Stock objects: WHITE_BRUSH, BLACK_PEN ... (ui/afxgdi.h), and the font a DC draws in
// until another is selected.
constexpr int SYSTEM_FONT = 13;
// What the colour calls return for a null DC.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// Stock objects live as long as the process; deleting one does nothing.
HGDIOBJ GetStockObject(int object);
HFONT CreateFontIndirect(const LOGFONT* font);
BOOL DeleteObject(HGDIOBJ object);
// The object selected before, of the same kind.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);

// ---- Icons of a module -----------------------------------------------------------------

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT DI_NORMAL = 0x0003;

// Icon `name` (MAKEINTRESOURCE) of the instance's resources at the given size: the
// picture of that size when the icon has one, else its nearest picture scaled. Null when
// the instance has no such icon.
HANDLE LoadImage(HINSTANCE instance, LPCTSTR name, UINT type, int width, int height, UINT flags);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flickerFree, UINT flags);
BOOL DestroyIcon(HICON icon);

// ---- Dialogs of a procedure ------------------------------------------------------------

constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

// Runs the dialog of template `name` from the instance's resources (the program's own for
// a null instance) modally over `parent`, its messages going to `procedure`:
// WM_INITDIALOG with `param`, WM_COMMAND, WM_PAINT, WM_CTLCOLORSTATIC for its statics,
// WM_DESTROY. Returns the EndDialog value, -1 when there is no such template.
INT_PTR DialogBoxParam(HINSTANCE instance, LPCTSTR name, HWND parent, DLGPROC procedure, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
// Checks `check` and clears the other buttons of first..last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
UINT IsDlgButtonChecked(HWND dialog, int id);

// ---- Module resources and names --------------------------------------------------------

// A module's resources are the AfxResourceSet that it exports as "AfxModuleResources";
// the calls above that take an instance find its icons and templates there.
#define AFX_MODULE_RESOURCES extern "C" __attribute__((visibility("default"))) const AfxResourceSet AfxModuleResources

// The module's device path ("\Windows\Glimtile.dll" for a module loaded as
// "Glimtile.dll"); for a null module the running program's. Returns the length copied
// (without the terminator), 0 for an unknown module; a path longer than the buffer is cut.
DWORD GetModuleFileName(HMODULE module, LPTSTR fileName, DWORD size);

// ---- The shell -------------------------------------------------------------------------

constexpr DWORD SHIDIM_FLAGS = 0x0001;
constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
constexpr DWORD SHIDIF_SIZEDLG = 0x0002;
constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;

struct SHINITDLGINFO {
  DWORD dwMask;
  HWND hDlg;
  DWORD dwFlags;
};
// Recorded ("SHInitDialog <flags>"); SHIDIF_SIZEDLG sizes the dialog to the visible desktop
// and SHIDIF_DONEBUTTON gives it the Done key (IDOK) on the bottom bar.
BOOL SHInitDialog(SHINITDLGINFO* info);

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;

struct SHELLEXECUTEINFO {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCTSTR lpVerb;
  LPCTSTR lpFile;
  LPCTSTR lpParameters;
  LPCTSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
};
// Starts the program of device path lpFile through platform::StartProcessIn, in the host
// folder of lpDirectory. TRUE when it started.
BOOL ShellExecuteEx(SHELLEXECUTEINFO* info);
