#include "travel_rules.h"

#include <cstring>

namespace geodex {

namespace {

// The raw route-attribute output: a request word, then two 20-byte blocks,
// the one for travel against the feature's point order first. Each block's
// signed level byte is negative when that direction is closed.
constexpr int kRawAttrWords = 11;
constexpr int kAgainstBlockWord = 1;
constexpr int kAlongBlockWord = 6;
constexpr size_t kAgainstLevelByte = 9;
constexpr size_t kAlongLevelByte = 29;
constexpr uint32_t kRequestConnectivity = 0x1;
constexpr uint32_t kRequestKindMask = 0x7;
constexpr uint32_t kRequestBothLevels = 0x4;


}  // namespace

bool travelDirections(Geodexer* handle, HeldRecord* record, uint32_t feature, int32_t* direction) {
  AttributeList texts;
  if (fTgxRecFeatureDesc(record, feature, 1, &texts) != 0) return false;
  uint32_t raw[kRawAttrWords] = {};
  raw[0] &= ~kRequestConnectivity;
  raw[kAgainstBlockWord] = (raw[kAgainstBlockWord] & ~kRequestKindMask) | kRequestBothLevels;
  raw[kAlongBlockWord] = (raw[kAlongBlockWord] & ~kRequestKindMask) | kRequestBothLevels;
  if (TgxRouteFeatAttrRaw(handle, &texts, 0, raw) != 0) return false;
  int8_t against, along;
  std::memcpy(&against, reinterpret_cast<const uint8_t*>(raw) + kAgainstLevelByte, 1);
  std::memcpy(&along, reinterpret_cast<const uint8_t*>(raw) + kAlongLevelByte, 1);
  if (against < 0 && along < 0) return false;
  *direction = against < 0 ? 1 : along < 0 ? -1 : 0;
  return true;
}

bool angleWithin(BinAngle angle, BinAngle heading, int32_t tolerance) {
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
  if (angleWithin(a, heading, tolerance)) return 1;
  const BinAngle opposite = static_cast<BinAngle>(a > 0 ? a - FC_HALF_TURN : a + FC_HALF_TURN);
  return angleWithin(opposite, heading, tolerance) ? -1 : 0;
}

}  // namespace geodex
