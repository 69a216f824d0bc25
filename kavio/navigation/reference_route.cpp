#include "navigation/reference_route.h"

#include <algorithm>

namespace {

constexpr const char16_t* kRelaxedFailed = u"The PathwerkFind() failed to find a route after\n%d thorough attempts.";
constexpr const char16_t* kVehicleWhole =
    u"Reference route is found only when not considering your vehicle configuration!";
constexpr const char16_t* kVehicleSome =
    u"Reference route is found only when not considering your vehicle configuration in some areas!";
constexpr const char16_t* kBlocksWhole = u"Reference route is found only when not considering any blocks or gates!";
constexpr const char16_t* kBlocksSome =
    u"Reference route is found only when not considering any blocks and gates in some areas!";
constexpr const char16_t* kNoReference = u"No reference route is found!";

// Probes of each end of the relaxed route at most: a long route is walked in strides, so
// the relaxed stretch may keep up to one stride more than it needs.
constexpr size_t kWalkProbes = 32;
// Room for the records of one segment position (TgxSegmentOriginIDs).
constexpr int kPositionRecords = 2;
constexpr uint16_t kSegmentEnd = 1024;
constexpr int32_t kAlongRecord = 1;

}  // namespace

ReferenceVariant ReferenceVariantFor(const RouteRequest& request) {
  switch (request.config[0]) {
    case kConfigNoRestrictions: return ReferenceVariant::kPlain;
    case kConfigDefault: return ReferenceVariant::kBlocksAndGates;
    default: return ReferenceVariant::kVehicle;
  }
}

CReferenceRoute::CReferenceRoute(RouteRequest& request, const RouteEnds& ends, Geodexer* reader, RouteEngine& engine,
                                 RouteNotices& notices)
    : request_(request),
      relaxed_(request),
      ends_(ends),
      reader_(reader),
      engine_(engine),
      notices_(notices),
      variant_(ReferenceVariantFor(request)) {
  // The copy must not own the view's parser.
  relaxed_.parser = nullptr;
  relaxed_.config[0] = kConfigNoRestrictions;
  relaxed_.noBlocks = variant_ == ReferenceVariant::kVehicle ? 0 : 1;
}

CReferenceRoute::~CReferenceRoute() { RenewRequestParser(relaxed_, reader_, false); }

std::vector<RouteRecord> CReferenceRoute::FindRouteWithFallback() {
  std::vector<RouteRecord> relaxed = FindRelaxed();
  if (relaxed.empty() || variant_ == ReferenceVariant::kPlain) return relaxed;
  return Narrow(relaxed);
}

std::vector<RouteRecord> CReferenceRoute::FindRelaxed() {
  RenewRequestParser(relaxed_, reader_);
  InstallRouteRules(reader_, engine_.handle(), relaxed_);
  for (int attempt = 1; attempt <= kReferenceTries; ++attempt) {
    if (engine_.Clear() <= 0) continue;
    if (engine_.Find(ends_.origins, ends_.originCount, ends_.targets, ends_.targetCount) <= 0) continue;
    std::vector<RouteRecord> route = RetrieveRoute(engine_);
    if (route.empty() && variant_ == ReferenceVariant::kBlocksAndGates) notices_.Show(kNoReference);
    return route;
  }
  CString text;
  text.Format(kRelaxedFailed, kReferenceTries);
  notices_.ShowPlain(text);
  return {};
}

std::vector<RouteRecord> CReferenceRoute::EndsAt(const RouteRecord& record, bool leave) {
  RouteRecord* segments = nullptr;
  const int32_t count = TgxFeatureSegmentIDs(reader_, record, &segments);
  if (count < 1 || !segments) return {};
  RouteRecord position = leave ? segments[0] : segments[count - 1];
  position.flags = static_cast<uint16_t>((position.flags & ~ROUTE_FLAG_POSITION_MASK) | (leave ? 0 : kSegmentEnd));
  RouteRecord out[kPositionRecords] = {};
  const int32_t found = TgxSegmentOriginIDs(reader_, leave ? 1 : 0, kAlongRecord, position, out);
  if (found < 1) return {};
  return std::vector<RouteRecord>(out, out + std::min(found, kPositionRecords));
}

std::vector<RouteRecord> CReferenceRoute::Restricted(const std::vector<RouteRecord>& from,
                                                     const std::vector<RouteRecord>& to) {
  if (from.empty() || to.empty()) return {};
  if (engine_.Clear() <= 0) return {};
  if (engine_.Find(from.data(), static_cast<int32_t>(from.size()), to.data(), static_cast<int32_t>(to.size())) <= 0)
    return {};
  return RetrieveRoute(engine_);
}

// The front piece grows from the origin along the relaxed route while a restricted route
// reaches the probed record; the back piece then grows from the destination the same way,
// never past the front. Each probe moves inwards, so the walk ends.
std::vector<RouteRecord> CReferenceRoute::Narrow(const std::vector<RouteRecord>& relaxed) {
  InstallRouteRules(reader_, engine_.handle(), request_);
  const size_t n = relaxed.size();
  const size_t stride = std::max<size_t>(1, (n + kWalkProbes - 1) / kWalkProbes);
  const std::vector<RouteRecord> origins(ends_.origins, ends_.origins + ends_.originCount);
  const std::vector<RouteRecord> targets(ends_.targets, ends_.targets + ends_.targetCount);

  std::vector<RouteRecord> front, back;
  size_t frontEnd = 0;  // relaxed records before this index are covered by the front piece
  for (size_t f = 0; f < n; f += stride) {
    std::vector<RouteRecord> piece = Restricted(origins, EndsAt(relaxed[f], false));
    if (piece.empty()) break;
    front = std::move(piece);
    frontEnd = f + 1;
  }
  size_t backStart = n;  // relaxed records from this index on are covered by the back piece
  for (size_t b = n - 1; b >= frontEnd && frontEnd < n;) {
    std::vector<RouteRecord> piece = Restricted(EndsAt(relaxed[b], true), targets);
    if (piece.empty()) break;
    back = std::move(piece);
    backStart = b;
    if (b < frontEnd + stride) break;
    b -= stride;
  }

  const bool whole = front.empty() && back.empty();
  const bool vehicle = variant_ == ReferenceVariant::kVehicle;
  notices_.Show(whole ? (vehicle ? kVehicleWhole : kBlocksWhole) : (vehicle ? kVehicleSome : kBlocksSome));
  if (whole) return relaxed;
  std::vector<RouteRecord> route = std::move(front);
  route.insert(route.end(), relaxed.begin() + static_cast<std::ptrdiff_t>(frontEnd),
               relaxed.begin() + static_cast<std::ptrdiff_t>(backStart));
  route.insert(route.end(), back.begin(), back.end());
  return route;
}
