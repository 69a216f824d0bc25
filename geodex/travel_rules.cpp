/*
 * Works out a feature's permitted directions from its route attributes, and compares headings as
 * binary angles that wrap at a full turn.
 */
#include "travel_rules.h"

namespace geodex {

// Writes direction only when it returns true; levels against -1 and along 3 give 1.
bool travelDirections(Geodexer* handle, HeldRecord* record, uint32_t feature, int32_t* direction) {
  AttributeList texts;
  if (fTgxRecFeatureDesc(record, feature, 1, &texts) != 0) return false;
  FeatureTravelInfo travel{};
  travel.against.flags = travel.along.flags = PATHWERK_TRAVEL_WANTED;
  if (TgxRouteFeatAttrRaw(handle, &texts, 0, &travel) != 0) return false;
  // A direction closed to travel has a negative level.
  const int8_t against = travel.against.level, along = travel.along.level;
  if (against < 0 && along < 0) return false;
  *direction = against < 0 ? 1 : along < 0 ? -1 : 0;
  return true;
}

bool angleWithin(BinAngle angle, BinAngle heading, int32_t tolerance) {
  // With heading 10 and tolerance 20, an angle 5 short of a full turn becomes -5 and fits -10..30.
  int64_t a = angle;
  const int64_t lo = int64_t{heading} - tolerance, hi = int64_t{heading} + tolerance;
  if (a < lo)
    a += FC_FULL_TURN;
  else if (a > hi)
    a -= FC_FULL_TURN;
  return lo <= a && a <= hi;
}

int32_t segmentDirection(const BinPoint& from, const BinPoint& to, BinAngle heading, int32_t tolerance) {
  const BinAngle a = FcHeading(&from, &to);
  // A tolerance of a quarter turn or more can fit both ways; then 1 wins.
  if (angleWithin(a, heading, tolerance)) return 1;
  const BinAngle opposite = static_cast<BinAngle>(a > 0 ? a - FC_HALF_TURN : a + FC_HALF_TURN);
  return angleWithin(opposite, heading, tolerance) ? -1 : 0;
}

}  // namespace geodex
