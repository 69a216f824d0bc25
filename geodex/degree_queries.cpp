// The degree forms of the queries: arguments converted to map units, the
// map-unit form called, and the points that come back converted to degrees
// in a second point buffer of the handle. The reader uses floating point
// nowhere else.
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "guard.h"
#include "handle.h"
#include "query.h"

namespace geodex {

namespace {

constexpr double kDegreesPerUnit = 180.0 / FC_HALF_TURN;

// Degrees to map units, rounded half away from zero; values beyond the i32
// range are held at its ends.
int32_t toUnits(double degrees) {
  const double scaled = degrees * FC_UNITS_PER_DEGREE;
  // The cast below cuts towards zero, so half a unit is added away from zero first: 2.5 becomes
  // 3.0 and gives 3, -2.5 becomes -3.0 and gives -3.
  const double rounded = scaled + (scaled >= 0 ? 0.5 : -0.5);
  // The comparison is negated so that NaN, which compares false with everything, also ends here
  // instead of reaching the cast, where its result would be undefined.
  if (!(rounded > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (!(rounded < std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(rounded);
}

double toDegrees(int32_t units) { return static_cast<double>(units) * kDegreesPerUnit; }

// Converts count points into the handle's degree buffer, last point first.
double* degreePoints(Geodexer* handle, const BinPoint* points, int32_t count) {
  // The buffer belongs to the handle, so the next conversion on the same handle overwrites these
  // points and may move them.
  std::vector<double>& out = handle->query->degreePoints;
  // Each point takes two doubles, x then y: three points need six, the last at 4 and 5. The resize
  // can throw, and the callers here run it inside guarded.
  out.resize(2 * static_cast<size_t>(count));
  for (int32_t i = count - 1; i >= 0; --i) {
    out[2 * static_cast<size_t>(i)] = toDegrees(points[i].x);
    out[2 * static_cast<size_t>(i) + 1] = toDegrees(points[i].y);
  }
  return out.data();
}

// The handle is checked before its query member is read. A false result leaves lastError alone,
// since there may be no handle to store it in.
bool ready(Geodexer* handle) { return handleIsValid(handle) && handle->query; }

}  // namespace

int32_t degreesToUnits(double degrees) { return toUnits(degrees); }
double unitsToDegrees(int32_t units) { return toDegrees(units); }

}  // namespace geodex

using namespace geodex;

extern "C" {

// The map-unit forms of the nearest search and the feature points (declared
// in geodex.h by their own section).
int32_t TgxBinFeaturePoints(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, BinPoint** out);
int32_t TgxBinFeaturePriNearest(Geodexer* handle, int32_t x, int32_t y, int32_t radius, int32_t heading,
                                int32_t tolerance, int32_t lo, int32_t hi, RouteRecord* out, int32_t capacity,
                                int32_t* overflow);

void GeodexerRect(Geodexer* handle, double* lowerLeft, double* upperRight) {
  if (!ready(handle)) return;
  if (!lowerLeft || !upperRight) {
    handle->lastError = GEODEX_ERR_ARGUMENT;
    return;
  }
  // The corners start at zero so that the conversions below have defined input even if the call
  // writes nothing.
  BinPoint ll{}, ur{};
  TgxBinReaderRect(handle, &ll, &ur);
  lowerLeft[0] = toDegrees(ll.x);
  lowerLeft[1] = toDegrees(ll.y);
  upperRight[0] = toDegrees(ur.x);
  upperRight[1] = toDegrees(ur.y);
}

void GeodexerRectLimit(Geodexer* handle, double x0, double y0, double x1, double y1) {
  if (!ready(handle)) return;
  TgxBinReaderRectLimit(handle, toUnits(x0), toUnits(y0), toUnits(x1), toUnits(y1));
}

int32_t GeodexerPolygonLimit(Geodexer* handle, int32_t count, const double* ring) {
  if (!ready(handle)) return 0;
  if (!ring || count < 1) return fail(handle, GEODEX_ERR_ARGUMENT);
  // This function does not run inside guarded, so the allocation reports failure as null rather
  // than throwing out of a C function. The ring must hold 2 * count doubles, x before y.
  BinPoint* units = new (std::nothrow) BinPoint[static_cast<size_t>(count)];
  if (!units) return fail(handle, GEODEX_ERR_MEMORY);
  for (int32_t i = 0; i < count; ++i) units[i] = BinPoint{toUnits(ring[2 * i]), toUnits(ring[2 * i + 1])};
  TgxBinReaderPolygonLimit(handle, count, units);
  delete[] units;
  return 1;
}

int32_t GeodexerResolutionFilter(Geodexer* handle, double resolution) {
  if (!ready(handle)) return 0;
  return TgxBinReaderResolutionFilter(handle, toUnits(resolution));
}

int32_t GeodexerNextFeature(Geodexer* handle, char* code, char* name, char* value, int32_t* textCount,
                            RouteRecord* piece, double** points) {
  return guarded(handle, [&]() -> int32_t {
    if (!ready(handle)) return 0;
    if (!points) return fail(handle, GEODEX_ERR_ARGUMENT);
    BinPoint* units = nullptr;
    const int32_t r = TgxBinReaderNextFeature(handle, code, name, value, textCount, piece, &units);
    // A result of 1 or more is taken as the number of points in units. Any other result is passed
    // on as it is, and the caller's pointer keeps its old value.
    if (r >= 1) *points = degreePoints(handle, units, r);
    return r;
  });
}

int32_t TgxFeaturePoints(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, double** out) {
  return guarded(handle, [&]() -> int32_t {
    // An unusable handle gives the error code here, while GeodexerNextFeature and GeodexerNext
    // answer it with 0.
    if (!ready(handle)) return GEODEX_ERR_ARGUMENT;
    if (!out) return fail(handle, GEODEX_ERR_ARGUMENT);
    BinPoint* units = nullptr;
    const int32_t r = TgxBinFeaturePoints(handle, w0, w1, w2, w3, &units);
    if (r >= 1) *out = degreePoints(handle, units, r);
    return r;
  });
}

int32_t TgxFeaturePriNearest(Geodexer* handle, double x, double y, double radius, double heading, double tolerance,
                             int32_t lo, int32_t hi, RouteRecord* out, int32_t capacity, int32_t* overflow) {
  if (!ready(handle)) return 0;
  // The radius test is written as a negation so that NaN is refused too. lo and hi must each lie
  // in 1 to 8, but their order is not tested here.
  if (!(radius > 0) || lo < 1 || lo > 8 || hi < 1 || hi > 8 || !out || capacity < 1)
    return fail(handle, GEODEX_ERR_ARGUMENT);
  // The radius is known to be positive, so adding 0.5 is enough to round it: 2.6 units becomes 3.1
  // and is cut to 3. The comparison comes before the cast because a double beyond the int32 range,
  // infinity included, must not be converted.
  const double scaledRadius = radius * FC_UNITS_PER_DEGREE + 0.5;
  const int32_t r = scaledRadius < std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(scaledRadius)
                                                                       : std::numeric_limits<int32_t>::max();
  // A tolerance of exactly -1.0 is a marker, not an angle, and has to arrive as -1. Scaled like
  // the others it would become minus the number of units in a degree.
  const int32_t t = tolerance == -1.0 ? -1 : toUnits(tolerance);
  return TgxBinFeaturePriNearest(handle, toUnits(x), toUnits(y), r, toUnits(heading), t, lo, hi, out, capacity,
                                 overflow);
}

int32_t TgxFeatureNearest(Geodexer* handle, double x, double y, double radius, double heading, double tolerance,
                          RouteRecord* out, int32_t capacity, int32_t* overflow) {
  // 1 and 8 are the widest limits that the call accepts, so this form leaves nothing out by lo and
  // hi.
  return TgxFeaturePriNearest(handle, x, y, radius, heading, tolerance, 1, 8, out, capacity, overflow);
}

int32_t GeodexerNext(Geodexer* handle, char* codes, char* names, char* values, int32_t* textCount, uintptr_t word,
                     double** points) {
  return guarded(handle, [&]() -> int32_t {
    if (!ready(handle)) return 0;
    if (!points) return fail(handle, GEODEX_ERR_ARGUMENT);
    BinPoint* units = nullptr;
    const int32_t r = TgxBinReaderNext(handle, codes, names, values, textCount, word, &units);
    // The points are converted before guarded returns, so a failed allocation in degreePoints is
    // raised inside it.
    if (r >= 1) *points = degreePoints(handle, units, r);
    return r;
  });
}

}  // extern "C"
