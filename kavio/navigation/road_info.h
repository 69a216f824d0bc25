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
  // name!place!range; place and range are empty until the address data is read.
  CString DescribeRoad(const RouteRecord& feature) const;

 private:
  Geodexer* reader_;
};
