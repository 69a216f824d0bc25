// Two searches of the pick refinement: the segment of a road whose street name holds the
// search text, and the usable street nearest to a point found in growing boxes.
#include <cstring>
#include <vector>

#include "frame/map_view.h"
#include "frame/utility.h"

namespace {

constexpr int kScanPasses = 3;
// Doubled on each pass: 100, 200 and 400 metres.
constexpr LONG kFirstHalfSideMetres = 100;
constexpr int kStreetPriorityLow = 1, kStreetPriorityHigh = 5;
constexpr uint32_t kLineClass = 1, kAreaClass = 2, kPointClass = 0, kBoundaryClass = 'B';

// Reads the record as 32-bit words; words 0 to 3 are what the reader calls below take to identify
// a segment.
uint32_t Word(const RouteRecord& r, int i) { return reinterpret_cast<const uint32_t*>(&r)[i]; }

// Copies the reader's table, because callers make further reader calls while they loop over the
// result. A failed or empty lookup gives an empty list.
std::vector<RouteRecord> SegmentsOf(Geodexer* reader, const RouteRecord& feature) {
  RouteRecord* table = nullptr;
  const int n = TgxFeatureSegmentIDs(reader, feature, &table);
  if (n < 1 || !table) return {};
  return std::vector<RouteRecord>(table, table + n);
}

// A street that may be a route end: name attribute "?71" whose class has neither 'E' nor
// 'X' as its second character.
bool IsUsableStreet(const char* code, const char* value) {
  // The length tests come first so that the indexed characters exist; a one-character class is
  // therefore not usable.
  return std::strlen(code) > 2 && code[1] == '7' && code[2] == '1' && std::strlen(value) > 1 && value[1] != 'E' &&
         value[1] != 'X';
}

}  // namespace

// The attribute text is upper-cased before the search, so searchText must be upper case already.
// The first segment with a hit wins, and segment is written only when TRUE is returned.
BOOL CMapView::ReadStreetNameAttrs(const RouteRecord& feature, const CString& searchText, RouteRecord& segment) {
  if (!reader) return FALSE;
  char code[GEODEX_CODE_SIZE], value[GEODEX_NAME_SIZE], text[GEODEX_VALUE_SIZE];
  for (const RouteRecord& s : SegmentsOf(reader, feature)) {
    for (int index = 1;; ++index) {
      // Indexes start at 1. A result below 1 means nothing was read; exactly 1 marks the last
      // attribute, which is still examined before the loop ends.
      const int left =
          TgxFeatureOneAttr(reader, Word(s, 0), Word(s, 1), Word(s, 2), Word(s, 3), index, code, value, text);
      if (left < 1) break;
      if (std::strlen(code) >= 3 && code[1] == '3' && code[2] == 'B' && text[0] != 0) {
        UpperCaseInPlace(text);
        CString name;
        NarrowToCString(text, name);
        if (name.Find(searchText) >= 0) {
          segment = s;
          return TRUE;
        }
      }
      if (left <= 1) break;
    }
  }
  return FALSE;
}

// Returns 1 with the nearest segment in pickList[0] and pickCount set to 1, or 0 with both
// untouched. A larger box is tried only when the smaller one gave nothing.
int CMapView::ScanNearbyFeatures(double lon, double lat) {
  if (!reader) return 0;
  BinPoint low{}, high{};
  // The reader's rectangle is kept here because every pass narrows it; it is put back after the
  // loop.
  TgxBinReaderRect(reader, &low, &high);
  int found = 0;
  for (int pass = 0; pass < kScanPasses && !found; ++pass) {
    double lon0, lat0, lon1, lat1;
    DegreeBoxAroundPoint(lon, lat, kFirstHalfSideMetres << pass, lon0, lat0, lon1, lat1);
    GeodexerRectLimit(reader, lon0, lat0, lon1, lat1);
    GeodexerPriBarLimit(reader, kStreetPriorityLow, kStreetPriorityHigh);
    GeodexerCatFilter(reader, kAreaClass, nullptr);
    GeodexerCatFilter(reader, kPointClass, nullptr);
    GeodexerCatFilter(reader, kBoundaryClass, nullptr);
    GeodexerCatFilter(reader, kLineClass, "7");
    GeodexerReset(reader);
    // The walk first, the segments after: reading them would disturb the walk.
    std::vector<RouteRecord> streets;
    char code[GEODEX_CODE_SIZE], value[GEODEX_NAME_SIZE], text[GEODEX_VALUE_SIZE];
    RouteRecord piece{};
    double* points = nullptr;
    for (;;) {
      const int n = GeodexerNextFeature(reader, code, value, text, nullptr, &piece, &points);
      // Zero ends the walk, as do the memory error and codes below it. Other negative codes skip
      // one feature and the walk goes on.
      if (n == 0 || n == GEODEX_ERR_MEMORY || n < GEODEX_ERR_MEMORY) break;
      if (n > 0 && IsUsableStreet(code, value)) streets.push_back(piece);
    }
    LONG best = -1;
    for (const RouteRecord& street : streets) {
      for (const RouteRecord& s : SegmentsOf(reader, street)) {
        double* degrees = nullptr;
        const int n = TgxFeaturePoints(reader, Word(s, 0), Word(s, 1), Word(s, 2), Word(s, 3), &degrees);
        if (n < 1 || !degrees) continue;
        // Distance is measured to the middle between the two end points, not along the shape.
        // Points are longitude and latitude pairs: with n = 3 the last pair is at 4 and 5.
        const double midLon = (degrees[0] + degrees[2 * (n - 1)]) / 2, midLat = (degrees[1] + degrees[2 * n - 1]) / 2;
        const LONG d = DegreeDistance(lon, lat, midLon, midLat);
        // A negative best means none yet; of equally distant segments the first stays.
        if (best < 0 || d < best) {
          best = d;
          pickList[0] = s;
          pickCount = 1;
          found = 1;
        }
      }
    }
  }
  TgxBinReaderRectLimit(reader, low.x, low.y, high.x, high.y);
  GeodexerReset(reader);
  return found;
}
