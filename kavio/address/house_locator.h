// Placing a house number on a street: the segment whose range attribute holds the number, and
// the middle of that segment's first two points. The house-number dialog reads the same
// attributes through the helpers below.
#pragma once

#include <geodex.h>

#include <vector>

#include "address/house_numbers.h"
#include "ui/afxwin.h"

// The attribute buffers of one search (code, value and text of the attribute being read).
struct HouseAttrBuffers {
  char* code = nullptr;
  char* value = nullptr;
  char* text = nullptr;
  HouseAttrBuffers() = default;
  HouseAttrBuffers(const HouseAttrBuffers&) = delete;
  HouseAttrBuffers& operator=(const HouseAttrBuffers&) = delete;
  ~HouseAttrBuffers();
  // "Insufficient memory" and false when they cannot be had.
  bool Allocate();
};

// The record's segments, copied out of the reader (its table lasts only to the next call).
std::vector<RouteRecord> ReadFeatureSegments(Geodexer* reader, const RouteRecord& record);
// Appends the decoded house-number ranges of one segment; malformed ones are left out.
void ReadSegmentHouseRanges(Geodexer* reader, const RouteRecord& segment, int32_t index, HouseAttrBuffers& buffers,
                            std::vector<kavio::SegmentHouseRange>& ranges);
// The middle of the segment's first two points; false (point unchanged) with fewer points.
bool ReadSegmentMiddle(Geodexer* reader, const RouteRecord& segment, BinPoint& point);

class CHouseLocator : public CWnd {
 public:
  CHouseLocator(Geodexer* reader, const RouteRecord* records, int count, int32_t houseNumber);
  // 1 after the search (point (0, 0) when no segment holds the number); 0 when out of memory.
  int Locate(BinPoint& point);

 private:
  // True when a segment of the record holds the number and has a point to give.
  bool LocateOnRecord(const RouteRecord& record, bool parity, HouseAttrBuffers& buffers, BinPoint& point);

  Geodexer* reader_;
  const RouteRecord* records_;
  int count_;
  int32_t houseNumber_;
};
