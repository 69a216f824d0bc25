#include "frame/map_view.h"

#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "navigation/nmea_receiver.h"
#include "resources/resource.h"

IMPLEMENT_DYNCREATE(CMapView, CView)

BEGIN_MESSAGE_MAP(CMapView, CView)
  ON_WM_TIMER()
END_MESSAGE_MAP()

// The landscape picture when the client area is wider than high, else the portrait one,
// centred: the pictures are screen-sized and the view is smaller than the screen.
void CMapView::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(client);
  CBitmap picture;
  if (!picture.LoadBitmap(client.Width() > client.Height() ? IDB_START_LANDSCAPE : IDB_START_PORTRAIT)) return;
  CDC memory;
  memory.CreateCompatibleDC(dc);
  CBitmap* old = memory.SelectObject(&picture);
  dc->FillSolidRect(client, RGB(255, 255, 255));
  const CSize size = picture.GetSize();
  dc->BitBlt((client.Width() - size.cx) / 2, (client.Height() - size.cy) / 2, size.cx, size.cy, &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}

// The view settings, the tap popup, the route and the simulation come with the map
// interaction; until then there is nothing to apply, hide, clear or stop.
void CMapView::ApplyViewSettings() {}
void CMapView::HideTapPopup() {}
void CMapView::ClearRouteState() {}
void CMapView::OnSimulation() {}

// The guidance tick's first step: the frame's GPS state while maps are open, and the
// system clock from the first valid fixes.
void CMapView::OnTimer(UINT_PTR id) {
  if (id != kGuidanceTimer) return;
  CMainFrame* frame = GetMainFrame();
  if (!frame) return;
  const auto* doc = dynamic_cast<CKavio6Doc*>(GetDocument());
  if (doc && doc->mapsOpen > 0) frame->PostMessage(WM_COMMAND, ID_GPS_STATE);
  frame->SetClockFromFix(theNmeaReceiver.Snapshot());
}
