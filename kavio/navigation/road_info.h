// What the map says about one road: its display name, and the name, place and house range
// joined as the tap and the saved places show them.
#pragma once

#include <geodex.h>

#include "ui/afxwin.h"

class CRoadInfo : public CCmdTarget {
 public:
  explicit CRoadInfo(Geodexer* reader) : reader_(reader) {}

  // The road's name; "Ramp", "Roundabout", "Highway" or "Unknown" for a name attribute
  // without text; empty without a name attribute.
  CString GetRoadName(const RouteRecord& feature) const;
  // "a-b" with the smaller first, "a" when equal; empty when either is 0.
  static CString FormatHouseRange(long a, long b);
  // The first place text of the named features ("CITY, REGION ZIP", right side before left)
  // that contains match; empty when none does.
  CString FindPlaceText(const RouteRecord* features, int count, const CString& match) const;
  // The first non-empty range of the feature's segments' house-number attributes, side 1
  // before side 2: 1 with range set, else 0.
  int GetHouseRange(const RouteRecord& feature, CString& range) const;
  // The same range, empty when there is none.
  CString GetHouseRangeText(const RouteRecord& feature) const;
  // name!place!range, either of the last two empty when the map has none.
  CString DescribeRoad(const RouteRecord& feature) const;

 private:
  Geodexer* reader_;
};
