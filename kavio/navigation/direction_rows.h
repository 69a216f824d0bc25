// The rows of a calculated route that guidance, tracking, the text directions, the panel
// and the manoeuvre picture read: one row per straight piece, in driving order.
#pragma once

#include <cstdint>

#include "geodex.h"

// Road kinds, from the first character of a road's name attribute value.
enum RoadKind : uint8_t {
  kRoadNone = 0,
  kRoadHighway = 1,
  kRoadRamp = 2,
  kRoadOrdinary = 3,
  kRoadRoundabout = 8,
  kRoadLink = 9,
};

// The manoeuvre at the end of a direction entry (decreasing headings turn left).
enum TurnCode : int8_t {
  kTurnStraight = 0,
  kTurnSlightLeft = 1,
  kTurnLeft = 2,
  kTurnUTurnLeft = 3,
  kTurnSlightRight = -1,
  kTurnRight = -2,
  kTurnUTurnRight = -3,
  kTurnStop = 4,
  kTurnKeepLeft = 7,
  kTurnKeepRight = 8,
  kTurnRoundabout = 9,
  kTurnLastEntry = -4,
  kTurnDestination = -5,
};

struct RouteSegmentRow {
  int32_t startX;
  int32_t startY;
  int32_t endX;
  int32_t endY;
  float lengthMiles;
  float heading;          // radians from north, clockwise
  float toManeuverMiles;  // from this row's start to the end of its entry
  uint8_t roadKind;
  uint8_t roadClass;     // digit leading the name attribute's code
  uint8_t nextRoadKind;  // kind of the next entry's first row (last entry: the final row's)
  int8_t turn;           // the entry's manoeuvre, the same in each of its rows
  int16_t speedMph;
  int16_t entryIndex;  // the entry, also its name's index; the route record's while building
  int16_t entryRows;
  int16_t rowInEntry;
  int32_t secondsToGo;  // from the end of this row to the destination
  float milesToGo;
};

// The rows as the windows without a view pointer reach them. Rows are rebuilt with every
// route, so nobody keeps a row pointer: readers go through Row() when they draw.
struct ActiveDirectionsRecord {
  const RouteSegmentRow* rows = nullptr;
  int currentRow = 0;
  int rowCount = 0;
  Geodexer* reader = nullptr;
  // Set while a picture of the whole route (not of one manoeuvre) is drawn.
  bool overview = false;

  void Set(const RouteSegmentRow* newRows, int count, Geodexer* newReader);
  // Called in the same step as the rows are freed.
  void Clear();
  // The row at index, null outside the rows.
  const RouteSegmentRow* Row(int index) const;
  const RouteSegmentRow* Current() const { return Row(currentRow); }
};

extern ActiveDirectionsRecord ActiveDirections;
