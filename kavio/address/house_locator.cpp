/*
 * Reads the house-number ranges attached to a street's segments and turns a house number into a
 * point. CHouseLocator gathers the ranges of one record at a time, lets ChooseHouseSegment pick a
 * segment, and takes the middle of that segment's first two points. One set of attribute buffers
 * serves the whole search and is overwritten by each attribute read.
 */
#include "address/house_locator.h"

#include <cstring>

#include "frame/utility.h"
#include "ui/afxshell.h"

namespace {

constexpr char kRangeCode[] = "2B";
// Priority digit, "2B", two side characters.
constexpr std::size_t kRangeCodeLength = 5;

uint32_t Word(const RouteRecord& r, int i) { return reinterpret_cast<const uint32_t*>(&r)[i]; }

// The length test also covers the two side characters, which ReadSegmentHouseRanges reads at
// positions 3 and 4.
bool IsRangeCode(const char* code) {
  return std::strlen(code) >= kRangeCodeLength && std::strncmp(code + 1, kRangeCode, 2) == 0;
}

}  // namespace

HouseAttrBuffers::~HouseAttrBuffers() { FreeWorkBuffers(&code, &value, &text); }

bool HouseAttrBuffers::Allocate() { return AllocWorkBuffers(&code, &value, &text) != FALSE; }

std::vector<RouteRecord> ReadFeatureSegments(Geodexer* reader, const RouteRecord& record) {
  RouteRecord* table = nullptr;
  const int count = TgxFeatureSegmentIDs(reader, record, &table);
  if (count < 1 || !table) return {};
  return std::vector<RouteRecord>(table, table + count);
}

void ReadSegmentHouseRanges(Geodexer* reader, const RouteRecord& segment, int32_t index, HouseAttrBuffers& buffers,
                            std::vector<kavio::SegmentHouseRange>& ranges) {
  for (int attr = 0;; ++attr) {
    const int left = TgxFeatureOneAttr(reader, Word(segment, 0), Word(segment, 1), Word(segment, 2), Word(segment, 3),
                                       attr, buffers.code, buffers.value, buffers.text);
    // Other attributes and undecodable ranges are skipped; only an answer below 1 ends the loop.
    if (left < 1) return;
    if (!IsRangeCode(buffers.code)) continue;
    kavio::SegmentHouseRange range;
    range.segment = index;
    if (!kavio::DecodeHouseNumberRange(std::string_view(buffers.code + 3, 2), buffers.value, buffers.text, range.range))
      continue;
    range.plainText = IsHouseNumberText(buffers.text) != FALSE;
    ranges.push_back(range);
  }
}

bool ReadSegmentMiddle(Geodexer* reader, const RouteRecord& segment, BinPoint& point) {
  BinPoint* points = nullptr;
  if (TgxBinFeaturePoints(reader, Word(segment, 0), Word(segment, 1), Word(segment, 2), Word(segment, 3), &points) <
          2 ||
      !points)
    return false;
  // Added in 64 bits because two 32-bit coordinates can exceed 32 bits: 2000000000 + 2100000000 is
  // 4100000000, halved to 2050000000, which fits again. An odd sum rounds down, so 10 and 13 give
  // 11.
  point = BinPoint{static_cast<int32_t>((int64_t{points[0].x} + points[1].x) >> 1),
                   static_cast<int32_t>((int64_t{points[0].y} + points[1].y) >> 1)};
  return true;
}

CHouseLocator::CHouseLocator(Geodexer* reader, const RouteRecord* records, int count, int32_t houseNumber)
    : reader_(reader), records_(records), count_(count), houseNumber_(houseNumber) {}

int CHouseLocator::Locate(BinPoint& point) {
  CWaitCursor wait;
  point = BinPoint{0, 0};
  HouseAttrBuffers buffers;
  if (!buffers.Allocate()) return 0;
  if (!reader_ || !records_) return 1;
  // All records are tried with parity true before any is tried with false, so a parity match on
  // the last record wins over a looser one on the first.
  for (const bool parity : {true, false}) {
    for (int r = 0; r < count_; ++r) {
      if (LocateOnRecord(records_[r], parity, buffers, point)) return 1;
    }
  }
  // A number not found still returns 1; the caller recognizes it by the point (0, 0) set at the
  // start.
  return 1;
}

bool CHouseLocator::LocateOnRecord(const RouteRecord& record, bool parity, HouseAttrBuffers& buffers, BinPoint& point) {
  const std::vector<RouteRecord> segments = ReadFeatureSegments(reader_, record);
  std::vector<kavio::SegmentHouseRange> ranges;
  for (size_t s = 0; s < segments.size(); ++s)
    ReadSegmentHouseRanges(reader_, segments[s], static_cast<int32_t>(s), buffers, ranges);
  // The ranges carry the segment's position in segments, so the chosen value indexes that vector
  // directly; a negative one means no match.
  const int32_t chosen = kavio::ChooseHouseSegment(ranges, houseNumber_, parity);
  if (chosen < 0) return false;
  return ReadSegmentMiddle(reader_, segments[static_cast<size_t>(chosen)], point);
}
