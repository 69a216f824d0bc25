// The paths of the maps that were open when the user closed them, kept for the rest of the
// run.
#pragma once

#include "ui/afxwin.h"

constexpr int kSavedMapPaths = 10;

struct SavedMapList {
  CString paths[kSavedMapPaths];
  int count = 0;
};
extern SavedMapList theSavedMapList;

// Keeps the first `count` of the `available` paths, at most kSavedMapPaths; a count the
// paths cannot fill is cut to them.
void SaveOpenMapList(const CString* paths, int available, int count);
