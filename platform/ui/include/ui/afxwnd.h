// CWnd: a program window or control, known to the rest of the program by its handle.
#pragma once

#include <memory>

#include "platform/sound.h"
#include "ui/afxmsg.h"

class CDC;
class CFont;

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_GROUP = 0x00020000;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

struct CREATESTRUCT {
  LPVOID lpCreateParams;
  HWND hwndParent;
  UINT id;
  RECT rect;
  DWORD style;
  LPCTSTR name;
};
using LPCREATESTRUCT = CREATESTRUCT*;

namespace ui {
struct WindowRecord;
}

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)

 public:
  HWND m_hWnd;

  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // The object behind a handle on the UI thread; null for a destroyed or unknown one.
  static CWnd* FromHandle(HWND hwnd);
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // A window with a drawing surface. A child is placed in its parent's client area;
  // any other window is a program top-level window placed on the device screen.
  BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              LPVOID createParams = nullptr);
  virtual BOOL DestroyWindow();

  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // WM_COMMAND: a command without a control handle is first put to its update handler;
  // a disabled one is dropped. Then OnCmdMsg routes it.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // Called after the window is gone; windows that own themselves delete themselves here.
  virtual void PostNcDestroy() {}

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  BOOL ShowWindow(int cmd);
  BOOL IsWindowVisible() const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  void GetClientRect(LPRECT rect) const;
  // In device-screen coordinates.
  void GetWindowRect(LPRECT rect) const;
  void ClientToScreen(LPPOINT point) const;
  void ClientToScreen(LPRECT rect) const;
  void ScreenToClient(LPPOINT point) const;
  void ScreenToClient(LPRECT rect) const;

  // The system's plain message box: the text over one OK button, the caption as its title
  // ("Error" without one, as the system's box names it). Only MB_OK is offered; returns IDOK.
  int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);

  void SetWindowText(LPCTSTR text);
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const;

  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
  // Delivers a pending WM_PAINT at once.
  void UpdateWindow();

  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* GetParent() const;
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  // The previous id.
  int SetDlgCtrlID(int id);
  DWORD GetStyle() const;
  void BringWindowToTop();
  BOOL SetForegroundWindow();

  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, void* unused = nullptr);
  BOOL KillTimer(UINT_PTR id);

  CDC* GetDC();
  int ReleaseDC(CDC* dc);
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CFont* GetFont() const;

  // Makes this object the owner of an existing control's handle (the dialog's own wrapper
  // lets go of it).
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  BOOL SubclassWindow(HWND hwnd);

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy() {}
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR) {}
  afx_msg void OnClose();
  afx_msg void OnSize(UINT, int, int) {}
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  afx_msg void OnLButtonDown(UINT, CPoint) {}
  afx_msg void OnLButtonUp(UINT, CPoint) {}
  afx_msg void OnLButtonDblClk(UINT, CPoint) {}
  afx_msg void OnMouseMove(UINT, CPoint) {}
  afx_msg void OnKeyDown(UINT, UINT, UINT) {}
  afx_msg void OnKeyUp(UINT, UINT, UINT) {}
  afx_msg void OnChar(UINT, UINT, UINT) {}

  // Runs the PreTranslateMessage of each window from `target` up to and including `top`.
  static BOOL WalkPreTranslateTree(HWND top, MSG* msg);
  friend class CWinApp;

  DECLARE_MESSAGE_MAP()

 private:
  friend struct ui::WindowRecord;
  std::unique_ptr<CDC> clientDc_;
  CFont* font_ = nullptr;
};

// The widest common base of the program's own windows: the frame's main window.
CWnd* AfxGetMainWnd();
