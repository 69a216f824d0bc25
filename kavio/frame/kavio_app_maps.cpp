// The application's map-file commands: the list of map files ("Which Region") and the map
// view's requests to open a map by file name or by path.
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_files.h"
#include "frame/map_view.h"
#include "frame/pick_list_dlg.h"
#include "frame/utility.h"
#include "resources/resource.h"

namespace {

constexpr LPCTSTR kMapPattern = u"*.tgx";
constexpr LPCTSTR kNoMapFound = u"<No map file found>";
constexpr LPCTSTR kWhichRegion = u"Which Region";

CMapView* RequestingView() {
  CMainFrame* frame = GetMainFrame();
  return frame ? frame->MapView() : nullptr;
}

}  // namespace

void CKavioApp::OnMapsOpen() {
  std::vector<CString> paths;
  FindFilesOnStorage(paths, kMapPattern, TRUE);
  const std::vector<MapFileRow> rows = MapFileRows(paths);
  std::vector<CString> lines;
  for (const MapFileRow& row : rows) lines.push_back(row.name);
  if (lines.empty()) lines.push_back(kNoMapFound);
  CPickListDlg list(m_pMainWnd, lines.data());
  list.title = kWhichRegion;
  list.count = static_cast<int>(lines.size());
  list.initialSel = 0;
  // With no map open every tap on the map leads here: the "Menu" key is the way to the
  // menus (and Exit) for a user with the stylus alone.
  const CMapView* view = RequestingView();
  const bool noMap = !view || !view->mapsOpen;
  if (noMap) {
    list.extraButton = 1;
    list.extraBitmapUp = IDB_MENU_KEY_UP;
    list.extraBitmapDown = IDB_MENU_KEY_DOWN;
  }
  const INT_PTR result = list.DoModal();
  // OK without a selected line is no choice (it would index the list at -1).
  if (result == IDOK && !rows.empty() && list.selected != CPickListDlg::kNoChoice) {
    OpenDocumentFile(rows[static_cast<size_t>(list.selected)].path);
    return;
  }
  ActivateMapView();
  if (noMap && list.extraPressed && m_pMainWnd) m_pMainWnd->PostMessage(WM_COMMAND, ID_MAPS_MENU);
}

// Only a map that the document opened counts as opened: the guidance tick and the address
// search act on the answer.
void CKavioApp::OnOpenMapByName() {
  CMapView* view = RequestingView();
  if (!view) return;
  ActivateMapView();
  const CString path = FindMapByName(view->pendingMapName);
  view->mapOpenResult = !path.IsEmpty() && OpenDocumentFile(path) ? 1 : 0;
}

void CKavioApp::OnOpenMapByPath() {
  CMapView* view = RequestingView();
  if (!view) return;
  const CString path = view->pendingMapName;
  view->mapOpenResult = CanReadFile(path) && OpenDocumentFile(path) ? 1 : 0;
}
