// The corridor search in degrees and metres: converts the context, runs the
// search in map units and converts the hits back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "corridor_search.h"
#include "export_guard.h"

using namespace pathwerk;

namespace {

// The scales agree on one full turn: 360 / kDegreesPerUnit gives 2^28 units, and 2^28 /
// kUnitsPerMetre gives 40,000,000 metres. Change one constant and the others have to follow.
inline constexpr double kUnitsPerMetre = 6.710886400000001;
inline constexpr double kMetresPerUnit = 0.14901161193847656;
inline constexpr double kDegreesPerUnit = 1.341104507446289e-6;
inline constexpr double kDefaultWidthMetres = 100.0;
inline constexpr int32_t kDefaultHighPriority = 15;

// value rounded half away from zero, kept inside the i32 range.
int32_t rounded(double value) {
  const double r = std::round(value);
  // The negated comparison also catches NaN, which becomes the minimum. Both bounds come before
  // the cast, which is undefined for a double out of range.
  if (!(r > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (r >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r);
}

// A heap array that the heap may refuse: null then, never an exception.
template <typename T>
struct HeapArray {
  // Leaves data null both for a count of 0 and for a refused allocation, so callers test the count
  // along with the pointer. The division keeps count * sizeof(T) from overflowing.
  explicit HeapArray(uint64_t count) {
    if (count > 0 && count <= SIZE_MAX / sizeof(T)) data = new (std::nothrow) T[count];
  }
  ~HeapArray() { delete[] data; }
  HeapArray(const HeapArray&) = delete;
  HeapArray& operator=(const HeapArray&) = delete;
  T* data = nullptr;
};

// The result borrows line rather than copying its points, so that array has to outlive the search.
// A width of 100 m becomes 671.09 and is rounded to 671 units.
BinFeatureSearchContext toMapUnits(const FeatureSearchContext& in, const BinPoint* line) {
  BinFeatureSearchContext out{};
  out.line = line;
  out.pointCount = in.pointCount;
  out.maxWidth = rounded(in.maxWidth * kUnitsPerMetre);
  out.wanted = in.wanted;
  out.lowPriority = in.lowPriority;
  out.highPriority = in.highPriority;
  std::memcpy(out.classLists, in.classLists, sizeof out.classLists);
  out.callback = in.callback;
  out.callbackContext = in.callbackContext;
  out.callbackFlags = in.callbackFlags;
  out.modeFlags = in.modeFlags & (PATHWERK_SEARCH_DIRECTIONS | PATHWERK_SEARCH_CONNECTIONS | PATHWERK_SEARCH_HEADING);
  if (out.modeFlags & PATHWERK_SEARCH_HEADING) {
    out.heading = rounded(in.heading * FC_UNITS_PER_DEGREE);
    out.tolerance = rounded(in.tolerance * FC_UNITS_PER_DEGREE);
  }
  out.magic = PATHWERK_SEARCH_MAGIC;
  return out;
}

// Without the directions or heading bit in mode, the matching bytes keep whatever the caller's
// entry held.
template <typename Out>
void convertHit(const BinFeatureHit& hit, uint32_t mode, Out* out) {
  out->distance = hit.distance * kMetresPerUnit;
  out->longitude = hit.place.x * kDegreesPerUnit;
  out->latitude = hit.place.y * kDegreesPerUnit;
  if (mode & PATHWERK_SEARCH_DIRECTIONS) out->openAgainst = hit.openAgainst, out->openAlong = hit.openAlong;
  if (mode & PATHWERK_SEARCH_HEADING) out->headingAgainst = hit.headingAgainst, out->headingAlong = hit.headingAlong;
  // Connection mode takes the whole word, since the junction group is stored in its upper bits.
  // Otherwise the best bit alone comes from the hit and the caller's other bits stay.
  out->flags = (mode & PATHWERK_SEARCH_CONNECTIONS)
                   ? hit.flags
                   : (out->flags & ~PATHWERK_HIT_BEST) | (hit.flags & PATHWERK_HIT_BEST);
}

int32_t degreeSearch(void* handle, const FeatureSearchContext& cx, int32_t max, FeatureHitList* lists, FeatureHit* hits,
                     int32_t* count) {
  // A negative count has to be turned away before the cast to uint64_t, which would make it huge.
  if (cx.pointCount < 0 || (!cx.line && cx.pointCount > 0)) return PATHWERK_ERR_ARGUMENT;
  HeapArray<BinPoint> line(static_cast<uint64_t>(cx.pointCount));
  if (cx.pointCount > 0 && !line.data) return PATHWERK_ERR_MEMORY;
  for (int32_t i = 0; i < cx.pointCount; ++i)
    line.data[i] = {rounded(cx.line[2 * i] * FC_UNITS_PER_DEGREE), rounded(cx.line[2 * i + 1] * FC_UNITS_PER_DEGREE)};
  BinFeatureSearchContext bin = toMapUnits(cx, line.data);
  HeapArray<BinFeatureHit> found(static_cast<uint64_t>(max));
  if (max > 0 && !found.data) return PATHWERK_ERR_MEMORY;
  const int32_t result = TgxBinFeatureSearch(handle, &bin, max, nullptr, max > 0 ? found.data : nullptr, count);
  if (result < 0) return result;
  Geodexer* reader = nullptr;
  // The first four bytes of the handle tell its kind: a Geodexer is the reader itself, otherwise
  // the handle is taken as a RouteContext that holds one.
  uint32_t magic;
  std::memcpy(&magic, handle, sizeof magic);
  reader = magic == GEODEX_MAGIC ? static_cast<Geodexer*>(handle) : static_cast<RouteContext*>(handle)->reader;
  const int32_t n = std::min(max, *count);
  for (int32_t k = 0; k < n; ++k) {
    const BinFeatureHit& hit = found.data[k];
    if (hits) {
      hits[k].record = hit.record;
      convertHit(hit, bin.modeFlags, &hits[k]);
      continue;
    }
    if (int32_t r = hitTexts(reader, hit.record, &lists[k].list); r < 0) return r;
    convertHit(hit, bin.modeFlags, &lists[k]);
  }
  return 0;
}

}  // namespace

// Leaves line for the caller to supply: pointCount starts at 1, and degreeSearch refuses a
// positive count with a null line.
extern "C" int32_t TgxFeatureSearchInit(void*, FeatureSearchContext* context) {
  if (!context) return PATHWERK_ERR_ARGUMENT;
  *context = FeatureSearchContext{};
  context->pointCount = 1;
  context->maxWidth = kDefaultWidthMetres;
  context->wanted = 1;
  context->highPriority = kDefaultHighPriority;
  context->magic = PATHWERK_SEARCH_DEGREE_MAGIC;
  return 0;
}

extern "C" int32_t TgxFeatureSearch(void* handle, FeatureSearchContext* context, int32_t max, FeatureHitList* lists,
                                    FeatureHit* hits, int32_t* count) {
  return guardExport([&]() -> int32_t {
    if (!context || context->magic != PATHWERK_SEARCH_DEGREE_MAGIC) return PATHWERK_ERR_ARGUMENT;
    // A positive max needs exactly one of the two outputs; with max 0 either or neither may be
    // given, but not both. So max 5 with both null is refused.
    if (max < 0 || (max == 0 ? (lists && hits) : (lists != nullptr) == (hits != nullptr))) return PATHWERK_ERR_ARGUMENT;
    if (!count || !handle) return PATHWERK_ERR_ARGUMENT;
    return degreeSearch(handle, *context, max, lists, hits, count);
  });
}
