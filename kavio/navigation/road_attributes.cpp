// What the directions builder asks of the map reader and the route engine: a road's name
// attribute, sign texts, points, segments, connections and roads meeting at a point.
#include <algorithm>
#include <cstring>

#include "frame/utility.h"
#include "navigation/directions_builder.h"

namespace {

constexpr int kMaxSegments = 256;
constexpr int kMaxConnections = 10;
constexpr int kNearestRadius = 13;
constexpr int kNearestRoom = 8;
constexpr uint32_t kRoadFilter = 'R';

// A name attribute: code "d71..." with a value.
bool IsNameAttribute(const char* code, const char* value) {
  return std::strlen(code) >= 3 && code[1] == '7' && code[2] == '1' && value[0] != 0;
}

// A character outside the cases keeps the kind passed in, so a later name attribute with an
// unknown digit does not erase the kind an earlier one gave.
int KindOf(char c, int kind) {
  switch (c) {
    case '1': return kRoadHighway;
    case '2': return kRoadRamp;
    case '3':
    case '4':
    case '0': return kRoadOrdinary;
    case '8': return kRoadRoundabout;
    case '9': return kRoadLink;
    default: return kind;
  }
}

// Digits give 5 to 95 in steps of ten: '4' gives 45. Letters 'A' to 'O' go through whole-number
// division, so 'A' (65) gives 29 / 8 = 3 and 'O' (79) gives 729 / 8 = 91. The unsigned comparison
// puts bytes above 127 at 95 too; what remains, such as a blank, keeps the speed passed in.
int SpeedOf(char c, int speed) {
  if (c >= '0' && c <= '8') return 5 + 10 * (c - '0');
  if (c == '9') return 95;
  if (c >= 'A' && c <= 'O') return (c * 50 - 3221) / 8;
  if (static_cast<unsigned char>(c) >= 'P') return 95;
  return speed;
}

CString UpperTrimmed(char* text) {
  UpperCaseInPlace(text);
  CString name;
  NarrowToCString(text, name);
  name.Trim();
  return name;
}

CString NameWithoutText(int kind) {
  switch (kind) {
    case kRoadLink:
    case kRoadOrdinary:
    case kRoadRamp: return CString(u"Ramp");
    case kRoadRoundabout: return CString(u"Roundabout");
    case kRoadHighway: return CString(u"Highway");
    default: return CString(u"Unknown");
  }
}

}  // namespace

bool CDirectionsBuilder::AllocateBuffers() { return AllocWorkBuffers(&attrCode_, &attrValue_, &attrText_) != FALSE; }

void CDirectionsBuilder::FreeBuffers() { FreeWorkBuffers(&attrCode_, &attrValue_, &attrText_); }

// Walks the attributes by index: a result below 1 means the buffers hold nothing to use, and 1
// means they hold the last attribute. With several name attributes the last one sets name, class
// digit and direction, while kind and speed keep their earlier value if its characters give no new
// one. The work buffers must be allocated first.
int CDirectionsBuilder::ReadRoadAttributes(const RouteRecord& record, RoadAttributes& out) {
  out = RoadAttributes{};
  const auto* w = reinterpret_cast<const uint32_t*>(&record);
  for (int index = 0;; ++index) {
    const int left = TgxFeatureOneAttr(reader_, w[0], w[1], w[2], w[3], index, attrCode_, attrValue_, attrText_);
    if (left < 1) break;
    if (IsNameAttribute(attrCode_, attrValue_)) {
      out.classDigit = attrCode_[0] - '0';
      out.kind = KindOf(attrValue_[0], out.kind);
      if (std::strlen(attrValue_) >= 3) out.speedMph = SpeedOf(attrValue_[2], out.speedMph);
      const size_t codeLength = std::strlen(attrCode_);
      out.directionSign = codeLength > 3 ? (attrCode_[3] == '+' ? 1 : attrCode_[3] == '-' ? -1 : 0) : 0;
      if (attrText_[0] != 0) {
        out.name = UpperTrimmed(attrText_);
        if (out.kind == kRoadRoundabout) out.name = CString(u"Roundabout - ") + out.name;
        // A roundabout's name already has its prefix here, so only a name of another kind can
        // start with ":EX/" and become "Ramp".
        if (out.name.Find(u":EX/") == 0) out.name = u"Ramp";
        // Upper-cased as a copy, so that a "Ramp" set just above keeps its spelling and still
        // passes the test; a link whose name lacks that word becomes a highway.
        CString upper = out.name;
        if (out.kind == kRoadLink && upper.MakeUpper().Find(u"RAMP") < 0) out.kind = kRoadHighway;
      } else {
        out.name = NameWithoutText(out.kind);
      }
    }
    if (left <= 1) break;
  }
  if (out.kind == kRoadNone && out.name.IsEmpty()) out.name = NameWithoutText(kRoadNone);
  return out.kind;
}

// Leaves out untouched when it returns false; with several name attributes the last one stays.
bool CDirectionsBuilder::ReadNameAttribute(const RouteRecord& record, NameAttribute& out) {
  bool found = false;
  const auto* w = reinterpret_cast<const uint32_t*>(&record);
  for (int index = 0;; ++index) {
    const int left = TgxFeatureOneAttr(reader_, w[0], w[1], w[2], w[3], index, attrCode_, attrValue_, attrText_);
    if (left < 1) break;
    if (IsNameAttribute(attrCode_, attrValue_)) {
      NarrowToCString(attrValue_, out.value);
      NarrowToCString(attrText_, out.text);
      found = true;
    }
    if (left <= 1) break;
  }
  return found;
}

// Reads the attributes of the record's segments, not its own, and returns a text only when exactly
// one sign matches: two matches, even with the same text, give an empty string.
CString CDirectionsBuilder::ReadSignText(const RouteRecord& record, char letter) {
  int count = 0;
  CString sign;
  for (const RouteRecord& segment : SegmentsOf(record)) {
    const auto* w = reinterpret_cast<const uint32_t*>(&segment);
    for (int index = 0;; ++index) {
      const int left = TgxFeatureOneAttr(reader_, w[0], w[1], w[2], w[3], index, attrCode_, attrValue_, attrText_);
      if (left < 1) break;
      const bool isSign = std::strlen(attrCode_) >= 3 && attrCode_[1] == '7' && attrCode_[2] == 'B' &&
                          std::strlen(attrValue_) >= 3 && attrValue_[1] == 'S' && attrValue_[2] == letter &&
                          attrText_[0] != 0;
      if (isSign) {
        ++count;
        sign = UpperTrimmed(attrText_);
        // The text is upper case by now, so the marker is found however it was written:
        // "x:CN/Salem\East" is cut to "SALEM\EAST" and then to "SALEM".
        const int marker = sign.Find(u":CN/");
        if (marker >= 0) sign = sign.Mid(marker + 4);
        const int cut = sign.Find(u'\\');
        if (cut >= 0) sign = sign.Left(cut);
      }
      if (left <= 1) break;
    }
  }
  return count == 1 ? sign : CString();
}

// Returns a copy, so callers such as ReadSignText can go on calling the reader while they loop
// over the segments.
std::vector<RouteRecord> CDirectionsBuilder::SegmentsOf(const RouteRecord& record) {
  RouteRecord* table = nullptr;
  const int count = TgxFeatureSegmentIDs(reader_, record, &table);
  if (count < 1 || table == nullptr) return {};
  return std::vector<RouteRecord>(table, table + std::min(count, kMaxSegments));
}

std::vector<BinPoint> CDirectionsBuilder::PointsOf(const RouteRecord& record) {
  const auto* w = reinterpret_cast<const uint32_t*>(&record);
  BinPoint* points = nullptr;
  const int count = TgxBinFeaturePoints(reader_, w[0], w[1], w[2], w[3], &points);
  if (count < 2 || points == nullptr) return {};
  return std::vector<BinPoint>(points, points + count);
}

CDirectionsBuilder::Connections CDirectionsBuilder::ConnectionsAt(const RouteRecord& record, int end) {
  Connections found;
  int count = PathwerkFeatConnectRadius(route_, &record, end, found.items, kMaxConnections, 1, -1);
  if (count == -13) {
    // The engine answers a record closed its own way only once it is turned round.
    RouteRecord turned;
    if (TgxFeatureReverse(reader_, record, &turned) == 1)
      count = PathwerkFeatConnectRadius(route_, &turned, end, found.items, kMaxConnections, 1, -1);
  }
  // A negative result, including a -13 that stays when the record could not be turned, becomes 0,
  // and the count never exceeds the room in items.
  found.count = std::clamp(count, 0, kMaxConnections);
  return found;
}

int CDirectionsBuilder::CountRoadsAtPoint(int32_t x, int32_t y) {
  // The filter goes to the same reader that searches next, so it must be set first.
  GeodexerCatFilter(reader_, kRoadFilter, "7");
  RouteRecord nearest[kNearestRoom];
  int32_t overflow = 0;
  const int count = TgxBinFeatureNearest(reader_, x, y, kNearestRadius, 0, -1, nearest, kNearestRoom, &overflow);
  return count < 0 ? 0 : count;
}
