/*
 * Finds the index file beside each open map, checks its version and keeps it open for a lookup.
 * OpenMapPaths supplies the paths, Open fills the slots in the same order, and the destructor
 * closes them.
 */
#include "address/index_files.h"

#include <algorithm>

#include "address/index_file.h"
#include "frame/kavio_doc.h"
#include "frame/map_view.h"
#include "frame/message_box.h"

namespace {

// Swaps the last three characters, so the path must end in a three-letter extension.
CString IndexPathOf(const CString& mapPath) { return mapPath.Left(mapPath.GetLength() - 3) + u"inx"; }

}  // namespace

IndexFiles::~IndexFiles() {
  // Open can stop midway, so some slots may never have been opened.
  for (int i = 0; i < count_; ++i)
    if (files_[static_cast<size_t>(i)].IsOpen()) files_[static_cast<size_t>(i)].Close();
}

bool IndexFiles::Open(const std::vector<CString>& mapPaths) {
  for (int i = 0; i < count_ && i < static_cast<int>(mapPaths.size()); ++i) {
    const CString path = IndexPathOf(mapPaths[static_cast<size_t>(i)]);
    CIndexFile index;
    if (!index.CheckMapVersion(path)) return false;
    if (!(*this)[i].Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) {
      ShowMessageBox(u"Error to open index file", 1, 0, 0);
      return false;
    }
  }
  return true;
}

std::vector<CString> OpenMapPaths(const CMapView& view) {
  std::vector<CString> paths;
  const auto* doc = dynamic_cast<const CKavio6Doc*>(view.GetDocument());
  if (!doc || !view.reader || !view.mapsOpen) return paths;
  for (int i = 0; i < std::clamp(doc->mapCount, 0, kMaxListedMaps); ++i) paths.push_back(doc->mapPaths[i]);
  return paths;
}
