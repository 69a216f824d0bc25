/*
 * Geodex: the Tgx map-data reader.
 *
 * A Geodexer handle reads any number of map sources: Tgx files opened by
 * path, data the caller reads through a callback, and the members of a Tgm
 * map container. Records are found by spatial key through the file's record
 * index and offset table, decoded (zlib-inflated when the file is compressed)
 * into a record cache that lives in the handle's memory arena, and held in
 * one of four slots while a client reads their points, features and texts.
 *
 * Every function checks its handle first: a null handle or one whose magic
 * word is not GEODEX_MAGIC returns at once without effect. No function lets
 * an exception out: running out of heap memory gives -3 and any other
 * failure inside -128 (null from a function returning a pointer).
 *
 * Last-error values (GeodexerError): -1 no free held-record slot, -2 bad
 * argument, -3 out of memory or arena space, -4 a map file cannot be opened,
 * -5 bad file header, -9 container path empty or not openable, -13 a record
 * cannot be resolved, -31 no route-attribute interpretation installed,
 * -127 aborted, -128 index inconsistency.
 */
#ifndef GEODEX_H
#define GEODEX_H

#include <stddef.h>
#include <stdint.h>

#include "fixcalc.h"
#include "geodex_arena.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GEODEX_MAGIC 0xfadedaceu

#define GEODEX_ERR_NO_SLOT (-1)
#define GEODEX_ERR_ARGUMENT (-2)
#define GEODEX_ERR_MEMORY (-3)
#define GEODEX_ERR_OPEN (-4)
#define GEODEX_ERR_HEADER (-5)
#define GEODEX_ERR_CONTAINER (-9)
#define GEODEX_ERR_UNRESOLVED (-13)
#define GEODEX_ERR_NO_INTERP (-31)
#define GEODEX_ERR_ABORTED (-127)
#define GEODEX_ERR_INCONSISTENT (-128)

typedef struct Geodexer Geodexer;
/* One map source: a Tgx file, a container member or a caller's data. */
typedef struct TgxSource TgxSource;
/* The record of one map file opened by path or as a container member. */
typedef struct TgxMapFile TgxMapFile;
/* A decoded record held in one of the handle's four slots. */
typedef struct HeldRecord HeldRecord;

/* A record part of a map source. */
typedef struct RecordRef {
  uint32_t key;    /* the record's spatial key */
  uint16_t source; /* source index, 0-based */
  uint16_t part;
} RecordRef;

/* A run of one feature's entries; firstPoint > lastPoint runs against the
 * feature's direction. The points are positions in the feature's entry list
 * (text switches count). 16 bytes, copied freely; passed by value it is the
 * four words key, source | part << 16, feature | firstPoint << 16,
 * lastPoint | flags << 16. */
typedef struct RouteRecord {
  RecordRef ref;
  uint16_t feature; /* 14 bits used */
  uint16_t firstPoint;
  uint16_t lastPoint;
  uint16_t flags;
} RouteRecord;

#ifdef __cplusplus
static_assert(sizeof(RouteRecord) == 16, "RouteRecord is 16 bytes");
#else
_Static_assert(sizeof(RouteRecord) == 16, "RouteRecord is 16 bytes");
#endif

/* The portable identity of a feature. */
typedef struct FeatureKey {
  uint32_t sourceNumber; /* source index + 1 */
  uint32_t key;
  uint16_t part;
  uint16_t feature;
} FeatureKey;

#define ROUTE_FEATURE_MASK 0x3fffu
/* Flags as the reader writes and reads them. Without the segment bit, bits
 * 0-13 hold a fraction of the run in 1024ths (1024: the whole run) and the
 * mirror bit counts it from the last point. With the segment bit the record
 * names one segment and bits 0-10 a position on it in 1024ths from the first
 * point; the one-way bit says a heading fixed its direction. The segment and
 * mirror bits together are invalid. */
#define ROUTE_FLAG_WHOLE 0x0400u
#define ROUTE_FLAG_FRACTION_MASK 0x3fffu
#define ROUTE_FLAG_POSITION_MASK 0x07ffu
#define ROUTE_FLAG_ONE_WAY 0x2000u
#define ROUTE_FLAG_SEGMENT 0x4000u
#define ROUTE_FLAG_MIRROR 0x8000u
#define ROUTE_FLAG_TOP_BITS 0xc000u
#define ROUTE_FLAG_ONE_SEGMENT 0x4200u
/* As the route engine reads them: bits 0-14 are a share in 1024ths (1024 or
 * more: the whole run), bit 15 marks a partial origin. */
#define ROUTE_SHARE_MASK 0x7fffu
#define ROUTE_SHARE_WHOLE 1024u

/* 1 when the record runs along the feature's digitised direction (a record
 * whose first and last point are equal counts as forward). */
static inline int RouteRecordIsForward(const RouteRecord* r) { return r->firstPoint <= r->lastPoint; }
/* 1 when the record names a segment and a position on it. */
static inline int RouteRecordIsSegment(const RouteRecord* r) { return (r->flags & ROUTE_FLAG_SEGMENT) != 0; }
/* The reader's fraction: bits 0-10 for a segment record, else bits 0-13. */
static inline uint32_t RouteRecordFraction(const RouteRecord* r) {
  return r->flags & (RouteRecordIsSegment(r) ? ROUTE_FLAG_POSITION_MASK : ROUTE_FLAG_FRACTION_MASK);
}
/* 1 unless both top bits are set or the fraction exceeds 1024. */
static inline int RouteRecordFlagsValid(const RouteRecord* r) {
  return (r->flags & ROUTE_FLAG_TOP_BITS) != ROUTE_FLAG_TOP_BITS && RouteRecordFraction(r) <= ROUTE_FLAG_WHOLE;
}
/* The route engine's share of the run in 1024ths, at most 1024. */
static inline uint32_t RouteRecordShare(const RouteRecord* r) {
  uint32_t share = r->flags & ROUTE_SHARE_MASK;
  return share < ROUTE_SHARE_WHOLE ? share : ROUTE_SHARE_WHOLE;
}
/* 1 for the route engine's partial origin (bit 15). */
static inline int RouteRecordIsPartialOrigin(const RouteRecord* r) { return (r->flags & ROUTE_FLAG_MIRROR) != 0; }
/* 1 when both name the same feature: record key, source, part and the 14
 * bits of the feature index equal. */
static inline int RouteRecordSameFeature(const RouteRecord* a, const RouteRecord* b) {
  return a->ref.key == b->ref.key && a->ref.source == b->ref.source && a->ref.part == b->ref.part &&
         ((a->feature ^ b->feature) & ROUTE_FEATURE_MASK) == 0;
}
/* 1 when b continues a: same feature, same direction, and b begins where a
 * ends. */
static inline int RouteRecordMergeable(const RouteRecord* a, const RouteRecord* b) {
  return RouteRecordSameFeature(a, b) && RouteRecordIsForward(a) == RouteRecordIsForward(b) &&
         a->lastPoint == b->firstPoint;
}

#define GEODEX_MAX_ATTRIBUTES 80

/* The room of each text of an attribute triple, its terminator included: every
 * buffer handed to the reader for a code, a name or a value has this size. */
#define GEODEX_CODE_SIZE 6
#define GEODEX_NAME_SIZE 51
#define GEODEX_VALUE_SIZE 251

/* One text triple of a feature as the route engine reads it (320 bytes). */
typedef struct AttributeItem {
  char code[GEODEX_CODE_SIZE];
  char name[GEODEX_NAME_SIZE];
  char value[GEODEX_VALUE_SIZE];
  uint32_t codeLength;
  uint32_t nameLength;
  uint32_t valueLength;
} AttributeItem;

/* A feature or segment with its texts. */
typedef struct AttributeList {
  RouteRecord head;
  AttributeItem items[GEODEX_MAX_ATTRIBUTES];
  int32_t count;
} AttributeList;

/* Travel information of one direction of a feature (20 bytes). */
typedef struct TravelHalf {
  uint32_t flags; /* bit 2 wanted (set by the engine), bit 3 time-dependent,
                     bit 4 second time flag, bit 7 restricted */
  uint8_t kind;   /* 0..3; 3 = the end continues in a connector feature */
  int8_t level;   /* 1..7 in use, negative = closed in this direction */
  uint16_t reserved;
  int32_t costA; /* cost per map unit */
  int32_t costB; /* time cost per map unit (time mode) */
  int32_t value; /* 12-bit value (time mode) */
} TravelHalf;

/* What the feature callback of the route-attribute interpretation
 * (GeodexFeatAttrFn) fills (44 bytes): the half for travel against the
 * point order, then the half along it. */
typedef struct FeatureTravelInfo {
  uint32_t engineWord;
  TravelHalf against;
  TravelHalf along;
} FeatureTravelInfo;

#define PATHWERK_TRAVEL_WANTED 0x04u
#define PATHWERK_TRAVEL_TIMED 0x08u
#define PATHWERK_TRAVEL_TIMED2 0x10u
#define PATHWERK_TRAVEL_RESTRICTED 0x80u

/* Reads up to length bytes at offset into buffer; returns the bytes read. */
typedef int32_t (*GeodexReadFn)(void* context, uint32_t offset, uint32_t length, void* buffer, uint32_t zero);
/* Decides whether a feature counts for the ray walk: < 0 abort, 0 reject,
 * > 0 accept. The three buffers hold all attrCount triples one after the
 * other. */
typedef int32_t (*GeodexQualFn)(int32_t attrCount, const char* codes, const char* names, const char* values,
                                uintptr_t context);
/* A client's edit layer over the map texts (four functions). */
typedef int32_t (*GeodexEditFn)(const RecordRef* ref, uint32_t feature, uint32_t index, void* out);
/* Route-attribute interpretation installed by the query side: the feature
 * callback fills the route engine's travel record, the segment callback its
 * restriction record. */
typedef void (*GeodexFeatAttrFn)(const AttributeList* in, uintptr_t request, void* out, uintptr_t context);
typedef void (*GeodexSegAttrFn)(const AttributeList* in, uintptr_t timing, void* out, uintptr_t context);

/* ---- Handle --------------------------------------------------------------- */

/* A new handle without memory (the first open gives it), or null. The two
 * texts are not used. */
GEODEX_API Geodexer* GeodexerCreate(const char* unused1, const char* unused2);
/* A new handle living in an arena made in the caller's buffer, or null. */
GEODEX_API Geodexer* GeodexerCreateWithBuffer(void* buffer, int32_t bytes, const char* unused1, const char* unused2);
/* Closes every source and frees the handle (a buffer handle's buffer stays
 * the caller's). */
GEODEX_API void GeodexerDestroy(Geodexer* handle);
/* The last error; -2 for a bad handle. */
GEODEX_API int32_t GeodexerError(Geodexer* handle);
/* Block-read size in kilobytes, clamped to 0..65536. */
GEODEX_API void GeodexerSetBlockRead(Geodexer* handle, int32_t kilobytes);
/* Stores 1 when on < 1, else 0. */
GEODEX_API void GeodexerSetOverlapClip(Geodexer* handle, int32_t on);
/* Copies the record-cache access and file-read counters to the non-null
 * pointers. */
GEODEX_API void GeodexerGetCacheCnt(Geodexer* handle, uint32_t* accesses, uint32_t* reads);
GEODEX_API void GeodexerResetCacheCnt(Geodexer* handle);
/* 1, or -2 for a bad handle. */
GEODEX_API int32_t GeodexerRegisterQualFn(Geodexer* handle, GeodexQualFn callback, uintptr_t context);
/* 1; -2 for a bad handle or a null function. */
GEODEX_API int32_t GeodexerRegisterEditFunctions(Geodexer* handle, GeodexEditFn f1, GeodexEditFn f2, GeodexEditFn f3,
                                                 GeodexEditFn f4);
/* The new open-file limit max(n, 1); -2 for a bad handle. */
GEODEX_API int32_t GeodexerResetFileLimit(Geodexer* handle, int32_t n);
/* Sets (value & 0xf00 nonzero) or resets a class's chain indicator. */
GEODEX_API void GeodexerChainInd(Geodexer* handle, uint32_t classChar, int32_t value);
/* The source count; -1 for a bad handle. */
GEODEX_API int32_t fTgxRdrNSources(Geodexer* handle);
/* The minimum cost of the route-attribute interpretation; -1 bad handle. */
GEODEX_API int32_t fTgxRdrMinCost(Geodexer* handle);
/* The route-attribute cycle number; -1 bad handle. */
GEODEX_API int32_t fTgxRdrRouteAttrCycle(Geodexer* handle);
/* The OR of the source's eight key-level masks; -1 for a bad handle or
 * source. */
GEODEX_API int32_t fTgxRdrSourceLevelMask(Geodexer* handle, int32_t source);
/* The 0-based index of the source with that permanent identifier, or -1. */
GEODEX_API int32_t SrcPermID2Num(Geodexer* handle, uint32_t permanentId);
/* The permanent identifier of a source index (0 for an index out of range). */
GEODEX_API uint32_t SrcNum2PermID(Geodexer* handle, int32_t index);
/* The map-file record whose source number is the low 16 bits of source, or
 * null. */
GEODEX_API TgxMapFile* SrcFindSourceByFeatSource(Geodexer* handle, uint32_t source);

/* ---- Opening maps and containers ----------------------------------------- */

/* The source count after adding the file; 0 bad handle, null path or the
 * file cannot be opened; -3 no memory; -5 bad header; the unchanged count
 * for a header shorter than 126 bytes. arenaBytes > 0 are taken from the
 * heap for the arena. */
GEODEX_API int32_t GeodexerOpen(Geodexer* handle, const char* path, int32_t arenaBytes);
/* As GeodexerOpen, reading through the caller's function. */
GEODEX_API int32_t GeodexerOpenIndirect(Geodexer* handle, void* context, GeodexReadFn read, int32_t arenaBytes);
/* Gives the caller's buffer to the arena: 1; -3 when no arena can be made. */
GEODEX_API int32_t GeodexerAddBuffer(Geodexer* handle, void* buffer, int32_t bytes);
/* Keeps the container path for GeodexerAutoOpen: 1; -2 for a null path. */
GEODEX_API int32_t GeodexerAssociateDataset(Geodexer* handle, const char* path);
/* Opens every member of the associated container: the member count; -3, -9. */
GEODEX_API int32_t GeodexerAutoOpen(Geodexer* handle, int32_t arenaBytes);
/* Opens the container's layers of one kind into target: the layer count;
 * 0 bad handles or no open container; -3, -9. */
GEODEX_API int32_t GeodexerAutoOpenCarto(Geodexer* container, Geodexer* target, uint8_t kind, int32_t arenaBytes);
/* The container's layer-entry count with *layers = its map layers; 0
 * without a container. */
GEODEX_API int32_t GeodexerGetNumMapLayers(Geodexer* handle, uint32_t* layers);
/* 1 with the container's resolution word; 0 without a container. */
GEODEX_API int32_t GeodexerGetResolution(Geodexer* handle, uint32_t unused, uint32_t* out);
/* Bytes of the container file (a FILE*) available at *out from offset. */
GEODEX_API int32_t readTgmFile(Geodexer* handle, void* file, int32_t offset, int32_t length, uint8_t** out);

/* ---- Map sources ------------------------------------------------------------ */

/* A new empty source, or null. */
GEODEX_API TgxSource* TgxSrcF1(void);
/* Frees a source and everything it owns. */
GEODEX_API void TgxSrcF2(TgxSource* source);
/* Makes a source holding no file: 1; -2 for null arguments. */
GEODEX_API int32_t TgxSrcF3(TgxSource* source, const BinPoint* lowerLeft, const BinPoint* upperRight, uint8_t flags,
                            uint8_t level, const uint16_t* eightLevelMasks);
/* Sets the source's query level range to (min(a, b), max(a, b)). */
GEODEX_API void TgxSrcF5(TgxSource* source, int32_t a, int32_t b);
/* The held key nearest key (direction < 1: greatest <= key, else least
 * >= key), 0xffffffff when none. */
GEODEX_API uint32_t TgxSrcF6(TgxSource* source, uint32_t key, int32_t direction);
/* The next decoded part of the walk over the source's cached parts (no file
 * reads), or null at its end, after which the walk starts over. */
GEODEX_API const uint8_t* TgxSrcF4(TgxSource* source);
/* Lists cached parts from startKey (0: from the least) as pairs (record key,
 * source | part << 16): the number written, at most max; *more counts the
 * rest and firstNotListed (a pair) gets the first of them. -2 for a null
 * cache or output or max < 1. */
GEODEX_API int32_t listCacheRecords(TgxCacheHeader* cache, uint32_t startKey, uint32_t* pairs, int32_t max,
                                    uint32_t* more, uint32_t* firstNotListed);

/* ---- Held records ------------------------------------------------------------ */

/* 1 held, 0 not found, -1 no free slot, -2 bad handle or source. *more is 1
 * when a further part follows. */
GEODEX_API int32_t TgxRdrGetRecord(Geodexer* handle, const RecordRef* ref, HeldRecord** out, int32_t* more);
/* 1, or -1 when the slot is not held. */
GEODEX_API int32_t TgxRdrReleaseRecord(HeldRecord* record);
/* Point and feature counts of a held record. */
GEODEX_API int32_t fTgxRecNPoints(HeldRecord* record);
GEODEX_API int32_t fTgxRecNFeatures(HeldRecord* record);
/* 1 with the point's map position; -1 for an index out of range. */
GEODEX_API int32_t fTgxRecPoint(HeldRecord* record, int32_t i, BinPoint* out);
/* The point count; writes min(max, count) positions. */
GEODEX_API int32_t fTgxRecPointList(HeldRecord* record, BinPoint* out, uint32_t max);
/* The index of the first point at position, or -1. */
GEODEX_API int32_t fTgxRecFindPoint(HeldRecord* record, const BinPoint* position);
/* 0 after selecting the feature (and filling out when given); -2 for a
 * feature index out of range. */
GEODEX_API int32_t fTgxRecFeatureDesc(HeldRecord* record, uint32_t feature, int32_t withEdits, AttributeList* out);
/* The feature's entry count, text switches included; -2 bad feature. */
GEODEX_API int32_t fTgxRecFeatureNPointsUnf(HeldRecord* record, uint32_t feature);
/* The raw entry at position (0xffffffff: the descriptor's text offset with
 * bit 15 set); -1 for a feature or position out of range. */
GEODEX_API int32_t fTgxRecFeaturePoint(HeldRecord* record, uint32_t feature, uint32_t position);
/* 1 when the entry is a point (below 32768), else 0. */
GEODEX_API int32_t fTgxRecFeaturePointIsPoint(uint32_t entry);
/* 1 with *out = the text area + offset; -1 for a null out or an offset
 * outside the record. */
GEODEX_API int32_t TgxRecAttr(HeldRecord* record, uint32_t offset, uint8_t** out);
/* The number of (feature, position) pairs whose entry is pointIndex; the
 * first max feature indices go to out. */
GEODEX_API int32_t fTgxRecFeaturesContainingPoint(HeldRecord* record, uint32_t pointIndex, int32_t* out, int32_t max);
/* As above, for features whose bit set meets both masks. */
GEODEX_API int32_t fTgxRecFeaturesContainingPointWithFiltering(HeldRecord* record, uint32_t pointIndex, uint32_t maskA,
                                                               uint32_t maskB, int32_t* out, int32_t max);
/* The number of positions of the feature holding pointIndex; the first max
 * go to out; -2 bad feature. */
GEODEX_API int32_t fTgxRecFindPointInFeature(HeldRecord* record, uint32_t feature, uint32_t pointIndex, int32_t* out,
                                             int32_t max);
/* The nearest position before (direction < 0) or after from whose entry is
 * pointIndex, or -1. */
GEODEX_API int32_t fTgxRecFindPointInFeatureNext(HeldRecord* record, uint32_t feature, uint32_t pointIndex,
                                                 int32_t from, int32_t direction);
/* The point index of the next point entry stepping from position, or -1;
 * with out, the segment's head and texts. */
GEODEX_API int32_t fTgxRecFeatureNextPointSegDesc(HeldRecord* record, uint32_t feature, int32_t position, int32_t step,
                                                  int32_t* foundPosition, AttributeList* out);
/* 0 after the feature callback; -2 for a count outside 0..80; -31 without a
 * callback. out is the route engine's travel record. */
GEODEX_API int32_t TgxRouteFeatAttrRaw(Geodexer* handle, AttributeList* in, uintptr_t request, void* out);
/* 0 after the segment callback; -2 as above; -31 without a callback or when
 * a requested count of the restriction record is outside 0..80. */
GEODEX_API int32_t TgxRouteSegAttrRaw(Geodexer* handle, AttributeList* in, uintptr_t timing, void* out);

/* ---- Feature and segment identifiers -------------------------------------- */
/* Records are passed by value. Bad handle: -2 (the scan: 0 or nothing);
 * otherwise the last error is cleared on entry and set to a negative
 * result. */

/* 1 with the whole-feature record (first unbroken to last position, flags
 * 0x0400) of the feature; -2 for sourceNumber < 1 or a null out; -13 when
 * the record or feature cannot be had. */
GEODEX_API int32_t TgxFeatureIDImport(Geodexer* handle, int32_t sourceNumber, uint32_t key, uint16_t part,
                                      uint16_t feature, RouteRecord* out);
/* 1 with the feature key of rec (source index + 1, key, part, feature); -13
 * for key 0; -2 for a null output. */
GEODEX_API int32_t TgxFeatureIDExport(Geodexer* handle, RouteRecord rec, uint32_t* sourceNumber, uint32_t* key,
                                      uint32_t* part, uint32_t* feature);
/* 1 with {key, source - 1, part = lastWord >> 16, feature = low half of
 * featureWord, first = featureWord >> 16, last = low half of lastWord,
 * 0x0400}, without reading the map; -2 for sourceNumber outside 1..65536
 * or null out. */
GEODEX_API int32_t TgxFeatureIDImportDetail(Geodexer* handle, int32_t sourceNumber, uint32_t key, uint32_t featureWord,
                                            uint32_t lastWord, RouteRecord* out);
/* 1 with the detail form (featureWord = feature | first << 16, lastWord =
 * last | part << 16); -13 for key 0; -2 for a null output. */
GEODEX_API int32_t TgxFeatureIDExportDetail(Geodexer* handle, RouteRecord rec, uint32_t* sourceNumber, uint32_t* key,
                                            uint32_t* featureWord, uint32_t* lastWord);
/* 1 with the whole-feature record of rec's feature, its positions exchanged
 * when rec runs backward; -13 key 0 or not resolvable; -2 null out. */
GEODEX_API int32_t TgxFeatureID(Geodexer* handle, RouteRecord rec, RouteRecord* out);
/* The number of segments (flags 0x4200) of rec's whole feature in rec's
 * direction, *table pointing at them in the handle until the next such
 * call; -2 for a null table or a record that cannot be had. */
GEODEX_API int32_t TgxSegmentIDs(Geodexer* handle, RouteRecord rec, RouteRecord** table);
/* As TgxSegmentIDs for the segments from rec's first to its last position
 * (rec itself with flags 0x4200 when they are equal); -13 key 0; -2 null
 * table; 0 when the record cannot be had. */
GEODEX_API int32_t TgxFeatureSegmentIDs(Geodexer* handle, RouteRecord rec, RouteRecord** table);
/* The 0, 1 or 2 records (out holds 2) from which a route leaves or reaches
 * the segment position; -13 when position is no segment position, its
 * fraction exceeds 1024, the feature's route attributes cannot be read or it
 * is closed both ways; -2 for a null out. */
GEODEX_API int32_t TgxSegmentOriginIDs(Geodexer* handle, int32_t mirror, int32_t preferredDirection,
                                       RouteRecord position, RouteRecord* out);
/* Starts a scan over every feature of every source. */
GEODEX_API void GeodexerScanAllIDs(Geodexer* handle);
/* Starts a scan over the held keys lo..hi of every source; does nothing
 * when hi is 0xffffffff. */
GEODEX_API void GeodexerScanAllInRange(Geodexer* handle, uint32_t lo, uint32_t hi);
/* 1 with the next feature's whole-feature record; 0 at the end (or for a
 * bad handle or null out); -127 when the abort byte is set. */
GEODEX_API int32_t GeodexerNextID(Geodexer* handle, RouteRecord* out);
/* 1 with the source's rectangle x0, y0, x1, y1; -2 for a source index out
 * of range or a null rect. */
GEODEX_API int32_t GeodexerSrcBBox(Geodexer* handle, int32_t source, int32_t rect[4]);
/* As GeodexerSrcBBox with the rectangle of the routable data (the map's
 * rectangle for a version-0 header). */
GEODEX_API int32_t GeodexerSrcRouteBBox(Geodexer* handle, int32_t source, int32_t rect[4]);

/* ---- Feature operations on route records ----------------------------------- */

/* 1 with rec run the other way: positions exchanged; a segment position p
 * becomes 1024 - p (segment and one-way bits kept), otherwise the mirror bit
 * flips; -13 key 0; -2 null out. */
GEODEX_API int32_t TgxFeatureReverse(Geodexer* handle, RouteRecord rec, RouteRecord* out);
/* 1 when every field is equal, else 0; -13 when a key is 0. */
GEODEX_API int32_t TgxFeatureSame(Geodexer* handle, RouteRecord a, RouteRecord b);
/* 1 with {a's feature, a's first, b's last, 0x0400} when b continues a on
 * the same feature in the same direction; 0 when they do not join; -13 for
 * a zero key or invalid flags; -2 null out. */
GEODEX_API int32_t TgxFeatureConcatenate(Geodexer* handle, RouteRecord a, RouteRecord b, RouteRecord* out);
/* Where b lies against a on one feature, 1..30 (8: equal; +15 when they
 * run in different directions); 0 for different features; -13 key 0; -2
 * invalid flags. */
GEODEX_API int32_t TgxFeatureRelationship(Geodexer* handle, RouteRecord a, RouteRecord b);
/* The run's length in map units, scaled by its fraction when that is not
 * 1024; -13 when the record names nothing. */
GEODEX_API int32_t TgxFeatureLength(Geodexer* handle, RouteRecord rec);
/* 1 with the point at the record's fraction along its run (a mirrored
 * fraction counted from the last point); -13 when the record names nothing;
 * -2 null out. */
GEODEX_API int32_t TgxFeaturePosition(Geodexer* handle, RouteRecord rec, BinPoint* out);
/* 1 with the segment position at distance along rec; 0 when rec is
 * shorter; -2 for a negative distance or null out; -13 when rec is neither
 * a segment position nor a whole run or cannot be walked. */
GEODEX_API int32_t TgxFeatureMarkPosition(Geodexer* handle, RouteRecord rec, int32_t distance, RouteRecord* out);
/* The kind of record: 0 mirrored fraction, 1 fraction, 2 segment position
 * and 3 whole run of one segment, 4 whole run of several; -13 for none. */
GEODEX_API int32_t TgxFeatureType(Geodexer* handle, RouteRecord rec);
/* 1 with the record (flags 0x4200) of the segment of reader b that has the
 * end points and the texts of rec's first segment in reader a (attrKind
 * '1': the feature's texts, '2': the segment's); 0 when there is none; -2
 * bad handles, kind or null out; -13 rec unreadable in a; -3 no memory. */
GEODEX_API int32_t TgxRdrFeatureMatch(Geodexer* a, Geodexer* b, RouteRecord rec, int32_t attrKind, RouteRecord* out);

/* ---- Cache preload and read-cost model ------------------------------------ */
/* Key ranges are Quadix's (quadix.h): lo and hi, both included. A list may
 * come in any order and overlap; it is taken sorted and merged. */
struct KeyRange;

/* Sets the seven words of the read-cost model: cost per gap byte between
 * two reads, per read, per byte read, per block beyond the free allowance,
 * the block size, the free allowance in bytes and the longest read in bytes
 * (above 65536 stored as 65536). GeodexerLoadCache refuses a negative word
 * or a block size below 1. */
GEODEX_API void GeodexerSetReadCostModel(Geodexer* handle, int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t p4,
                                         int32_t p5, int32_t p6);
/* Loads every record of the ranges, in every source, into the record cache
 * in reads planned by the model: 1 (also when all were cached already);
 * -2 for a bad handle, a null list, n < 1 or a range with lo above hi; -3
 * out of memory or arena space; -4 a read failed; -128 a damaged index or
 * record, or a model the planner refuses. Records loaded before an error
 * stay cached. */
GEODEX_API int32_t GeodexerLoadCache(Geodexer* handle, const struct KeyRange* ranges, int32_t n);
/* The bytes the records of the ranges take in every source: their stored
 * lengths plus 32 per record, at most 0x7fffffff; *records (when not null)
 * gets their number. -2 as for GeodexerLoadCache; -3 no memory; -128 when a
 * held key's record cannot be located. */
GEODEX_API int32_t GeodexerKeyRangeSize(Geodexer* handle, const struct KeyRange* ranges, int32_t n, uint32_t* records);
/* The arena's free and evictable bytes (TgxTagT13), 0 before the first
 * open gave memory; -2 for a bad handle. */
GEODEX_API int32_t GeodexerAvailableSpace(Geodexer* handle);

/* ---- Nearest feature and positions on a segment ---------------------------- */

/* The roads (classes of the 'R' text) nearest (x, y) within radius at
 * priorities lo..hi: the number of records written, nearest first (0 when
 * none lies within the radius), the excess over capacity in *overflow. A
 * tolerance >= 0 keeps only segments whose direction lies within it of
 * heading. -2 for a null out, capacity or radius < 1, lo or hi outside
 * 1..8; -3 no memory; -128 a buffer still overflows after one enlargement.
 * The caller's filters are kept; the query polygon and walk are not. */
GEODEX_API int32_t TgxBinFeaturePriNearest(Geodexer* handle, int32_t x, int32_t y, int32_t radius, int32_t heading,
                                           int32_t tolerance, int32_t lo, int32_t hi, RouteRecord* out,
                                           int32_t capacity, int32_t* overflow);
/* TgxBinFeaturePriNearest at priorities 1..8. */
GEODEX_API int32_t TgxBinFeatureNearest(Geodexer* handle, int32_t x, int32_t y, int32_t radius, int32_t heading,
                                        int32_t tolerance, RouteRecord* out, int32_t capacity, int32_t* overflow);
/* The number of points of the run named by the record's four words, *out
 * pointing at them in the handle until the next reader call; a two-point
 * run without the segment bit is cut to its fraction. -2 null out; -13 key
 * 0 or a record that cannot be had; -1 when the run cannot be walked. */
GEODEX_API int32_t TgxBinFeaturePoints(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3,
                                       BinPoint** out);
/* Writes into rec's flags the position at distance from its first point
 * (with a heading: and the direction of travel): 1; 0 when the heading does
 * not fit the segment or its one-way rule; -2 for a negative distance, a
 * tolerance above 2^27 or a heading outside 0..2^28; -13 key 0, no segment
 * bit, or the points cannot be had. */
GEODEX_API int32_t TgxBinFeatureSetDistHead(Geodexer* handle, RouteRecord* rec, int32_t distance, int32_t heading,
                                            int32_t tolerance);
/* 1 with the position's distance from the first point and its orientation
 * (0 not heading-matched, 1 first to last, -1 last to first); -13 key 0, no
 * segment bit or the points cannot be had; -2 when no distance can be
 * computed. */
GEODEX_API int32_t TgxFeatureGetDistOrient(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3,
                                           int32_t* distance, int32_t* orientation);

/* ---- Queries: filters, feature pieces, attributes ------------------------ */
/* A query: set the filters, call GeodexerReset, then take pieces with
 * TgxBinReaderNextFeature until it returns 0. Filters stay set across
 * resets. Points, texts and records returned stay valid until the next call
 * into the reader on the handle. A RouteRecord passed as four words is: key,
 * source | part << 16, feature | firstPoint << 16, lastPoint | flags << 16. */

/* The bounding rectangle of all open data; null output: last error -2. */
GEODEX_API void TgxBinReaderRect(Geodexer* handle, BinPoint* lowerLeft, BinPoint* upperRight);
/* The priority range the open data holds; null output: last error -2. */
GEODEX_API void GeodexerPriBar(Geodexer* handle, int32_t* lo, int32_t* hi);
/* Sets the query's priority range (either order, cut to the data's): the
 * source count; -2 for a negative bound. */
GEODEX_API int32_t GeodexerPriBarLimit(Geodexer* handle, int32_t a, int32_t b);
/* Sets the text of a class (0, 1, 2 or '0'-'2', 'B', 'R', 'S'; at most 9
 * characters, null clears): its digits '1'-'7' select subcategories. An
 * unknown selector sets last error -2. */
GEODEX_API void GeodexerCatFilter(Geodexer* handle, uint32_t selector, const char* text);
/* Sets a convex query ring (either orientation): the source count; -2 for a
 * null ring, count < 1 or a ring that is not convex (no source then takes
 * part); -3 no memory. */
GEODEX_API int32_t TgxBinReaderPolygonLimit(Geodexer* handle, int32_t count, const BinPoint* ring);
/* The polygon limit of the rectangle (x0, y0)-(x1, y1). */
GEODEX_API int32_t TgxBinReaderRectLimit(Geodexer* handle, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
/* Thins points to cells of the smallest power of two above value: 0; -2 for
 * value < 1. */
GEODEX_API int32_t TgxBinReaderResolutionFilter(Geodexer* handle, int32_t value);
/* Rewinds the walk over classes 2, 1, 0 and the sources. */
GEODEX_API void GeodexerReset(Geodexer* handle);
/* The walk stops with -127 while *flag is nonzero (null: no check): 1; -2
 * for a bad handle. */
GEODEX_API int32_t GeodexerSetAbort(Geodexer* handle, uint8_t* flag);
/* Removes the route-attribute interpretation: 0; -1 for a bad handle. */
GEODEX_API int32_t PathwerkAttrClear(Geodexer* handle);
/* Installs the route-attribute interpretation (the two callbacks and their
 * context, and its minimum cost value): 1; -2 for value < 1. Each change
 * advances fTgxRdrRouteAttrCycle. */
GEODEX_API int32_t PathwerkAttrInterp(Geodexer* handle, GeodexFeatAttrFn feature, GeodexSegAttrFn segment,
                                      uintptr_t context, int32_t value);
/* Clips a ring to the rectangle into the handle's point buffer: the vertex
 * count (0 when nothing of the ring lies inside); -2 for a null ring or
 * count < 1. A ring enclosing the rectangle gives the rectangle. */
GEODEX_API int32_t ClipPolygonToRect(Geodexer* handle, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                     const BinPoint* ring, int32_t count);

/* The next piece: its point count (*points in the handle's buffer), with the
 * first accepted triple in code (6 bytes), name (51) and value (251), the
 * number of accepted triples and the piece's record (flags 0x0400; 0x4200 a
 * boundary segment; zeroed for area border pieces). 0 when the query is
 * finished; -1 after the area pieces of a source; -2 bad arguments or a
 * source that failed (the walk goes on); -3 out of memory (the walk ends;
 * GeodexerReset starts it again); -127 aborted. name, value, textCount and
 * piece may be null. */
GEODEX_API int32_t TgxBinReaderNextFeature(Geodexer* handle, char* code, char* name, char* value, int32_t* textCount,
                                           RouteRecord* piece, BinPoint** points);
/* Copies the next accepted triple of the last piece: the number left
 * counting it, 0 when none is left; -2 for a null code. */
GEODEX_API int32_t GeodexerNextAttr(Geodexer* handle, char* code, char* name, char* value);
/* TgxBinReaderNextFeature with every triple, each string behind the previous
 * one's NUL in its buffer. */
GEODEX_API int32_t TgxBinReaderNext(Geodexer* handle, char* codes, char* names, char* values, int32_t* textCount,
                                    uintptr_t unused, BinPoint** points);
/* The metadata line count of source number source (1-based); -2 outside. */
GEODEX_API int32_t GeodexerResetAnnotations(Geodexer* handle, int32_t source);
/* Copies the next metadata line (at most size - 1 characters): the number
 * of lines after it; 0 at the last line and when none is left. */
GEODEX_API int32_t GeodexerNextAnnotation(Geodexer* handle, char* out, uint32_t size);
/* Feature descriptors decoded in source number source (1-based); -2
 * outside. */
GEODEX_API int32_t GeodexerAccessCount(Geodexer* handle, int32_t source);
GEODEX_API void GeodexerResetAccessCount(Geodexer* handle, int32_t source);
/* 1, with the held-record slots in use and the sum of their use counts. */
GEODEX_API int32_t TgxRdrLockCount(Geodexer* handle, int32_t* slotsInUse, int32_t* uses);
/* 1 with the ENCODING and Default Language values (null when absent) of the
 * source index given (useGiven nonzero) or of the last piece's source; -2
 * for an index outside the sources. */
GEODEX_API int32_t TgxFeatureMetaData(Geodexer* handle, int32_t useGiven, int32_t source, const char** encoding,
                                      const char** language);

/* The index-th triple over the feature's texts and then its run's (flag
 * 0x4000): count - index, 0 past the end (nothing copied); -2 null buffer or
 * index < 0; -13 key 0 or the record cannot be had. Read backwards (first
 * point > last point), '+' and '-' from the code's fourth character on are
 * swapped. */
GEODEX_API int32_t TgxFeatureOneAttr(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3,
                                     int32_t index, char* code, char* name, char* value);
/* The same over the stored triples, without the client's edits. */
GEODEX_API int32_t TgxFeatureOneOriginalAttr(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3,
                                             int32_t index, char* code, char* name, char* value);
/* All triples, each string behind the previous one's NUL: the count; on
 * error the buffers are emptied and the error returned. */
GEODEX_API int32_t TgxFeatureAttrs(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, char* codes,
                                   char* names, char* values);
/* Stored triples: 1 + the leading text switches of the feature, or for a run
 * (flag 0x4000) the switches right after its lower entry; -13. */
GEODEX_API int32_t FeatureAttrOriginalCount(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
/* 1 when a stored triple's priority digit reaches code[0]'s, else 0; -13. */
GEODEX_API int32_t FeatureAttrOriginalPriorityMatch(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2,
                                                    uint32_t w3, const char* code);

/* Degree forms (x longitude, y latitude; 2^27 map units = 180 degrees). */
GEODEX_API void GeodexerRect(Geodexer* handle, double* lowerLeft, double* upperRight);
GEODEX_API void GeodexerRectLimit(Geodexer* handle, double x0, double y0, double x1, double y1);
/* ring holds count (x, y) pairs: 1 (the limit's outcome in GeodexerError);
 * -2 null ring or count < 1; -3 no memory. */
GEODEX_API int32_t GeodexerPolygonLimit(Geodexer* handle, int32_t count, const double* ring);
GEODEX_API int32_t GeodexerResolutionFilter(Geodexer* handle, double resolution);
/* As the map-unit forms, with the points as (x, y) pairs of doubles in a
 * second buffer of the handle. */
GEODEX_API int32_t GeodexerNextFeature(Geodexer* handle, char* code, char* name, char* value, int32_t* textCount,
                                       RouteRecord* piece, double** points);
GEODEX_API int32_t GeodexerNext(Geodexer* handle, char* codes, char* names, char* values, int32_t* textCount,
                                uintptr_t unused, double** points);
/* TgxBinFeaturePoints in degrees: the point count; -2 for a null output. */
GEODEX_API int32_t TgxFeaturePoints(Geodexer* handle, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, double** out);
/* TgxBinFeaturePriNearest in degrees (radius > 0; a tolerance of -1.0: no
 * heading test); -2 for a radius <= 0, lo or hi outside 1..8, a null out or
 * capacity < 1. */
GEODEX_API int32_t TgxFeaturePriNearest(Geodexer* handle, double x, double y, double radius, double heading,
                                        double tolerance, int32_t lo, int32_t hi, RouteRecord* out, int32_t capacity,
                                        int32_t* overflow);
/* TgxFeaturePriNearest with priorities 1..8. */
GEODEX_API int32_t TgxFeatureNearest(Geodexer* handle, double x, double y, double radius, double heading,
                                     double tolerance, RouteRecord* out, int32_t capacity, int32_t* overflow);

/* ---- Annex blocks and map data extraction --------------------------------- */

/* An annex: a client's blocks attached to cached record parts, living in the
 * reader's arena as long as the part they belong to. */
typedef struct TgxAnnex TgxAnnex;
/* Told when a block leaves its part: newBlock is always NULL (the arena never
 * moves blocks). A block whose part left the cache stays allocated and
 * detached; the client frees it with TgxAnnexFree, in the call or later. A
 * block that the arena itself evicts (unlocked, least recently used) is
 * readable during the call and freed by the reader afterwards. */
typedef void (*TgxAnnexFn)(void* block, void* newBlock, uintptr_t context);

/* Block marks (the word in front of a block's area). */
#define TGX_ANNEX_DETACHED 0xacefacedu
#define TGX_ANNEX_ATTACHED 0xbeefcafeu

/* A new annex object in the handle's arena, or NULL: bad handle or null
 * callback (last error -2), no arena room (-3). */
GEODEX_API TgxAnnex* TgxAx1(Geodexer* handle, TgxAnnexFn callback, uintptr_t context);
/* 1 after freeing the annex and every block it still has (without telling
 * the client); 0 when annex is not an annex object. */
GEODEX_API int32_t TgxAx2(TgxAnnex* annex);
/* A new detached block of bytes for the client, or NULL: -2 (last error)
 * for bytes < 1, -3 when the arena has no room or bytes is too large. */
GEODEX_API void* TgxAx5(TgxAnnex* annex, int32_t bytes);
/* 1 after attaching a detached block to the decoded part ref names (read
 * into the cache when it is not there); -2 for a wrong annex, block, mark,
 * null ref or a source index out of range; -13 when the part cannot be read. */
GEODEX_API int32_t TgxAx3(TgxAnnex* annex, const RecordRef* ref, void* block);
/* 1 after detaching an attached block from its part, 0 when it was not in a
 * cached part's list (a detached block); the block is detached afterwards.
 * -2 for a wrong annex or block or a freed block. */
GEODEX_API int32_t TgxAx4(TgxAnnex* annex, void* block);
/* 1 after freeing a detached block; -2 for an attached block or a wrong
 * one; the arena's code (-203) when the block is locked. */
GEODEX_API int32_t TgxAnnexFree(TgxAnnex* annex, void* block);
/* Lock, unlock (the new lock count) and touch (1; where 1 newest, -1
 * oldest) a live block's arena block; -2 for a wrong annex or block, else
 * the arena's codes. */
GEODEX_API int32_t TgxAx6(TgxAnnex* annex, void* block);
GEODEX_API int32_t TgxAx7(TgxAnnex* annex, void* block);
GEODEX_API int32_t TgxAx8(TgxAnnex* annex, void* block, int32_t where);

/* Copies the decoded records covering an area out of the open maps, leaving
 * out the excluded sources and the key ranges the caller holds (the request
 * and answer layout: docs/geodex-extraction.md). Returns the bytes written,
 * head included, with *progress 0 when everything wanted was written and 1
 * when the buffer filled first. -2 for a null request or buffer, a length
 * below 16, a request whose sections do not lie inside it, an area without
 * points or a buffer too small for the source descriptors; -3 no memory;
 * -128 a key-range cover that cannot be completed. */
GEODEX_API int32_t GeodexerGetData(Geodexer* handle, const uint8_t* request, int32_t requestLength, uint8_t* buffer,
                                   int32_t bufferLength, uint32_t* progress);

#ifdef __cplusplus
}
#endif

#endif /* GEODEX_H */
