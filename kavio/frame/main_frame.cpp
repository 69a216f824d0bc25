#include "frame/main_frame.h"

#include "frame/kavio_app.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_MESSAGE(WM_KAVIO_RAISE, OnRaise)
END_MESSAGE_MAP()

LRESULT CMainFrame::OnRaise(WPARAM, LPARAM) {
  SetForegroundWindow();
  ShowWindow(SW_SHOWNORMAL);
  return 0;
}
