/*
 * Turns a position into the records a route can start from, and prepares the engine for the maps
 * on which the two ends lie. A fix is first matched to nearby road hits, which are then converted
 * to origin records. CheckRouteEnds derives one flag byte from both ends' longitude, map version
 * and country, and ApplyControlEdits picks the control block values by that byte, so the check has
 * to succeed first. Most of the reader calls take a record as four packed words.
 */
#include "navigation/route_ends.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "address/index_file.h"
#include "frame/utility.h"

namespace {

constexpr int kSnapStep = 40;
constexpr int32_t kSnapRadiusStep = 280;
constexpr double kHeadingSpeedMph = 10.0;
constexpr int32_t kHeadingTolerance = 0x2000000;  // 45 degrees
constexpr int32_t kNoHeadingTest = -1;

constexpr double kWesternLongitude = -15.0;
constexpr const char16_t* kCrossingContinents = u"Unable to support routing if the route is crossing continents!";
constexpr const char16_t* kCanada = u"CAN";
constexpr int kIndexExtensionLength = 3;
constexpr double kVersionWestLimits = 5.5;
constexpr double kHundredths = 100.0;
constexpr double kVersionNewLimits = 7.0;
constexpr uint8_t kCanadaWest = kEndCanada | kEndWestern;
constexpr uint8_t kEndFlagsLow = 0x0F;
// West, west on a 5.5 map and an even version, without Canada.
constexpr uint8_t kWestEvenNewer = kEndWestVersion55 | kEndWestern | kEndVersionEven;

// Each hit gives up to two records, one for each direction.
constexpr int kRecordsPerHit = 2;

constexpr const char* kPlaceCode = "21";

constexpr const char16_t* kHighwayMap = u"Hwy_";
// Control words and bytes that the edits set.
constexpr int kWordTrigger2 = 2, kWordTrigger3 = 3, kWordTrigger5 = 5;
// Word numbers count through the three 16-entry tables in a row: 18 is entry 2 of the second
// table, 35 is entry 3 of the third.
constexpr int kWordLeave2 = 18, kWordLeave3 = 19;
constexpr int kWordLeaveCost3 = 35, kWordLeaveCost4 = 36, kWordLeaveCost5 = 37;
constexpr int32_t kTrigger5 = 130;
constexpr int32_t kWestLeaveCost3 = 3200000;
constexpr int32_t kTightLeaveCost3 = 1000000, kTightLeaveCost4 = 2000000, kLeaveCost4 = 4600000;
constexpr int32_t kLeaveCost5 = 6000000;
constexpr int32_t kTightTrigger2 = 20, kTightTrigger3 = 60, kTightLeave2 = 10, kTightLeave3 = 35;

void SetWord(RouteControl& control, int word, int32_t value) {
  // The word number counts 32-bit units from the start of the block, so word 35 is written at byte
  // 140.
  std::memcpy(reinterpret_cast<unsigned char*>(&control) + static_cast<size_t>(word) * sizeof value, &value,
              sizeof value);
}

struct RecordWords {
  uint32_t w0, w1, w2, w3;
};

RecordWords Words(const RouteRecord& r) {
  // Two fields share each word after the first, the earlier one in the low half: source 3 with
  // part 2 gives 0x00020003.
  return {r.ref.key, r.ref.source | static_cast<uint32_t>(r.ref.part) << 16,
          r.feature | static_cast<uint32_t>(r.firstPoint) << 16, r.lastPoint | static_cast<uint32_t>(r.flags) << 16};
}

// -1 when the end's first point cannot be read, else 1 for west, 0 for east.
int IsWestern(Geodexer* reader, const RouteEnd& end) {
  const RecordWords w = Words(end.candidates[0]);
  double* points = nullptr;
  if (TgxFeaturePoints(reader, w.w0, w.w1, w.w2, w.w3, &points) < 1 || !points) return -1;
  return points[0] < kWesternLongitude ? 1 : 0;
}

// The map path of the end's first candidate; empty when its map is not in the list.
CString EndMapPath(Geodexer* reader, const RouteEnd& end, const std::vector<CString>& mapPaths) {
  uint32_t source = 0, key = 0, part = 0, feature = 0;
  if (TgxFeatureIDExport(reader, end.candidates[0], &source, &key, &part, &feature) < 1) return {};
  // Source numbers start at 1, so source 1 is mapPaths[0]; the list has to keep the order in which
  // the reader numbers its maps.
  if (source < 1 || source > mapPaths.size()) return {};
  return mapPaths[source - 1];
}

uint8_t EndFlags(Geodexer* reader, const RouteEnd& end, bool western, const CString& mapPath) {
  // The last three characters give way to the index extension, so "east.abc" becomes "east.inx";
  // the max keeps the length from going negative for a shorter path.
  const CString indexPath = mapPath.Left(std::max(mapPath.GetLength() - kIndexExtensionLength, 0)) + u"inx";
  CIndexFile index;
  const double version = index.GetMapVersion(indexPath);
  uint8_t flags = 0;
  if (western && FeaturePlaceCode(reader, end.candidates[0]).CompareNoCase(kCanada) == 0) flags = kCanadaWest;
  // Versions are written in hundredths; 5.51 x 100 lies just below 551 in a double.
  if (std::llround(version * kHundredths) % 2 == 0) flags |= kEndVersionEven;
  if (western) flags |= kEndWestern;
  // A western end outside Canada on a 5.50 map collects 0x08, 0x02 and 0x01, which is exactly
  // kWestEvenNewer.
  if (western && version >= kVersionWestLimits) flags |= kEndWestVersion55;
  if (version >= kVersionNewLimits) flags |= kEndVersion70;
  return flags;
}

}  // namespace

int FindRoadsNear(Geodexer* reader, int32_t x, int32_t y, int limit, double speedMph, double courseDeg,
                  RouteRecord* out) {
  int32_t heading = 0, tolerance = kNoHeadingTest;
  if (speedMph > kHeadingSpeedMph) {
    // A course runs clockwise from north, the heading counter-clockwise from east: course 0 gives
    // 90, course 90 gives 0, and course 180 gives -90, which becomes 270 below because fmod keeps
    // the sign.
    double degrees = std::fmod(90.0 - courseDeg, 360.0);
    // An infinite or NaN course would make the conversion to an integer undefined; it is searched
    // as heading 0.
    if (!std::isfinite(degrees)) degrees = 0;
    if (degrees < 0) degrees += 360.0;
    heading = static_cast<int32_t>(std::lround(MapUnitsFromDegrees(degrees)));
    tolerance = kHeadingTolerance;
  }
  int32_t radius = kSnapRadiusStep;
  // The limit is compared with step and not with the radius, which grows seven times as fast; a
  // limit of 40 or less searches nothing.
  for (int step = kSnapStep; step < limit; step += kSnapStep, radius += kSnapRadiusStep) {
    int32_t overflow = 0;
    const int32_t found =
        TgxBinFeatureNearest(reader, x, y, radius, heading, tolerance, out, kMaxCandidates, &overflow);
    if (found > 0) return std::min(found, kMaxCandidates);
  }
  return 0;
}

int RouteEndRecords(Geodexer* reader, const RouteRecord* hits, int hitCount, bool leaving, RouteEnd& end) {
  end.count = 0;
  // Records are written straight to the tail of the array, so two free slots are required before
  // each call: with 25 slots the loop stops at 24 records.
  for (int i = 0; i < hitCount && end.count + kRecordsPerHit <= kMaxCandidates; ++i) {
    const int32_t added = TgxSegmentOriginIDs(reader, leaving ? 1 : 0, 0, hits[i], end.candidates + end.count);
    if (added > 0) end.count += added;
  }
  return end.count;
}

int OriginAtFix(Geodexer* reader, BinPoint fix, int limit, double speedMph, double courseDeg, RouteEnd& hits,
                RouteEnd& origin) {
  // hits and origin must be different objects, since the records of one are written while the
  // other is still being read.
  hits = RouteEnd{};
  origin = RouteEnd{};
  hits.count = FindRoadsNear(reader, fix.x, fix.y, limit, speedMph, courseDeg, hits.candidates);
  hits.point = origin.point = fix;
  return RouteEndRecords(reader, hits.candidates, hits.count, true, origin);
}

CString FeaturePlaceCode(Geodexer* reader, const RouteRecord& record) {
  const RecordWords w = Words(record);
  char code[GEODEX_CODE_SIZE] = {}, value[GEODEX_NAME_SIZE] = {}, condition[GEODEX_VALUE_SIZE] = {};
  for (int32_t index = 0;; ++index) {
    // The result counts the attributes left, this one included: below 1 there is none at this
    // index, and 1 marks the last.
    const int32_t left = TgxFeatureOneAttr(reader, w.w0, w.w1, w.w2, w.w3, index, code, value, condition);
    if (left < 1) return {};
    // The first character of the code is ignored, and an empty value is passed over so that a
    // later place attribute can still answer.
    if (std::strlen(code) >= 3 && std::strncmp(code + 1, kPlaceCode, 2) == 0 && value[0]) {
      if (char* slash = std::strchr(value, '\\')) *slash = 0;
      char16_t wide[GEODEX_NAME_SIZE] = {};
      NarrowToWide(value, wide);
      return CString(wide);
    }
    if (left == 1) return {};
  }
}

int CheckRouteEnds(Geodexer* reader, const RouteEnd& origin, const RouteEnd& destination,
                   const std::vector<CString>& mapPaths, RouteNotices& notices, uint8_t* endFlags) {
  if (origin.count < 1 || destination.count < 1) return 0;
  const int originWest = IsWestern(reader, origin);
  const int destinationWest = IsWestern(reader, destination);
  // The failure value -1 has to be handled before the comparison, or two unreadable ends would
  // pass as lying on the same side.
  if (originWest < 0 || destinationWest < 0) return 0;
  if (originWest != destinationWest) {
    notices.ShowPlain(kCrossingContinents);
    return 0;
  }
  const CString originMap = EndMapPath(reader, origin, mapPaths);
  const CString destinationMap = EndMapPath(reader, destination, mapPaths);
  if (originMap.IsEmpty() || destinationMap.IsEmpty()) return 0;
  *endFlags =
      EndFlags(reader, origin, originWest, originMap) | EndFlags(reader, destination, destinationWest, destinationMap);
  return 1;
}

void ApplyControlEdits(uint8_t endFlags, const RouteRequest& request, RouteContext* route,
                       const std::vector<CString>& mapPaths) {
  RouteControl control{};
  if (PathwerkGetControl(route, &control) < 1) return;
  control.timeMode = request.controlByte;
  PathwerkSetControl(route, &control);
  // Reading the block back makes the edits below start from what the engine holds after the time
  // mode was set.
  PathwerkGetControl(route, &control);
  // The flags are those of both ends joined, so a 5.51 end (0x03) and a 5.50 end (0x0B), both
  // western, also give 0x0B. The mask leaves out the 7.0 bit, and a Canadian end adds 0x04 and
  // prevents the match.
  const bool tight = (endFlags & kEndFlagsLow) == kWestEvenNewer;
  if (!(endFlags & kEndVersion70)) {
    const auto highway =
        std::find_if(mapPaths.begin(), mapPaths.end(), [](const CString& path) { return path.Find(kHighwayMap) >= 0; });
    if (highway != mapPaths.end()) {
      // This cannot apply together with tight, which requires the 5.5 bit.
      if ((endFlags & kEndWestern) && !(endFlags & kEndWestVersion55))
        SetWord(control, kWordLeaveCost3, kWestLeaveCost3);
      if (tight) {
        SetWord(control, kWordLeaveCost3, kTightLeaveCost3);
        SetWord(control, kWordLeaveCost4, kTightLeaveCost4);
      } else {
        SetWord(control, kWordLeaveCost4, kLeaveCost4);
      }
      SetWord(control, kWordLeaveCost5, kLeaveCost5);
    }
  }
  // The read back replaced the whole block, so the time mode is set once more.
  control.timeMode = request.controlByte;
  SetWord(control, kWordTrigger5, kTrigger5);
  control.side = static_cast<uint8_t>(request.mirroredCost & 0xFF);
  if (tight) {
    SetWord(control, kWordTrigger2, kTightTrigger2);
    SetWord(control, kWordTrigger3, kTightTrigger3);
    SetWord(control, kWordLeave2, kTightLeave2);
    SetWord(control, kWordLeave3, kTightLeave3);
  }
  PathwerkSetControl(route, &control);
}
