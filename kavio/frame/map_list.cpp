/*
 * Keeps up to ten map paths in a fixed array, closing gaps by shifting so that the used slots run
 * from index 0 and the newest path is last.
 */
#include "frame/map_list.h"

namespace {

constexpr const char16_t* kHighwayPrefix = u"Hwy_";
constexpr int kHighwayPrefixLength = 4;

// Moves entries first+1..count-1 up by one place, leaving the last slot to the caller.
void CloseGapAt(CString (&paths)[kMaxListedMaps], int count, int first) {
  for (int i = first; i + 1 < count; ++i) paths[i] = paths[i + 1];
}

}  // namespace

CString MapFileName(const CString& path) { return path.Mid(path.ReverseFind(u'\\') + 1); }

void UpdateMapList(CString (&paths)[kMaxListedMaps], int& count, const CString& path) {
  for (int i = 0; i < count; ++i) {
    if (paths[i].CompareNoCase(path) == 0) {
      CloseGapAt(paths, count, i);
      paths[count - 1] = path;
      return;
    }
  }
  const CString name = MapFileName(path);
  for (int i = 0; i < count; ++i) {
    if (MapFileName(paths[i]).CompareNoCase(name) == 0) {
      paths[count - 1] = path;
      return;
    }
  }
  if (count < kMaxListedMaps) {
    paths[count++] = path;
    return;
  }
  const bool highwayFirst = MapFileName(paths[0]).Left(kHighwayPrefixLength).CompareNoCase(kHighwayPrefix) == 0;
  // With "Hwy_" first, entry 1 leaves instead of entry 0. The count stays at ten, and the new path
  // takes slot 9.
  CloseGapAt(paths, count, highwayFirst ? 1 : 0);
  paths[count - 1] = path;
}

void RemoveFromMapList(CString (&paths)[kMaxListedMaps], int& count, int index) {
  if (index < 0 || index >= count) return;
  CloseGapAt(paths, count, index);
  // After the shift the old last slot still holds a copy of its path, so it is emptied.
  paths[--count].Empty();
}
