// Asking the reader's installed interpretation for route attributes.
#include "route_attributes.h"

#include "internal_error.h"
#include "node_table.h"

#include <cstring>

namespace pathwerk {

namespace {

constexpr uint32_t kWantAgainst = 0x04;
constexpr uint32_t kWantAlong = 0x08;
constexpr uint32_t kConnectivityOpen = 0x01;
// These are the ends of a signed five-bit field, which is what the 0x1f mask in packDirectionWord
// keeps.
constexpr int32_t kLevelMin = -16, kLevelMax = 15;
constexpr uint32_t kValueMask = 0xfff;

}  // namespace

int32_t readFeatureTravel(RouteContext* ctx, HeldRecord* record, uint32_t feature, AttributeScratch* scratch) {
  return readFeatureTravelWanted(ctx, record, feature, true, true, scratch);
}

int32_t readFeatureTravelWanted(RouteContext* ctx, HeldRecord* record, uint32_t feature, bool wantAgainst,
                                bool wantAlong, AttributeScratch* scratch) {
  // A failed read of the descriptions becomes an internal error, while a negative code from the
  // interpretation below is passed on unchanged.
  const int32_t described = fTgxRecFeatureDesc(record, feature, 1, &scratch->list);
  if (described < 0) return internalError();
  return interpretFeatureTravel(ctx, wantAgainst, wantAlong, scratch);
}

int32_t interpretFeatureTravel(RouteContext* ctx, bool wantAgainst, bool wantAlong, AttributeScratch* scratch) {
  FeatureTravelInfo& t = scratch->travel;
  std::memset(&t, 0, sizeof t);
  t.engineWord = ctx->connectivity.attached ? kConnectivityOpen : 0;
  t.against.flags = wantAgainst ? PATHWERK_TRAVEL_WANTED : 0;
  t.along.flags = wantAlong ? PATHWERK_TRAVEL_WANTED : 0;
  // Zero would count as a real level, so a half that the interpretation leaves alone must start at
  // -1; packDirectionWord then stores no value for it.
  t.against.level = t.along.level = -1;
  return TgxRouteFeatAttrRaw(ctx->reader, &scratch->list, 0, &t);
}

int32_t readStretchRestrictions(RouteContext* ctx, HeldRecord* record, uint32_t feature, int32_t position, int32_t step,
                                AttributeScratch* scratch) {
  SegmentRestrictions& r = scratch->restrictions;
  r.flags = kWantAgainst | kWantAlong;
  // The scratch is reused between calls, so the counts are cleared before the early returns, which
  // report 0 and must not leave an earlier stretch's restrictions behind.
  r.againstCount = r.alongCount = 0;
  int32_t found = -1;
  if (fTgxRecFeatureNextPointSegDesc(record, feature, position, step, &found, &scratch->list) < 0) return 0;
  // A list without entries still goes to the interpretation when its head carries flags.
  if (scratch->list.count == 0 && scratch->list.head.flags == 0) return 0;
  return TgxRouteSegAttrRaw(ctx->reader, &scratch->list, 0, &r);
}

uint32_t packDirectionWord(const TravelHalf& half) {
  int32_t level = half.level;
  // Clamping comes before masking: level 20 becomes 15, whereas its bare low five bits would read
  // back as -12 in a signed field. Level -1 is stored as 31.
  if (level < kLevelMin) level = kLevelMin;
  if (level > kLevelMax) level = kLevelMax;
  uint32_t word = (static_cast<uint32_t>(level) & 0x1f) << kDirLevelShift;
  word |= static_cast<uint32_t>(half.kind & 3) << kDirKindShift;
  if (half.flags & PATHWERK_TRAVEL_TIMED) {
    word |= kDirTimed;
    if (half.flags & PATHWERK_TRAVEL_TIMED2) word |= kDirTimed2;
  }
  // Values above 0xfff lose their high bits, so 0x1234 is stored as 0x234.
  if (half.level >= 0) word |= (static_cast<uint32_t>(half.value) & kValueMask) << kDirValueShift;
  if (half.flags & PATHWERK_TRAVEL_RESTRICTED) word |= kDirRestricted;
  return word;
}

}  // namespace pathwerk
