// The list of map files that the document keeps open together.
#pragma once

#include <platform/afx.h>

constexpr int kMaxListedMaps = 10;

// Adds a newly opened map to the list, oldest first:
// - the same path (letter case aside) moves to the end;
// - another path whose file name (letter case aside) is already listed replaces the last
//   entry (the same map from another folder);
// - otherwise it is appended, and when ten are listed the oldest leaves first, except a
//   highway overview map ("Hwy_...") in the first place, which stays while the second
//   leaves.
void UpdateMapList(CString (&paths)[kMaxListedMaps], int& count, const CString& path);
// Takes entry `index` out of the list; the later entries move up.
void RemoveFromMapList(CString (&paths)[kMaxListedMaps], int& count, int index);
// The part of a device path after its last backslash.
CString MapFileName(const CString& path);
