// The marked place: the last favorite saved or picked, drawn with its icon until cleared.
#include "frame/kavio_doc.h"
#include "frame/map_view.h"

namespace {
// Icons are drawn centred on their point.
constexpr int kIconHalf = 8;
}  // namespace

void CMapView::SetDocumentMark(int shown, int32_t y, int32_t x) {
  auto* doc = dynamic_cast<CKavio6Doc*>(GetDocument());
  if (!doc) return;
  doc->favoritesShown = shown;
  doc->markedPlace = BinPoint{x, y};
}

void CMapView::CenterOnMarkedPlace() {
  auto* doc = dynamic_cast<CKavio6Doc*>(GetDocument());
  if (!doc) return;
  if (routeState.routeCount == 0) refreshKeySeen = 0;
  ShowInUncovered(doc->markedPlace.x, doc->markedPlace.y);
  Redraw();
}

void CMapView::DrawIconAt(CDC* dc, int x, int y, UINT icon) {
  dc->DrawIcon(x - kIconHalf, y - kIconHalf, AfxLoadIcon(icon));
}
