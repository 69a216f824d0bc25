// The frame's commands around the maps and the start of the program.
#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_files.h"
#include "frame/map_view.h"
#include "frame/utility.h"
#include "frame/warning_dlg.h"
#include "navigation/auto_open.h"

namespace {
// The guidance tick looks for the map under the position again about ten seconds later.
constexpr int kAutoOpenAfterClose = 20;
}  // namespace

INT_PTR CMainFrame::RunWarningDialog() {
  ApplyShellScreenMode(m_hWnd);
  CWarningDlg warning(this);
  return warning.DoModal();
}

// In this order: the view lets go of the route before the document drops the handles, and
// the map area shows white until the view draws again.
void CMainFrame::OnCloseMaps() {
  ActivateMapView();
  CMapView* view = MapView();
  if (!view) return;
  if (simulationOn) view->OnSimulation();
  auto* doc = dynamic_cast<CKavio6Doc*>(view->GetDocument());
  if (doc) {
    doc->favoritesShown = 0;
    doc->CloseAllMaps();
  }
  view->ClearRouteState();
  view->HideTapPopup();
  view->ResetNavPanel();
  CRect client;
  view->GetClientRect(client);
  CClientDC dc(view);
  dc.PatBlt(client.left, client.top, client.Width(), client.Height(), WHITENESS);
  view->Invalidate();
  autoOpenCounter = kAutoOpenAfterClose;
}
