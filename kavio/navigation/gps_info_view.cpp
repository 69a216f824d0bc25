#include "navigation/gps_info_view.h"

#include "frame/main_frame.h"
#include "resources/resource.h"

IMPLEMENT_DYNCREATE(CGpsInfoView, CView)

BEGIN_MESSAGE_MAP(CGpsInfoView, CView)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CGpsInfoView::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(client);
  dc->FillSolidRect(client, RGB(255, 255, 255));
}

void CGpsInfoView::OnLButtonDown(UINT, CPoint) {
  if (CMainFrame* frame = GetMainFrame()) frame->SendMessage(WM_COMMAND, ID_VIEW_MAP);
}
