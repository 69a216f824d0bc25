// The text triples of a feature named by a route record: the feature's own
// texts (its descriptor's triple and the text switches before its first
// point), then, for a record that names a run of points, the switches inside
// the run. A record read against the feature's direction sees '+' and '-'
// swapped, since the sides of the feature swap.
#include <algorithm>
#include <cstring>

#include "feature_walk.h"
#include "guard.h"
#include "handle.h"
#include "held_record.h"
#include "query.h"

namespace geodex {

namespace {

// Index of the first character of a code that swapSides may change; signs before it stay as they
// are.
constexpr int kSideAt = 3;

// Holds rec's record with rec's feature current: null when either is
// missing.
HeldRecord* featureOf(const RecordHold& hold, const RouteRecord& rec) {
  // The returned pointer belongs to the hold, so callers keep the hold as a local for as long as
  // they use the record. Selecting the feature matters as well, because the walks below take no
  // feature number and work on the current one.
  return hold.held() && selectFeature(hold.get(), rec.feature) ? hold.get() : nullptr;
}

// Calls visit for each triple of the feature and then of the record's run
// (a record with the segment bit); stops when visit returns false.
template <typename Visit>
void forEachTriple(const HeldRecord* r, const RouteRecord& rec, Visit visit) {
  // The ends are put in ascending order, so a record running from 9 to 4 visits the same triples
  // in the same order as one from 4 to 9; the callers account for direction by swapping signs.
  // Without the segment bit both ends are 0 and the feature's own texts are all that is visited.
  const bool run = (rec.flags & ROUTE_FLAG_SEGMENT) != 0;
  forEachFeatureText(r, run ? std::min(rec.firstPoint, rec.lastPoint) : 0,
                     run ? std::max(rec.firstPoint, rec.lastPoint) : 0, visit);
}

void swapSides(char* code) {
  // A code of three characters or fewer has nothing to swap, and the loop must not start beyond
  // its NUL. For a longer one, "12-3+4" becomes "12-3-4": the sign at index 2 is kept and the one
  // at index 4 is turned.
  if (std::strlen(code) <= kSideAt) return;
  for (char* c = code + kSideAt; *c; ++c) {
    if (*c == '+')
      *c = '-';
    else if (*c == '-')
      *c = '+';
  }
}

int32_t originalCount(Geodexer* handle, const RouteRecord& rec) {
  const RecordHold hold(handle, rec.ref);
  const HeldRecord* r = featureOf(hold, rec);
  if (!r) return fail(handle, GEODEX_ERR_UNRESOLVED);
  // A whole feature counts its descriptor's triple and the switches before its first point.
  if (!(rec.flags & ROUTE_FLAG_SEGMENT)) return 1 + r->leadingSwitches;
  const int32_t lo = std::min(rec.firstPoint, rec.lastPoint), hi = std::max(rec.firstPoint, rec.lastPoint);
  int32_t n = 0;
  // Counts the switches directly after the run's lower position, up to the next point. With lo 4,
  // switches at 5 and 6 and a point at 7, the result is 2. The bound is tested before isPointAt,
  // which keeps p inside the entry list.
  for (int32_t p = lo + 1; p < std::min<int32_t>(hi, r->entryCount) && !isPointAt(r, p); ++p) ++n;
  return n;
}

}  // namespace

int32_t featureOneAttr(Geodexer* handle, const RouteRecord& record, int32_t index, char* code, char* name, char* value,
                       bool) {
  if (!code || !name || !value || index < 0) return fail(handle, GEODEX_ERR_ARGUMENT);
  if (record.ref.key == 0) return fail(handle, GEODEX_ERR_UNRESOLVED);
  const bool reversed = record.firstPoint > record.lastPoint;
  const RecordHold hold(handle, record.ref);
  const HeldRecord* r = featureOf(hold, record);
  if (!r) return fail(handle, GEODEX_ERR_UNRESOLVED);
  int32_t count = 0;
  bool copied = false;
  forEachTriple(r, record, [&](const TextTriple& t) {
    // The walk goes on after the match because the result needs the full count.
    if (count++ == index) {
      copyCut(code, t.code, kCodeChars);
      copyCut(name, t.name, kNameChars);
      copyCut(value, t.value, kValueChars);
      copied = true;
    }
    return true;
  });
  // Clearing the error lets a caller tell the 0 for an index past the last triple from a failure.
  handle->lastError = 0;
  if (!copied) return 0;
  // The swap is made in the caller's copy; the record's own text stays unchanged for other reads.
  if (reversed) swapSides(code);
  // The result counts the triples from this one to the end: of five, index 2 gives 3 and index 4
  // gives 1, so a result above 1 means that more follow.
  return count - index;
}

}  // namespace geodex

using namespace geodex;

extern "C" {

int32_t TgxFeatureOneAttr(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, int32_t index,
                          char* code, char* name, char* value) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
    return featureOneAttr(handle, recordFromWords(w0, w1, w2, w3), index, code, name, value, true);
  });
}

int32_t TgxFeatureOneOriginalAttr(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, int32_t index,
                                  char* code, char* name, char* value) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
    return featureOneAttr(handle, recordFromWords(w0, w1, w2, w3), index, code, name, value, false);
  });
}

int32_t TgxFeatureAttrs(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, char* codes, char* names,
                        char* values) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
    if (!codes || !names || !values) return fail(handle, GEODEX_ERR_ARGUMENT);
    // The outputs are made empty strings before anything is looked up, so they can be read even
    // when the record does not resolve.
    codes[0] = names[0] = values[0] = 0;
    const RouteRecord rec = recordFromWords(w0, w1, w2, w3);
    if (rec.ref.key == 0) return fail(handle, GEODEX_ERR_UNRESOLVED);
    const RecordHold hold(handle, rec.ref);
    const HeldRecord* r = featureOf(hold, rec);
    if (!r) return fail(handle, GEODEX_ERR_UNRESOLVED);
    const bool reversed = rec.firstPoint > rec.lastPoint;
    char* c = codes;
    char* n = names;
    char* v = values;
    int32_t total = 0;
    forEachTriple(r, rec, [&](const TextTriple& t) {
      // The start is kept because c moves on before the signs are swapped. Strings are packed with
      // their NULs, so "A" and "BC" take 2 and 3 bytes. No extra NUL closes the list; the returned
      // total tells how many strings there are, and each buffer must have room for all of them.
      char* code = c;
      c += copyCut(code, t.code, kCodeChars) + 1;
      if (reversed) swapSides(code);
      n += copyCut(n, t.name, kNameChars) + 1;
      v += copyCut(v, t.value, kValueChars) + 1;
      ++total;
      return true;
    });
    handle->lastError = 0;
    return total;
  });
}

int32_t FeatureAttrOriginalCount(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
    return originalCount(handle, recordFromWords(w0, w1, w2, w3));
  });
}

int32_t FeatureAttrOriginalPriorityMatch(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3,
                                         const char* code) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle) || !code) return 0;
    const RouteRecord rec = recordFromWords(w0, w1, w2, w3);
    const RecordHold hold(handle, rec.ref);
    const HeldRecord* r = featureOf(hold, rec);
    if (!r) return fail(handle, GEODEX_ERR_UNRESOLVED);
    // Just the first character of each code is compared, as a digit: for a wanted "5", a triple
    // starting with 3 fails and one starting with 7 matches.
    const int wanted = code[0] - '0';
    bool match = false;
    forEachTriple(r, rec, [&](const TextTriple& t) {
      match = t.code[0] - '0' >= wanted;
      // Stopping at the first match also protects the result, since each further visit would
      // overwrite match.
      return !match;
    });
    return match ? 1 : 0;
  });
}

}  // extern "C"
