/*
 * Drives a position along the route's records and publishes it through the global receiver object.
 * Start must come before Step; each Step finds a record with a segment left, works out the
 * position on it, publishes that and then advances. At the end of the last record the drive wraps
 * to the first and goes on. Step changes a snapshot of the current fix, so fields it does not set,
 * such as the time of day, carry over.
 */
#include "navigation/route_simulator.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "frame/utility.h"
#include "navigation/nmea_receiver.h"

namespace {

constexpr int kDefaultSpeedMph = 5;
constexpr int kSpeedFactor = 2;
constexpr int kSimulatedSatellites = 8;
constexpr double kKmPerMile = 1.609344;
constexpr double kSecondsPerHour = 3600.0;

// The speed that a name attribute's speed character gives, or `speed` for one it does not know.
int SpeedOfCharacter(unsigned char c, int speed) {
  // '0' gives 5, '3' gives 35 and '8' gives 85.
  if (c >= '0' && c <= '8') return 5 + 10 * (c - '0');
  if (c == '9' || c >= 'P') return 95;
  // Integer division: 'A' (65) gives 29 / 8 = 3 and 'O' (79) gives 729 / 8 = 91.
  if (c >= 'A' && c <= 'O') return (c * 50 - 3221) / 8;
  return speed;
}

// Packs the record into the four words that the reader's calls take, the second field of a pair in
// the upper 16 bits.
uint32_t Word(const RouteRecord& r, int n) {
  switch (n) {
    case 0: return r.ref.key;
    case 1: return r.ref.source | static_cast<uint32_t>(r.ref.part) << 16;
    case 2: return r.feature | static_cast<uint32_t>(r.firstPoint) << 16;
    default: return r.lastPoint | static_cast<uint32_t>(r.flags) << 16;
  }
}

int RecordPoints(Geodexer* reader, const RouteRecord& r, BinPoint** points) {
  *points = nullptr;
  const int count = TgxBinFeaturePoints(reader, Word(r, 0), Word(r, 1), Word(r, 2), Word(r, 3), points);
  return count >= 2 && *points ? count : 0;
}

}  // namespace

int RoadSpeedFromAttr(Geodexer* reader, const RouteRecord& record) {
  std::vector<char> code(kWorkBufferLarge), value(kWorkBufferLarge), text(kWorkBufferLarge);
  int speed = kDefaultSpeedMph;
  for (int index = 0;; ++index) {
    const int left = TgxFeatureOneAttr(reader, Word(record, 0), Word(record, 1), Word(record, 2), Word(record, 3),
                                       index, code.data(), value.data(), text.data());
    // Below 1 there is no attribute at this index; exactly 1 marks the last one, which is still
    // read before the loop ends. If several give a speed, the last counts.
    if (left < 1) break;
    if (std::strlen(code.data()) >= 3 && code[1] == '7' && code[2] == '1' && std::strlen(value.data()) >= 3)
      speed = SpeedOfCharacter(static_cast<unsigned char>(value[2]), speed);
    if (left <= 1) break;
  }
  return speed * kSpeedFactor;
}

void CRouteSimulator::Start(Geodexer* reader, const RouteRecord* records, int count) {
  reader_ = reader;
  records_ = count > 0 ? records : nullptr;
  recordCount_ = records_ ? count : 0;
  // -1 matches no record, so the first Step reads the road speed.
  stepRecord_ = -1;
  currentRecord_ = 0;
  stepInSegment_ = 0;
  // The current point is the end of the segment being driven, so it starts at 1 and point 0 is the
  // segment's start.
  currentPoint_ = 1;
  restartDue_ = false;
  theNmeaReceiver.ResetFix();
}

void CRouteSimulator::Stop() {
  records_ = nullptr;
  recordCount_ = 0;
}

void CRouteSimulator::WrapToFirstRecord() {
  currentRecord_ = 0;
  stepRecord_ = -1;
  currentPoint_ = 1;
  stepInSegment_ = 0;
  restartDue_ = true;
  theNmeaReceiver.simulationPoints = 0;
}

int CRouteSimulator::FindDrivableRecord(BinPoint** points) {
  // Every record is looked at once at most, and the route is wrapped at most once.
  for (int looked = 0; looked <= recordCount_; ++looked) {
    if (currentRecord_ >= recordCount_) WrapToFirstRecord();
    const int count = RecordPoints(reader_, records_[currentRecord_], points);
    // The current point must be a valid index, as Step reads it and the one before.
    if (count > currentPoint_) return count;
    currentPoint_ = 1;
    stepInSegment_ = 0;
    ++currentRecord_;
  }
  return 0;
}

BOOL CRouteSimulator::Step() {
  if (!records_ || !reader_) return FALSE;
  GpsFix fix = theNmeaReceiver.Snapshot();
  BinPoint* points = nullptr;
  const int count = FindDrivableRecord(&points);
  // The fix is published without satellites and with status 'X', so the last position does not go
  // on looking valid.
  if (count == 0) {
    fix.satellitesInView = 0;
    fix.satellitesInUse = 0;
    fix.status = 'X';
    theNmeaReceiver.Publish(fix);
    return FALSE;
  }
  // Guidance starts afresh with the first position of the new run: the last one of the run
  // that ended is still guided, so that it can arrive.
  if (restartDue_) {
    restartDue_ = false;
    theNmeaReceiver.simulationRestart = 1;
  }
  if (currentRecord_ != stepRecord_) {
    speedMph_ = RoadSpeedFromAttr(reader_, records_[currentRecord_]);
    // The distance covered in one second, about 3 map units per mph: the default speed of 10 gives
    // 30, a speed of 190 gives 570.
    stepLength_ = static_cast<int>(std::lround(speedMph_ / kSecondsPerHour * kKmPerMile * kMapUnitsPerKm));
    stepRecord_ = currentRecord_;
    stepInSegment_ = 0;
  }
  const BinPoint start = points[currentPoint_ - 1];
  const BinPoint end = points[currentPoint_];
  // Widened to 64 bits, as the squares of coordinate differences can exceed 32.
  const int64_t dx = int64_t{end.x} - start.x, dy = int64_t{end.y} - start.y;
  const double length = std::sqrt(static_cast<double>(dx * dx + dy * dy));
  // At least one tick, so that a segment shorter than a step, or of no length, does not divide by
  // zero below.
  const int ticks = std::max(1, static_cast<int>(length / std::max(stepLength_, 1)));
  fix.course = HeadingBetweenPoints(start.x, start.y, end.x, end.y, FALSE);
  // The division drops a remainder: 1000 units in 33 ticks move 30 a tick. The error ends with the
  // segment, since the next one starts from its own point.
  const int64_t x = start.x + stepInSegment_ * (dx / ticks);
  const int64_t y = start.y + stepInSegment_ * (dy / ticks);
  fix.latitude = DegreesFromMapUnits(static_cast<double>(y));
  fix.longitude = DegreesFromMapUnits(static_cast<double>(x));
  fix.speed = speedMph_;

  // Advances only after the position was computed, so this tick still publishes the old place.
  if (++stepInSegment_ >= ticks) {
    ++currentPoint_;
    ++theNmeaReceiver.simulationPoints;
    stepInSegment_ = 0;
    if (currentPoint_ >= count) {
      currentPoint_ = 1;
      if (++currentRecord_ >= recordCount_) WrapToFirstRecord();
    }
  }
  fix.satellitesInView = kSimulatedSatellites;
  fix.satellitesInUse = kSimulatedSatellites;
  fix.status = 'A';
  theNmeaReceiver.Publish(fix);
  return TRUE;
}

void CRouteSimulator::SetFixTimeFromClock() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  // Starts from the current fix so that only the time changes and the position is kept.
  GpsFix fix = theNmeaReceiver.Snapshot();
  fix.hour = now.wHour;
  fix.minute = now.wMinute;
  fix.second = now.wSecond;
  theNmeaReceiver.Publish(fix);
}
