#include "frame/kavio_doc.h"

#include <filesystem>

#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "platform/pair_commit.h"
#include "resources/resource.h"

namespace {

constexpr int32_t kSingleMapArena = 1000000;
constexpr int32_t kSharedMapArena = 800000;
constexpr int kOpenTries = 2;
constexpr DWORD kRetryWaitMs = 2000;

constexpr const char16_t* kOpenFailed = u"Map file open failed.";
constexpr const char16_t* kNotRecognised = u"Kavio can not recognize \r\nmap file. It may be corrupted.";
constexpr const char16_t* kNumberError = u"Map File Number Error.";
constexpr const char16_t* kNoMapsPath = u"NONE";

void ShowOpenMessage(LPCTSTR text) { ShowMessageBox(text, 1, 0, 0); }

}  // namespace

CKavio6Doc::MapOpener CKavio6Doc::mapOpener = &GeodexerOpen;
CKavio6Doc::RouteDestroyer CKavio6Doc::routeDestroyer = &PathwerkDestroy;

IMPLEMENT_DYNCREATE(CKavio6Doc, CDocument)

BEGIN_MESSAGE_MAP(CKavio6Doc, CDocument)
ON_COMMAND(ID_MAPS_LIST, OnListActiveMaps)
ON_UPDATE_COMMAND_UI(ID_MAPS_LIST, OnUpdateListActiveMaps)
ON_COMMAND(ID_MAPS_DELETE, DeleteMap)
END_MESSAGE_MAP()

BOOL CKavio6Doc::OnOpenDocument(LPCTSTR path) {
  // The framework's open fails before anything is released: the maps open now stay open.
  if (!CDocument::OnOpenDocument(path)) {
    if (mapCount == 0) mapsOpen = 0;
    ShowOpenMessage(kOpenFailed);
    return FALSE;
  }
  if (!path || !*path) return FALSE;
  PrepareViewForNewMaps();
  const CString newPath(path);
  UpdateMapList(mapPaths, mapCount, newPath);
  const BOOL allOpen = OpenListedMaps();
  // The maps listed before a refused one are open again: the views take the new handles.
  if (!allOpen && mapsOpen) UpdateAllViews(nullptr);
  return allOpen;
}

BOOL CKavio6Doc::OpenListedMaps() {
  BOOL listIntact = TRUE;
  while (mapCount > 0) {
    DeleteContents();
    if (!CreateHandles()) return FALSE;
    int refused = -1;
    if (OpenMaps(mapCount, mapPaths, &refused) != -1) {
      mapsOpen = 1;
      return listIntact;
    }
    if (refused < 0) return FALSE;
    RemoveFromMapList(mapPaths, mapCount, refused);
    listIntact = FALSE;
  }
  DeleteContents();
  return FALSE;
}

BOOL CKavio6Doc::CreateHandles() {
  reader = GeodexerCreate(nullptr, nullptr);
  if (!reader) return FALSE;
  return PathwerkCreate(&route, reader) == 1;
}

// The map view must be the one shown, and nothing of the old maps may run on: a simulation
// stops, the route goes.
void CKavio6Doc::PrepareViewForNewMaps() {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (!frame) return;
  if (!frame->IsMapViewActive()) frame->OnMapView();
  auto* view = dynamic_cast<CMapView*>(frame->GetActiveView());
  if (!view) return;
  if (frame->simulationOn) view->OnSimulation();
  view->ClearRouteState();
}

int CKavio6Doc::OpenMaps(int count, const CString* paths, int* refused) {
  if (refused) *refused = -1;
  const int32_t arenaBytes = count <= 1 ? kSingleMapArena : kSharedMapArena;
  int32_t result = 0;
  for (int i = 0; i < count; ++i) {
    // The reader gets the host path in UTF-8: a device path may hold characters that an
    // 8-bit form loses, and may be longer than a fixed buffer.
    const std::optional<std::string> host = platform::DeviceToHost(paths[i]);
    // A map and its index replaced together and cut short by a kill come back as they were.
    if (host) platform::RecoverPairCommits(std::filesystem::path(*host).parent_path());
    for (int attempt = 0; attempt < kOpenTries; ++attempt) {
      result = host ? mapOpener(reader, host->c_str(), arenaBytes) : 0;
      if (result > 0) break;
      Sleep(kRetryWaitMs);
    }
    if (result <= 0) {
      if (refused) *refused = i;
      ShowOpenMessage(result == 0 ? kOpenFailed : kNotRecognised);
      return -1;
    }
    // Every listed file brings exactly one source; a container of several is refused.
    if (result != i + 1) {
      if (refused) *refused = i;
      ShowOpenMessage(kNumberError);
      return -1;
    }
  }
  return result;
}

void CKavio6Doc::DeleteContents() {
  if (reader) {
    UpdateAllViews(nullptr, kHintMapsClosing);
    if (route) {
      routeDestroyer(route);
      route = nullptr;
    }
    GeodexerDestroy(reader);
    reader = nullptr;
  }
  mapsOpen = 0;
  CDocument::DeleteContents();
}

void CKavio6Doc::CloseAllMaps() {
  DeleteContents();
  if (mapCount > 0) SetPathName(kNoMapsPath, FALSE);
  for (CString& p : mapPaths) p.Empty();
  mapCount = 0;
}
