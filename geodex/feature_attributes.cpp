// The text triples of a feature named by a route record: the feature's own
// texts (its descriptor's triple and the text switches before its first
// point), then, for a record that names a run of points, the switches inside
// the run. A record read against the feature's direction sees '+' and '-'
// swapped, since the sides of the feature swap.
#include <algorithm>
#include <cstring>

#include "handle.h"
#include "held_record.h"
#include "query.h"

namespace geodex {

namespace {

constexpr uint16_t kRunFlag = 0x4000;
constexpr uint32_t kDescriptorText = 0xffffffffu;
constexpr uint32_t kSwitchBit = 0x8000;
constexpr uint32_t kOffsetMask = 0x7fff;
constexpr int kSideAt = 3;

RouteRecord fromWords(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
  return RouteRecord{RecordRef{w0, static_cast<uint16_t>(w1), static_cast<uint16_t>(w1 >> 16)},
                     static_cast<uint16_t>(w2), static_cast<uint16_t>(w2 >> 16), static_cast<uint16_t>(w3),
                     static_cast<uint16_t>(w3 >> 16)};
}

// A held record released on every path.
class Held {
 public:
  Held(Geodexer* handle, const RecordRef& ref) {
    int32_t more = 0;
    if (TgxRdrGetRecord(handle, &ref, &record_, &more) != 1) record_ = nullptr;
  }
  ~Held() {
    if (record_) TgxRdrReleaseRecord(record_);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  HeldRecord* get() const { return record_; }

 private:
  HeldRecord* record_ = nullptr;
};

struct Triple {
  const char* code;
  const char* name;
  const char* value;
};

Triple tripleAt(HeldRecord* r, uint32_t offset) {
  uint8_t* p = nullptr;
  TgxRecAttr(r, offset, &p);
  const char* code = reinterpret_cast<const char*>(p);
  const char* name = code + std::strlen(code) + 1;
  return Triple{code, name, name + std::strlen(name) + 1};
}

// Calls visit for each triple of the feature and then of the record's run;
// stops when visit returns false.
template <typename Visit>
void forEachTriple(HeldRecord* r, const RouteRecord& rec, uint16_t lo, uint16_t hi, Visit visit) {
  const uint32_t f = rec.feature;
  const int32_t first = fTgxRecFeaturePoint(r, f, kDescriptorText);
  if (!visit(tripleAt(r, static_cast<uint32_t>(first) & kOffsetMask))) return;
  const int32_t count = fTgxRecFeatureNPointsUnf(r, f);
  for (int32_t p = 0; p < count; ++p) {
    const int32_t e = fTgxRecFeaturePoint(r, f, static_cast<uint32_t>(p));
    if (!(e & kSwitchBit)) break;
    if (!visit(tripleAt(r, static_cast<uint32_t>(e) & kOffsetMask))) return;
  }
  if (!(rec.flags & kRunFlag)) return;
  for (int32_t p = lo + 1; p < std::min<int32_t>(hi, count); ++p) {
    const int32_t e = fTgxRecFeaturePoint(r, f, static_cast<uint32_t>(p));
    if ((e & kSwitchBit) && !visit(tripleAt(r, static_cast<uint32_t>(e) & kOffsetMask))) return;
  }
}

void swapSides(char* code) {
  if (std::strlen(code) <= kSideAt) return;
  for (char* c = code + kSideAt; *c; ++c) {
    if (*c == '+')
      *c = '-';
    else if (*c == '-')
      *c = '+';
  }
}

int32_t originalCount(Geodexer* handle, const RouteRecord& rec) {
  Held held(handle, rec.ref);
  HeldRecord* r = held.get();
  if (!r || fTgxRecFeatureNPointsUnf(r, rec.feature) < 0) return fail(handle, GEODEX_ERR_UNRESOLVED);
  const int32_t count = fTgxRecFeatureNPointsUnf(r, rec.feature);
  auto switchAt = [&](int32_t p) {
    return (fTgxRecFeaturePoint(r, rec.feature, static_cast<uint32_t>(p)) & kSwitchBit) != 0;
  };
  int32_t n = 0;
  if (!(rec.flags & kRunFlag)) {
    n = 1;
    for (int32_t p = 0; p < count && switchAt(p); ++p) ++n;
    return n;
  }
  const int32_t lo = std::min(rec.firstPoint, rec.lastPoint), hi = std::max(rec.firstPoint, rec.lastPoint);
  for (int32_t p = lo + 1; p < std::min(hi, count) && switchAt(p); ++p) ++n;
  return n;
}

}  // namespace

int32_t featureOneAttr(Geodexer* handle, const RouteRecord& record, int32_t index, char* code, char* name, char* value,
                       bool) {
  if (!code || !name || !value || index < 0) return fail(handle, GEODEX_ERR_ARGUMENT);
  if (record.ref.key == 0) return fail(handle, GEODEX_ERR_UNRESOLVED);
  const bool reversed = record.firstPoint > record.lastPoint;
  const uint16_t lo = std::min(record.firstPoint, record.lastPoint), hi = std::max(record.firstPoint, record.lastPoint);
  Held held(handle, record.ref);
  HeldRecord* r = held.get();
  if (!r || fTgxRecFeatureNPointsUnf(r, record.feature) < 0) return fail(handle, GEODEX_ERR_UNRESOLVED);
  int32_t count = 0;
  bool copied = false;
  forEachTriple(r, record, lo, hi, [&](const Triple& t) {
    if (count++ == index) {
      copyCut(code, t.code, kCodeChars);
      copyCut(name, t.name, kNameChars);
      copyCut(value, t.value, kValueChars);
      copied = true;
    }
    return true;
  });
  handle->lastError = 0;
  if (!copied) return 0;
  if (reversed) swapSides(code);
  return count - index;
}

}  // namespace geodex

using namespace geodex;

extern "C" {

int32_t TgxFeatureOneAttr(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, int32_t index,
                          char* code, char* name, char* value) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  return featureOneAttr(handle, fromWords(w0, w1, w2, w3), index, code, name, value, true);
}

int32_t TgxFeatureOneOriginalAttr(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, int32_t index,
                                  char* code, char* name, char* value) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  return featureOneAttr(handle, fromWords(w0, w1, w2, w3), index, code, name, value, false);
}

int32_t TgxFeatureAttrs(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, char* codes, char* names,
                        char* values) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  if (!codes || !names || !values) return fail(handle, GEODEX_ERR_ARGUMENT);
  const RouteRecord rec = fromWords(w0, w1, w2, w3);
  char* c = codes;
  char* n = names;
  char* v = values;
  int32_t total = 0;
  for (int32_t i = 0;; ++i) {
    const int32_t left = featureOneAttr(handle, rec, i, c, n, v, true);
    if (left < 0) {
      codes[0] = names[0] = values[0] = 0;
      return left;
    }
    if (left == 0) break;
    total = i + 1;
    c += std::strlen(c) + 1;
    n += std::strlen(n) + 1;
    v += std::strlen(v) + 1;
  }
  return total;
}

int32_t FeatureAttrOriginalCount(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  return originalCount(handle, fromWords(w0, w1, w2, w3));
}

int32_t FeatureAttrOriginalPriorityMatch(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3,
                                         const char* code) {
  if (!handleIsValid(handle) || !code) return 0;
  const RouteRecord rec = fromWords(w0, w1, w2, w3);
  Held held(handle, rec.ref);
  HeldRecord* r = held.get();
  if (!r || fTgxRecFeatureNPointsUnf(r, rec.feature) < 0) return fail(handle, GEODEX_ERR_UNRESOLVED);
  const int wanted = code[0] - '0';
  const uint16_t lo = std::min(rec.firstPoint, rec.lastPoint), hi = std::max(rec.firstPoint, rec.lastPoint);
  bool match = false;
  forEachTriple(r, rec, lo, hi, [&](const Triple& t) {
    match = t.code[0] - '0' >= wanted;
    return !match;
  });
  return match ? 1 : 0;
}

}  // extern "C"
