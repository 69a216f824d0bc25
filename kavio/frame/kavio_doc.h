// The document: the list of map files open together, the map-data reader that holds them
// and the route handle made on it.
#pragma once

#include <geodex.h>
#include <pathwerk.h>

#include "frame/map_list.h"
#include "ui/afxwin.h"

// The hint of UpdateAllViews just before the document destroys its handles: views drop
// their copies, which are about to dangle.
constexpr LPARAM kHintMapsClosing = 0x4D43;

class CKavio6Doc : public CDocument {
  DECLARE_DYNCREATE(CKavio6Doc)

 public:
  Geodexer* reader = nullptr;
  RouteContext* route = nullptr;
  CString mapPaths[kMaxListedMaps];
  int mapCount = 0;
  int mapsOpen = 0;
  int favoritesShown = 0;
  int reservedWords[2] = {};
  // The place the user marked on the map (map units); (0, 0) when none.
  BinPoint markedPlace = {0, 0};

  // Adds the map to the list and opens the whole list into fresh handles: TRUE when all
  // listed maps are open. A map that cannot be opened leaves the list (after its message)
  // and the maps listed before it are open again.
  BOOL OnOpenDocument(LPCTSTR path) override;
  // Destroys the route handle, then the reader (the route handle refers to the reader).
  void DeleteContents() override;
  // Releases both handles and empties the list; the document's path becomes "NONE".
  void CloseAllMaps();
  // Opens `count` listed maps into the reader: the reader's source count, or -1 after a
  // message. *refused gets the index of the map at fault (else -1).
  int OpenMaps(int count, const CString* paths, int* refused = nullptr);

  // The reader's open and the route handle's destruction (tests watch them through these).
  using MapOpener = int32_t (*)(Geodexer* reader, const char* hostPath, int32_t arenaBytes);
  static MapOpener mapOpener;
  using RouteDestroyer = int32_t (*)(RouteContext* route);
  static RouteDestroyer routeDestroyer;

 protected:
  // The Maps menu's list of the open maps, and the deletion of a map file with its
  // companions.
  afx_msg void OnListActiveMaps();
  afx_msg void OnUpdateListActiveMaps(CCmdUI* cmd);
  afx_msg void DeleteMap();
  DECLARE_MESSAGE_MAP()

 private:
  void PrepareViewForNewMaps();
  // Fresh handles with every listed map open; a refused map leaves the list and the rest
  // is opened again. TRUE when the list as it was is open.
  BOOL OpenListedMaps();
  BOOL CreateHandles();
};
