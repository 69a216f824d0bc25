// The address index files of the open maps, one a map, as the lookups hold them: opened
// together after each one's map version was checked, and closed whichever way the lookup
// leaves.
#pragma once

#include <memory>
#include <vector>

#include "platform/cstring.h"
#include "platform/file.h"

class CMapView;

class IndexFiles {
 public:
  explicit IndexFiles(int count) : files_(std::make_unique<CFile[]>(static_cast<size_t>(count))), count_(count) {}
  ~IndexFiles();
  IndexFiles(const IndexFiles&) = delete;
  IndexFiles& operator=(const IndexFiles&) = delete;
  CFile* Data() { return files_.get(); }
  CFile& operator[](int i) { return files_[static_cast<size_t>(i)]; }
  int Count() const { return count_; }

  // Opens the index file of each map path ("x.tgx" gives "x.inx"): false after the message
  // of the first that fails its version check or cannot be opened.
  bool Open(const std::vector<CString>& mapPaths);

 private:
  std::unique_ptr<CFile[]> files_;
  int count_;
};

// The paths of the view's open maps, in the document's order; none without a reader.
std::vector<CString> OpenMapPaths(const CMapView& view);
