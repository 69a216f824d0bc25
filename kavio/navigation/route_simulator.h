// The simulated drive: moves a position along the view's route records one tick at a time
// and publishes it as the receiver's fix, so that guidance runs without a receiver.
#pragma once

#include <geodex.h>

#include <platform/afx.h>

#include "frame/map_units.h"

class CRouteSimulator {
 public:
  // Degrees of the fix per map unit, and the map units that one kilometre spans.
  static constexpr double kDegreesPerMapUnit = kavio::kDegreesPerMapUnit;
  static constexpr double kMapUnitsPerKm = 6710.8864;

  // Keeps the records (the view's copy, which must outlive the drive or be handed back
  // with Stop first) and resets the receiver's fix.
  void Start(Geodexer* reader, const RouteRecord* records, int count);
  // Forgets the records: called before the view frees its route copy.
  void Stop();
  // One tick of the drive: publishes the next position with status 'A'. FALSE when no
  // record of the route can be driven (none has two readable points): the drive ends.
  BOOL Step();
  // The fix's time of day from the system clock (UTC).
  static void SetFixTimeFromClock();

  BOOL IsDriving() const { return records_ != nullptr ? TRUE : FALSE; }
  int CurrentRecord() const { return currentRecord_; }
  int StepLength() const { return stepLength_; }

 private:
  // The points of the current record from the current point on, moving past records that
  // cannot be driven; wraps to the first record once. 0 when none can be driven.
  int FindDrivableRecord(BinPoint** points);
  void WrapToFirstRecord();

  Geodexer* reader_ = nullptr;
  const RouteRecord* records_ = nullptr;
  int recordCount_ = 0;
  int stepLength_ = 0;
  int stepRecord_ = -1;
  int currentRecord_ = 0;
  int stepInSegment_ = 0;
  int currentPoint_ = 1;
  int speedMph_ = 0;
  // The run has wrapped to the first record; the receiver hears it with the next position.
  bool restartDue_ = false;
};

// The speed class of the record's road in miles an hour, doubled: the simulated drive goes
// at twice the road's speed. 10 when the road gives none.
int RoadSpeedFromAttr(Geodexer* reader, const RouteRecord& record);
