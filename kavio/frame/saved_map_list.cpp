/*
 * Copies the caller's paths into one global list and blanks the slots beyond them, so nothing from
 * an earlier save remains.
 */
#include "frame/saved_map_list.h"

#include <algorithm>

SavedMapList theSavedMapList;

void SaveOpenMapList(const CString* paths, int available, int count) {
  const int kept = std::clamp(std::min(count, available), 0, kSavedMapPaths);
  for (int i = 0; i < kSavedMapPaths; ++i) theSavedMapList.paths[i] = i < kept ? paths[i] : CString();
  theSavedMapList.count = kept;
}
