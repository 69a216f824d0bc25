// Saving favorites: the save menu's "Save as Favorite", the export and Clear > Favorites.
#include <string>
#include <vector>

#include "frame/map_view.h"
#include "frame/message_box.h"
#include "places/favorite_texts.h"
#include "places/user_files.h"
#include "places/waypoint_book.h"

namespace {

constexpr int kNameFound = 0;
// The save's mode word: the entry was stored, or the user kept the favorite of that name.
// A declined mode also tells Write to insert.
constexpr int kModeStored = kavio::kBookReplaceMode;
constexpr int kModeDeclined = 7;

constexpr LPCTSTR kNameTitle = u"Enter Favorite Name:";
constexpr LPCTSTR kEmptyName = u"Please enter a name for your favorite.";
// The book keeps a name between '*' and '!', so neither may stand in it.
constexpr LPCTSTR kUnstorableName = u"Please enter a name without * or !.";

constexpr LPCTSTR kExportTitle = u"Favorites file name (*.txt)";
constexpr LPCTSTR kExportDefaultName = u"TempFavo.txt";
constexpr const char16_t* kExportExtension = u".txt";

}  // namespace

// Each question comes back with the text as typed, so that a refused name can be mended.
void CMapView::SaveAsFavorite(int32_t x, int32_t y, BOOL centreAfterwards) {
  CTextEntryDlg& entry = address.textEntry;
  CString typed;
  int mode = kModeDeclined;
  for (;;) {
    if (entry.Ask({.title = kNameTitle, .text = typed}) != IDOK) return;
    typed = entry.text;
    CString name = entry.text;
    name.MakeUpper();
    if (name.IsEmpty()) {
      ShowMessageBox(kEmptyName, 1, 0, 0);
      continue;
    }
    if (!kavio::IsStorableBookName(kavio::BookNameBytes(name))) {
      ShowMessageBox(kUnstorableName, 1, 0, 0);
      continue;
    }
    if (!SaveFavoriteEntry(y, x, name, mode)) return;
    if (mode == kModeStored) break;
  }
  SetDocumentMark(1, y, x);
  if (centreAfterwards) CenterOnMarkedPlace();
}

int CMapView::SaveFavoriteEntry(int32_t lat, int32_t lon, const CString& name, int& mode) {
  const std::string entry = kavio::WaypointEntryText(kavio::BookNameBytes(name), lat, lon);
  std::vector<std::string> entries;
  CWaypointBook book(places.waypointBookPath, entries);
  // A damaged book is never written over: its favorites may still be recovered by hand.
  if (book.Load() == BookLoad::kFailed) return 0;
  int index = 0;
  if (book.FindName(name, index) == kNameFound) {
    if (!CWaypointBook::AskOverwrite(name)) {
      mode = kModeDeclined;
      return 1;
    }
    mode = kModeStored;
    return book.Write(kModeStored, index, entry);
  }
  if (!book.Write(kModeDeclined, index, entry)) return 0;
  mode = kModeStored;
  return 1;
}

// A missing book exports as an empty file: the user named the file, and it says truly that
// no favorite is kept.
void CMapView::ExportFavorites() {
  const CString path = AskNewFilePath(kExportTitle, kExportDefaultName, kExportExtension);
  if (path.IsEmpty()) return;
  std::vector<std::string> entries;
  if (CWaypointBook(places.waypointBookPath, entries).Load() == BookLoad::kFailed) return;
  if (!kavio::ReplaceUserFile(path, kavio::FavoritesExportText(entries))) {
    ShowMessageBox(kavio::kCreateFileError, 1, 0, 0);
  }
}

void CMapView::OnExportFavorites() { ExportFavorites(); }

void CMapView::OnClearFavorites() {
  SetDocumentMark(0, 0, 0);
  Redraw();
}
