// The reader's work on opened map sources, shared by the map-file and the
// container fuzz targets: every record held and read through the accessors,
// identifier round trips and route-record operations on every feature, the
// feature scan, a whole-world and a small rectangle query, and a nearest
// search.
//
// Decoded parts live inside the handle's arena (one heap block), where
// AddressSanitizer sees no boundary between parts. So the texts and entries
// that the accessors hand out are also checked against the held part's own
// bytes here.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../geodex/handle.h"
#include "../geodex/le_bytes.h"
#include "geodex.h"

namespace tgx_fuzz {

[[noreturn]] inline void Fail(const char* what, int64_t a = 0, int64_t b = 0) {
  std::fprintf(stderr, "invariant broken: %s (%lld, %lld)\n", what, static_cast<long long>(a),
               static_cast<long long>(b));
  std::abort();
}

#define TGX_CHECK(cond, ...)                                         \
  do {                                                               \
    if (!(cond)) ::tgx_fuzz::Fail(#cond __VA_OPT__(, ) __VA_ARGS__); \
  } while (0)

// Bounds on the work of one input; they keep a run at a few milliseconds.
inline constexpr int kMaxKeysPerSource = 48;
inline constexpr int kMaxPartsPerRecord = 8;
inline constexpr uint32_t kMaxFeaturesPerPart = 48;
inline constexpr int32_t kMaxPositionsPerFeature = 128;
inline constexpr int kMaxRouteOps = 128;
inline constexpr int kMaxSegments = 16;
inline constexpr int kMaxScanned = 256;
inline constexpr int kMaxPieces = 4096;
inline constexpr int32_t kMaxAnnotations = 256;
inline constexpr int32_t kNearestCapacity = 8;
inline constexpr int32_t kNearestRadius = 2000;
inline constexpr int32_t kSmallWindow = 3000;  // half the side of the small query, in map units
inline constexpr uint32_t kNoKey = 0xffffffffu;
inline constexpr uint16_t kWholeRun = 0x0400;
inline constexpr int kWorldLevel = 15;
inline constexpr int kWorldCellsLog2 = 7;  // the world query's half side, in cells of the finest level
inline constexpr int64_t kLevel0Cell = 4096;

inline uint32_t W1(const RouteRecord& r) { return r.ref.source | uint32_t{r.ref.part} << 16; }
inline uint32_t W2(const RouteRecord& r) { return r.feature | uint32_t{r.firstPoint} << 16; }
inline uint32_t W3(const RouteRecord& r) { return r.lastPoint | uint32_t{r.flags} << 16; }

// What the walk over the records learnt, for the later steps.
struct Seen {
  bool havePoint = false;
  BinPoint point{};                   // a point of the map, the centre of the small query
  std::vector<RouteRecord> features;  // whole-feature records from the imports
};

// A string that ends inside its buffer of bytes bytes.
inline void CheckString(const char* s, size_t bytes) { TGX_CHECK(std::memchr(s, 0, bytes) != nullptr, bytes); }

// The held part's bytes: [begin, end).
struct PartBounds {
  const uint8_t* begin;
  const uint8_t* end;
  bool holds(const uint8_t* p) const { return p >= begin && p < end; }
};

inline PartBounds BoundsOf(const HeldRecord* record) {
  return {record->body, record->body + geodex::readU16(record->body)};
}

// The triple at p must end inside the part.
inline void CheckTripleInside(const PartBounds& part, const uint8_t* p) {
  for (int field = 0; field < 3; ++field) {
    TGX_CHECK(part.holds(p), field, part.end - p);
    const void* nul = std::memchr(p, 0, static_cast<size_t>(part.end - p));
    TGX_CHECK(nul != nullptr, field);
    p = static_cast<const uint8_t*>(nul) + 1;
  }
}

inline void CheckAttributeList(const AttributeList& list) {
  TGX_CHECK(list.count >= 0 && list.count <= GEODEX_MAX_ATTRIBUTES, list.count);
  for (int32_t i = 0; i < list.count; ++i) {
    const AttributeItem& item = list.items[i];
    CheckString(item.code, sizeof item.code);
    CheckString(item.name, sizeof item.name);
    CheckString(item.value, sizeof item.value);
    TGX_CHECK(std::strlen(item.code) == item.codeLength, i, item.codeLength);
    TGX_CHECK(std::strlen(item.name) == item.nameLength, i, item.nameLength);
    TGX_CHECK(std::strlen(item.value) == item.valueLength, i, item.valueLength);
  }
}

// Every accessor on one feature of a held record.
inline void ReadFeature(HeldRecord* record, uint32_t feature, AttributeList* list) {
  const PartBounds part = BoundsOf(record);
  const int32_t points = fTgxRecNPoints(record);
  TGX_CHECK(fTgxRecFeatureDesc(record, feature, 1, list) == 0, feature);
  CheckAttributeList(*list);
  const int32_t entries = fTgxRecFeatureNPointsUnf(record, feature);
  TGX_CHECK(entries >= 0, entries);
  const int32_t descText = fTgxRecFeaturePoint(record, feature, 0xffffffffu);
  TGX_CHECK(descText >= 0 && (descText & 0x8000), descText);
  uint8_t* text = nullptr;
  TGX_CHECK(TgxRecAttr(record, descText & 0x7fff, &text) == 1, descText);
  CheckTripleInside(part, text);
  int32_t found[8];
  const int32_t positions = std::min(entries, kMaxPositionsPerFeature);
  for (int32_t p = 0; p < positions; ++p) {
    const int32_t entry = fTgxRecFeaturePoint(record, feature, static_cast<uint32_t>(p));
    TGX_CHECK(entry >= 0 && entry <= 0xffff, entry, p);
    const uint32_t e = static_cast<uint32_t>(entry);
    if (fTgxRecFeaturePointIsPoint(e)) {
      TGX_CHECK(entry < points, entry, points);
      BinPoint at{};
      TGX_CHECK(fTgxRecPoint(record, entry, &at) == 1, entry);
      const int32_t first = fTgxRecFindPoint(record, &at);
      TGX_CHECK(first >= 0 && first <= entry, first, entry);
      const int32_t inFeature = fTgxRecFindPointInFeature(record, feature, e, found, 8);
      TGX_CHECK(inFeature >= 1 && inFeature <= entries, inFeature, entries);
      TGX_CHECK(fTgxRecFeaturesContainingPoint(record, e, found, 8) >= 1, entry);
      const int32_t filtered =
          fTgxRecFeaturesContainingPointWithFiltering(record, e, 0xffffffffu, 0xffffffffu, found, 8);
      TGX_CHECK(filtered >= 0, filtered);
      for (int32_t direction : {-1, 1}) {
        const int32_t next = fTgxRecFindPointInFeatureNext(record, feature, e, p, direction);
        TGX_CHECK(next >= -1 && next < entries, next, entries);
      }
    } else {
      TGX_CHECK(TgxRecAttr(record, e & 0x7fff, &text) == 1, entry);
      CheckTripleInside(part, text);
    }
    for (int32_t step : {-1, 1}) {
      int32_t at = -1;
      const int32_t next = fTgxRecFeatureNextPointSegDesc(record, feature, p, step, &at, list);
      TGX_CHECK(next >= -1 && next < points, next, points);
      if (next >= 0) {
        TGX_CHECK(at >= 0 && at < entries, at, entries);
        CheckAttributeList(*list);
      }
    }
  }
  TGX_CHECK(fTgxRecFeaturePoint(record, feature, static_cast<uint32_t>(entries)) == -1, entries);
}

// Holds one part and reads all of it: its feature count (*more: another
// part follows), or -1 when it is not held.
inline int32_t ReadPart(Geodexer* h, const RecordRef& ref, int32_t* more, AttributeList* list, Seen* seen) {
  HeldRecord* record = nullptr;
  *more = 0;
  const int32_t got = TgxRdrGetRecord(h, &ref, &record, more);
  TGX_CHECK(got >= -2 && got <= 1, got);
  if (got != 1) return -1;
  TGX_CHECK(record != nullptr && (*more == 0 || *more == 1), *more);
  const PartBounds part = BoundsOf(record);
  TGX_CHECK(part.end - part.begin >= 58, part.end - part.begin);
  const int32_t points = fTgxRecNPoints(record);
  const int32_t features = fTgxRecNFeatures(record);
  TGX_CHECK(points >= 0 && features >= 0, points, features);
  std::vector<BinPoint> all(static_cast<size_t>(points) + 1);
  TGX_CHECK(fTgxRecPointList(record, all.data(), static_cast<uint32_t>(points)) == points, points);
  BinPoint at{};
  TGX_CHECK(fTgxRecPoint(record, points, &at) == -1, points);
  for (int32_t i = 0; i < points; ++i) {
    TGX_CHECK(fTgxRecPoint(record, i, &at) == 1, i);
    TGX_CHECK(at.x == all[i].x && at.y == all[i].y, i);
  }
  if (points > 0 && !seen->havePoint) {
    seen->havePoint = true;
    seen->point = all[0];
  }
  const uint32_t read = std::min(static_cast<uint32_t>(features), kMaxFeaturesPerPart);
  for (uint32_t f = 0; f < read; ++f) ReadFeature(record, f, list);
  TGX_CHECK(fTgxRecFeatureDesc(record, static_cast<uint32_t>(features), 1, list) == -2, features);
  TGX_CHECK(TgxRdrReleaseRecord(record) == 1);
  TGX_CHECK(TgxRdrReleaseRecord(record) == -1);
  return features;
}

// A record's identity must survive export and import.
inline void CheckIdentityRoundTrip(Geodexer* h, const RouteRecord& rec) {
  uint32_t sourceNumber = 0, key = 0, part = 0, feature = 0;
  TGX_CHECK(TgxFeatureIDExport(h, rec, &sourceNumber, &key, &part, &feature) == 1, rec.ref.key);
  TGX_CHECK(sourceNumber == rec.ref.source + 1u && key == rec.ref.key && part == rec.ref.part && feature == rec.feature,
            sourceNumber, feature);
  RouteRecord back{};
  TGX_CHECK(TgxFeatureIDImport(h, static_cast<int32_t>(sourceNumber), key, static_cast<uint16_t>(part),
                               static_cast<uint16_t>(feature), &back) == 1,
            key, feature);
  TGX_CHECK(RouteRecordSameFeature(&back, &rec) && back.flags == kWholeRun, back.flags);
  uint32_t featureWord = 0, lastWord = 0;
  TGX_CHECK(TgxFeatureIDExportDetail(h, rec, &sourceNumber, &key, &featureWord, &lastWord) == 1);
  TGX_CHECK(TgxFeatureIDImportDetail(h, static_cast<int32_t>(sourceNumber), key, featureWord, lastWord, &back) == 1);
  TGX_CHECK(RouteRecordSameFeature(&back, &rec) && back.firstPoint == rec.firstPoint && back.lastPoint == rec.lastPoint,
            back.firstPoint, back.lastPoint);
}

// The attribute calls on a record: counts agree and copies end in their
// buffers.
inline void ReadAttributes(Geodexer* h, const RouteRecord& rec) {
  char code[6], name[51], value[251];
  const int32_t count = TgxFeatureOneAttr(h, rec.ref.key, W1(rec), W2(rec), W3(rec), 0, code, name, value);
  TGX_CHECK(count >= -13, count);
  if (count <= 0) return;
  CheckString(code, sizeof code);
  CheckString(name, sizeof name);
  CheckString(value, sizeof value);
  TGX_CHECK(TgxFeatureOneAttr(h, rec.ref.key, W1(rec), W2(rec), W3(rec), count, code, name, value) == 0, count);
  TGX_CHECK(TgxFeatureOneOriginalAttr(h, rec.ref.key, W1(rec), W2(rec), W3(rec), count - 1, code, name, value) == 1,
            count);
  std::vector<char> codes(static_cast<size_t>(count) * 6), names(static_cast<size_t>(count) * 51),
      values(static_cast<size_t>(count) * 251);
  TGX_CHECK(
      TgxFeatureAttrs(h, rec.ref.key, W1(rec), W2(rec), W3(rec), codes.data(), names.data(), values.data()) == count,
      count);
  const int32_t stored = FeatureAttrOriginalCount(h, rec.ref.key, W1(rec), W2(rec), W3(rec));
  TGX_CHECK(stored >= 0 && stored <= count, stored, count);
  FeatureAttrOriginalPriorityMatch(h, rec.ref.key, W1(rec), W2(rec), W3(rec), "5");
}

// The operations on a whole-feature record and on its segments.
inline void RouteOperations(Geodexer* h, const RouteRecord& whole) {
  ReadAttributes(h, whole);
  RouteRecord out{};
  TGX_CHECK(TgxFeatureReverse(h, whole, &out) == 1);
  const int32_t relation = TgxFeatureRelationship(h, whole, out);
  TGX_CHECK(relation >= 1 && relation <= 30, relation);
  TGX_CHECK(TgxFeatureID(h, out, &out) == 1);
  TGX_CHECK(out.firstPoint == whole.lastPoint && out.lastPoint == whole.firstPoint, out.firstPoint);
  TGX_CHECK(TgxFeatureLength(h, whole) >= -13);
  BinPoint at{};
  TgxFeaturePosition(h, whole, &at);
  const int32_t type = TgxFeatureType(h, whole);
  TGX_CHECK(type >= -13 && type <= 4, type);
  BinPoint* points = nullptr;
  const int32_t n = TgxBinFeaturePoints(h, whole.ref.key, W1(whole), W2(whole), W3(whole), &points);
  int64_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += points[i].x ^ points[i].y;
  TGX_CHECK(n >= -13 && sum != INT64_MIN, n);
  RouteRecord* table = nullptr;
  const int32_t segments = TgxSegmentIDs(h, whole, &table);
  TGX_CHECK(segments >= -2, segments);
  if (segments <= 0) return;
  const std::vector<RouteRecord> copy(table, table + std::min(segments, kMaxSegments));
  TGX_CHECK(TgxFeatureSegmentIDs(h, whole, &table) == segments, segments);
  for (const RouteRecord& segment : copy) {
    TGX_CHECK(RouteRecordSameFeature(&segment, &whole) && RouteRecordIsSegment(&segment), segment.flags);
    ReadAttributes(h, segment);
    int32_t distance = 0, orientation = 0;
    TgxFeatureGetDistOrient(h, segment.ref.key, W1(segment), W2(segment), W3(segment), &distance, &orientation);
    TgxFeatureMarkPosition(h, segment, 10, &out);
    RouteRecord position = segment;
    TgxBinFeatureSetDistHead(h, &position, 5, 0, -1);
    TgxFeatureType(h, position);
  }
}

// Every part of up to kMaxKeysPerSource held keys of every source.
inline void ReadRecords(Geodexer* h, AttributeList* list, Seen* seen) {
  const int32_t sources = fTgxRdrNSources(h);
  for (int32_t s = 0; s < sources; ++s) {
    TgxSource* source = h->sources[s];
    uint32_t key = TgxSrcF6(source, 0, 1);
    for (int k = 0; k < kMaxKeysPerSource && key != kNoKey; ++k) {
      for (uint16_t part = 0; part < kMaxPartsPerRecord; ++part) {
        const RecordRef ref{key, static_cast<uint16_t>(s), part};
        int32_t more = 0;
        const int32_t features = ReadPart(h, ref, &more, list, seen);
        for (int32_t f = 0; f < features && seen->features.size() < kMaxRouteOps; ++f) {
          RouteRecord whole{};
          const int32_t imported = TgxFeatureIDImport(h, s + 1, key, part, static_cast<uint16_t>(f), &whole);
          TGX_CHECK(imported == -13 || (imported == 1 && RouteRecordIsForward(&whole)), imported, whole.lastPoint);
          // Key 0 names nothing for the identifier calls, though an index may hold it.
          if (imported == 1 && key != 0) seen->features.push_back(whole);
        }
        if (features < 0 || !more) break;
      }
      const uint32_t next = key == kNoKey - 1 ? kNoKey : TgxSrcF6(source, key + 1, 1);
      TGX_CHECK(next == kNoKey || next > key, next, key);
      key = next;
    }
  }
  for (const RouteRecord& whole : seen->features) {
    CheckIdentityRoundTrip(h, whole);
    RouteOperations(h, whole);
  }
}

inline void Scan(Geodexer* h) {
  GeodexerScanAllIDs(h);
  RouteRecord rec{};
  for (int i = 0; i < kMaxScanned; ++i) {
    const int32_t r = GeodexerNextID(h, &rec);
    TGX_CHECK(r == 0 || r == 1, r);
    if (r == 0) break;
    TGX_CHECK(rec.flags == kWholeRun && RouteRecordIsForward(&rec), rec.flags, rec.lastPoint);
    if (rec.ref.key != 0) CheckIdentityRoundTrip(h, rec);
  }
}

// Drains the query that is set up: every piece's points and texts read, and
// the identity of every piece that names a feature taken through export and
// import.
inline void Drain(Geodexer* h) {
  GeodexerReset(h);
  static char code[6], name[51], value[251];
  for (int i = 0; i < kMaxPieces; ++i) {
    int32_t textCount = -5;
    RouteRecord piece{};
    BinPoint* points = nullptr;
    const int32_t r = TgxBinReaderNextFeature(h, code, name, value, &textCount, &piece, &points);
    TGX_CHECK(r >= -2 || r == GEODEX_ERR_ABORTED, r);
    TGX_CHECK(r != GEODEX_ERR_ABORTED, r);
    if (r == 0) return;
    if (r < 0) continue;
    int64_t sum = 0;
    for (int32_t k = 0; k < r; ++k) sum += points[k].x ^ points[k].y;
    TGX_CHECK(sum != INT64_MIN);
    CheckString(code, sizeof code);
    CheckString(name, sizeof name);
    CheckString(value, sizeof value);
    TGX_CHECK(textCount >= 0, textCount);
    for (int32_t k = 1; k < textCount; ++k) {
      TGX_CHECK(GeodexerNextAttr(h, code, name, value) == textCount - k, k, textCount);
      CheckString(code, sizeof code);
      CheckString(name, sizeof name);
      CheckString(value, sizeof value);
    }
    TGX_CHECK(GeodexerNextAttr(h, code, name, value) == 0, textCount);
    if (piece.ref.key != 0) CheckIdentityRoundTrip(h, piece);
  }
}

// The whole world, or around the data's centre a square of 256 cells of the
// finest key level that the sources use: the cover of a world window at key
// level 0 alone takes seconds (a cost of the window, not of the file).
inline void WorldQuery(Geodexer* h, const BinPoint& centre) {
  uint32_t levels = 0;
  for (int32_t s = 0; s < fTgxRdrNSources(h); ++s) levels |= static_cast<uint32_t>(fTgxRdrSourceLevelMask(h, s));
  const int finest = levels ? std::countr_zero(levels) : kWorldLevel;
  if (finest >= kWorldLevel - kWorldCellsLog2) {
    TgxBinReaderRectLimit(h, -(1 << 28), -(1 << 27), 1 << 28, 1 << 27);
  } else {
    const int64_t half = int64_t{kLevel0Cell} << (finest + kWorldCellsLog2);
    TgxBinReaderRectLimit(h, static_cast<int32_t>(std::max<int64_t>(centre.x - half, -(1 << 28))),
                          static_cast<int32_t>(std::max<int64_t>(centre.y - half, -(1 << 27))),
                          static_cast<int32_t>(std::min<int64_t>(centre.x + half, 1 << 28)),
                          static_cast<int32_t>(std::min<int64_t>(centre.y + half, 1 << 27)));
  }
  Drain(h);
}

inline void Queries(Geodexer* h, const Seen& seen, uint32_t salt) {
  for (uint32_t c : {0u, 1u, 2u, uint32_t{'R'}}) GeodexerCatFilter(h, c, "1234567");
  GeodexerPriBarLimit(h, 0, 8);
  BinPoint lo{}, hi{};
  TgxBinReaderRect(h, &lo, &hi);
  const BinPoint centre{static_cast<int32_t>((int64_t{lo.x} + hi.x) / 2),
                        static_cast<int32_t>((int64_t{lo.y} + hi.y) / 2)};
  WorldQuery(h, centre);

  BinPoint c = seen.havePoint ? seen.point : centre;
  c.x = std::clamp(c.x, -(1 << 28) + kSmallWindow, (1 << 28) - kSmallWindow);
  c.y = std::clamp(c.y, -(1 << 27) + kSmallWindow, (1 << 27) - kSmallWindow);
  GeodexerCatFilter(h, 'B', (salt & 1) ? "1" : nullptr);
  TgxBinReaderResolutionFilter(h, 1 + static_cast<int32_t>(salt % 64));
  TgxBinReaderRectLimit(h, c.x - kSmallWindow, c.y - kSmallWindow, c.x + kSmallWindow, c.y + kSmallWindow);
  Drain(h);

  RouteRecord near[kNearestCapacity];
  int32_t overflow = -1;
  const int32_t found = TgxBinFeatureNearest(h, c.x, c.y, kNearestRadius, 0, -1, near, kNearestCapacity, &overflow);
  TGX_CHECK(found >= -3 || found == GEODEX_ERR_INCONSISTENT, found);
  TGX_CHECK(found <= kNearestCapacity, found);
  for (int32_t i = 0; i < found; ++i) {
    TGX_CHECK(RouteRecordIsSegment(&near[i]), near[i].flags);
    ReadAttributes(h, near[i]);
  }
}

// The metadata lines and values and the rectangles of every source.
inline void ReadSourceInfo(Geodexer* h) {
  const int32_t sources = fTgxRdrNSources(h);
  for (int32_t s = 0; s < sources; ++s) {
    const int32_t lines = GeodexerResetAnnotations(h, s + 1);
    TGX_CHECK(lines >= GEODEX_ERR_ARGUMENT, lines);
    char line[40];
    for (int32_t i = 0; i < std::min(lines, kMaxAnnotations); ++i) {
      const int32_t left = GeodexerNextAnnotation(h, line, sizeof line);
      TGX_CHECK(left == lines - 1 - i, left, lines - 1 - i);
      CheckString(line, sizeof line);
    }
    const char* encoding = nullptr;
    const char* language = nullptr;
    TGX_CHECK(TgxFeatureMetaData(h, 1, s, &encoding, &language) == 1);
    if (encoding) TGX_CHECK(std::strlen(encoding) < 0x10000);
    if (language) TGX_CHECK(std::strlen(language) < 0x10000);
    int32_t rect[4];
    TGX_CHECK(GeodexerSrcBBox(h, s, rect) == 1);
    TGX_CHECK(GeodexerSrcRouteBBox(h, s, rect) == 1);
    TGX_CHECK(fTgxRdrSourceLevelMask(h, s) >= 0);
  }
}

// All of the above on an opened handle.
inline void Exercise(Geodexer* h, uint32_t salt) {
  static AttributeList list;
  Seen seen;
  ReadSourceInfo(h);
  ReadRecords(h, &list, &seen);
  Scan(h);
  Queries(h, seen, salt);
  int32_t slots = -1, uses = -1;
  TGX_CHECK(TgxRdrLockCount(h, &slots, &uses) == 1 && slots == 0 && uses == 0, slots, uses);
}

}  // namespace tgx_fuzz
