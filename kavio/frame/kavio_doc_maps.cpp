// The document's map-file commands: the list of the open maps and the deletion of a map.
#include "frame/kavio_doc.h"
#include "frame/map_files.h"
#include "frame/message_box.h"
#include "frame/pick_list_dlg.h"
#include "frame/utility.h"

namespace {

constexpr LPCTSTR kMapPattern = u"*.tgx";
constexpr LPCTSTR kOpenedMapsTitle = u"List of Opened Map(s)";
constexpr LPCTSTR kDeleteTitle = u"Delete Map";
// The files that go with a map, by the extension that replaces the map's.
constexpr LPCTSTR kCompanionExtensions[] = {u"INX", u"CASH", u"FOOD", u"FUEL", u"HOTEL"};

// A companion that a map lacks is passed over without a message.
void DeleteIfReadable(const CString& path) {
  if (CanReadFile(path)) DeleteFile(path);
}

}  // namespace

void CKavio6Doc::OnListActiveMaps() {
  if (mapCount == 0) return;
  ActivateMapView();
  std::vector<CString> names;
  // Runs from the last map back to the first, so with three open maps row 0 shows mapPaths[2].
  for (int i = mapCount - 1; i >= 0; --i) names.push_back(FileNameOf(mapPaths[i]));
  // The dialog gets the vector's own array, so names must not grow or go away before DoModal
  // returns.
  CPickListDlg list(AfxGetMainWnd(), names.data());
  list.title = kOpenedMapsTitle;
  list.count = static_cast<int>(names.size());
  list.initialSel = 0;
  list.DoModal();
}

void CKavio6Doc::OnUpdateListActiveMaps(CCmdUI* cmd) { cmd->Enable(mapCount > 0); }

void CKavio6Doc::DeleteMap() {
  std::vector<CString> paths;
  FindFilesOnStorage(paths, kMapPattern, TRUE);
  const int row = PickListRow(AfxGetMainWnd(), kDeleteTitle, paths);
  // Must come before the cast below, which would turn a "no choice" value into an index.
  if (row == CPickListDlg::kNoChoice) return;
  const CString path = paths[static_cast<size_t>(row)];
  for (int i = 0; i < mapCount; ++i) {
    // Case is ignored, so a map opened under another capitalisation still counts as open.
    if (mapPaths[i].CompareNoCase(path) == 0) {
      ShowMessageBox(u"Map file:\r\n" + path + u"\r\nis already opened. Please close this map and then try again.", 1,
                     0, 0);
      return;
    }
  }
  if (AskYesNo(u"Do you want to delete map:\r\n" + path, 0) != kYes) return;
  DeleteIfReadable(path);
  // The stem keeps its dot: "Ohio.tgx" gives "Ohio." and then "Ohio.INX". A path without a dot
  // gives an empty stem and ends here.
  const CString stem = path.Left(path.ReverseFind(u'.') + 1);
  if (stem.IsEmpty()) return;
  for (LPCTSTR extension : kCompanionExtensions) DeleteIfReadable(stem + extension);
}
