#include "navigation/sat_info_view.h"

#include "frame/main_frame.h"
#include "resources/resource.h"

IMPLEMENT_DYNCREATE(CSatInfoView, CView)

BEGIN_MESSAGE_MAP(CSatInfoView, CView)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CSatInfoView::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(client);
  dc->FillSolidRect(client, RGB(255, 255, 255));
}

void CSatInfoView::OnLButtonDown(UINT, CPoint) {
  if (CMainFrame* frame = GetMainFrame()) frame->SendMessage(WM_COMMAND, ID_VIEW_GPS_INFO);
}
