/*
 * Turns map paths into sorted rows and finds a map by its bare name, trying candidate paths root
 * by root and taking the first that opens, so the order of the roots decides between copies.
 */
#include "frame/map_files.h"

#include <algorithm>

#include "frame/main_frame.h"
#include "frame/utility.h"

namespace {
constexpr LPCTSTR kMyDocuments = u"\\My Documents\\";
}  // namespace

// Without a backslash ReverseFind gives -1, so Mid(0) returns the whole text.
CString FileNameOf(const CString& path) { return path.Mid(path.ReverseFind(u'\\') + 1); }

std::vector<MapFileRow> MapFileRows(const std::vector<CString>& paths) {
  std::vector<MapFileRow> rows;
  rows.reserve(paths.size());
  for (const CString& path : paths) {
    CString name = FileNameOf(path);
    const int dot = name.Find(u'.');
    if (dot >= 0) name = name.Left(dot);
    rows.push_back({name, path});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const MapFileRow& a, const MapFileRow& b) { return a.name.CompareNoCase(b.name) < 0; });
  return rows;
}

BOOL CanReadFile(const CString& path) {
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) return FALSE;
  file.Close();
  return TRUE;
}

CString FindMapByName(const CString& name) {
  if (name.IsEmpty() || name.FindOneOf(u"\\/") >= 0) return CString();
  std::vector<CString> roots = StorageCardRoots();
  // The empty root stands for the main store: it gives "\name", then "\My Documents\name".
  roots.push_back(CString());
  for (const CString& root : roots) {
    for (const CString& path : {root + u"\\" + name, root + kMyDocuments + name}) {
      if (CanReadFile(path)) return path;
    }
  }
  return CString();
}

void ActivateMapView() {
  CMainFrame* frame = GetMainFrame();
  if (frame && !frame->IsMapViewActive()) frame->OnMapView();
}
