#include "frame/map_view.h"

#include "resources/resource.h"

IMPLEMENT_DYNCREATE(CMapView, CView)

BEGIN_MESSAGE_MAP(CMapView, CView)
END_MESSAGE_MAP()

// The landscape picture when the client area is wider than high, else the portrait one,
// at the top-left corner.
void CMapView::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(client);
  CBitmap picture;
  if (!picture.LoadBitmap(client.Width() > client.Height() ? IDB_START_LANDSCAPE : IDB_START_PORTRAIT)) return;
  CDC memory;
  memory.CreateCompatibleDC(dc);
  CBitmap* old = memory.SelectObject(&picture);
  dc->FillSolidRect(client, RGB(255, 255, 255));
  dc->BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}
