// The printable lines of a route's directions: a summary, a start line and one line per
// direction entry, each with the icon kind of its line.
#pragma once

#include <vector>

#include <platform/afx.h>

#include "navigation/direction_rows.h"

// Line kinds besides the entries' turn codes.
constexpr int kLineSummary = 6;
constexpr int kLineStart = 5;

class CRouteSummary {
 public:
  // Fills texts and kinds (emptied first) from the rows; cuts the entry names it uses at
  // their first "\" and spells out a "//N" direction, storing both back into names.
  // metric: kilometres instead of miles. Returns 1.
  int BuildDirectionTexts(std::vector<CString>& texts, std::vector<int>& kinds, const RouteSegmentRow* rows,
                          int rowCount, std::vector<CString>& names, bool metric);
  // A driving time with its margin: "0.8 min", "1hr, 1 min", "1hr, ".
  static void FormatDuration(int seconds, CString& result);
};
