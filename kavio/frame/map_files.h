// Map files as the Maps menu shows and finds them.
#pragma once

#include <vector>

#include "ui/afxwin.h"

struct MapFileRow {
  CString name;  // the file name up to its first '.'
  CString path;
};

// One row per path, sorted by name without regard to letter case; equal names keep the
// order in which the paths were given.
std::vector<MapFileRow> MapFileRows(const std::vector<CString>& paths);

// The part of a path after its last backslash.
CString FileNameOf(const CString& path);

// TRUE when the file can be opened for reading.
BOOL CanReadFile(const CString& path);

// The first readable copy of a map file named `name`: each storage card, then the main
// store; in each the root folder before "\My Documents\". Empty when none is found, and
// for a name that holds a path separator (it would reach outside those folders).
CString FindMapByName(const CString& name);

// Shows the map view when another view is shown.
void ActivateMapView();
