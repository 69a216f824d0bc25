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
 * word is not GEODEX_MAGIC returns at once without effect.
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

#ifndef GEODEX_API
#if defined(GEODEX_BUILD)
#define GEODEX_API __attribute__((visibility("default")))
#else
#define GEODEX_API
#endif
#endif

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
 * feature's direction. */
typedef struct RouteRecord {
  RecordRef ref;
  uint16_t feature; /* 14 bits used */
  uint16_t firstPoint;
  uint16_t lastPoint;
  uint16_t flags;
} RouteRecord;

#define GEODEX_MAX_ATTRIBUTES 80

/* One text triple of a feature as the route engine reads it (320 bytes). */
typedef struct AttributeItem {
  char code[6];
  char name[51];
  char value[251];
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

/* Reads up to length bytes at offset into buffer; returns the bytes read. */
typedef int32_t (*GeodexReadFn)(void* context, uint32_t offset, uint32_t length, void* buffer,
                                uint32_t zero);
/* Decides whether a feature counts for the ray walk: < 0 abort, 0 reject,
 * > 0 accept. The three buffers hold all attrCount triples one after the
 * other. */
typedef int32_t (*GeodexQualFn)(int32_t attrCount, const char* codes, const char* names,
                                const char* values, uintptr_t context);
/* A client's edit layer over the map texts (four functions). */
typedef int32_t (*GeodexEditFn)(const RecordRef* ref, uint32_t feature, uint32_t index, void* out);
/* Route-attribute interpretation installed by the query side: the feature
 * callback fills the route engine's travel record, the segment callback its
 * restriction record. */
typedef void (*GeodexFeatAttrFn)(const AttributeList* in, uintptr_t request, void* out,
                                 uintptr_t context);
typedef void (*GeodexSegAttrFn)(const AttributeList* in, uintptr_t timing, void* out,
                                uintptr_t context);

/* ---- Handle --------------------------------------------------------------- */

/* A new handle without memory (the first open gives it), or null. The two
 * texts are not used. */
GEODEX_API Geodexer* GeodexerCreate(const char* unused1, const char* unused2);
/* A new handle living in an arena made in the caller's buffer, or null. */
GEODEX_API Geodexer* GeodexerCreateWithBuffer(void* buffer, int32_t bytes, const char* unused1,
                                              const char* unused2);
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
GEODEX_API int32_t GeodexerRegisterEditFunctions(Geodexer* handle, GeodexEditFn f1, GeodexEditFn f2,
                                                 GeodexEditFn f3, GeodexEditFn f4);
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
GEODEX_API int32_t GeodexerOpenIndirect(Geodexer* handle, void* context, GeodexReadFn read,
                                        int32_t arenaBytes);
/* Gives the caller's buffer to the arena: 1; -3 when no arena can be made. */
GEODEX_API int32_t GeodexerAddBuffer(Geodexer* handle, void* buffer, int32_t bytes);
/* Keeps the container path for GeodexerAutoOpen: 1; -2 for a null path. */
GEODEX_API int32_t GeodexerAssociateDataset(Geodexer* handle, const char* path);
/* Opens every member of the associated container: the member count; -3, -9. */
GEODEX_API int32_t GeodexerAutoOpen(Geodexer* handle, int32_t arenaBytes);
/* Opens the container's layers of one kind into target: the layer count;
 * 0 bad handles or no open container; -3, -9. */
GEODEX_API int32_t GeodexerAutoOpenCarto(Geodexer* container, Geodexer* target, uint8_t kind,
                                         int32_t arenaBytes);
/* The container's layer-entry count with *layers = its map layers; 0
 * without a container. */
GEODEX_API int32_t GeodexerGetNumMapLayers(Geodexer* handle, uint32_t* layers);
/* 1 with the container's resolution word; 0 without a container. */
GEODEX_API int32_t GeodexerGetResolution(Geodexer* handle, uint32_t unused, uint32_t* out);
/* Bytes of the container file (a FILE*) available at *out from offset. */
GEODEX_API int32_t readTgmFile(Geodexer* handle, void* file, int32_t offset, int32_t length,
                               uint8_t** out);

/* ---- Map sources ------------------------------------------------------------ */

/* A new empty source, or null. */
GEODEX_API TgxSource* TgxSrcF1(void);
/* Frees a source and everything it owns. */
GEODEX_API void TgxSrcF2(TgxSource* source);
/* Makes a source holding no file: 1; -2 for null arguments. */
GEODEX_API int32_t TgxSrcF3(TgxSource* source, const BinPoint* lowerLeft, const BinPoint* upperRight,
                            uint8_t flags, uint8_t level, const uint16_t* eightLevelMasks);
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
GEODEX_API int32_t TgxRdrGetRecord(Geodexer* handle, const RecordRef* ref, HeldRecord** out,
                                   int32_t* more);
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
GEODEX_API int32_t fTgxRecFeatureDesc(HeldRecord* record, uint32_t feature, int32_t withEdits,
                                      AttributeList* out);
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
GEODEX_API int32_t fTgxRecFeaturesContainingPoint(HeldRecord* record, uint32_t pointIndex, int32_t* out,
                                                  int32_t max);
/* As above, for features whose bit set meets both masks. */
GEODEX_API int32_t fTgxRecFeaturesContainingPointWithFiltering(HeldRecord* record, uint32_t pointIndex,
                                                               uint32_t maskA, uint32_t maskB,
                                                               int32_t* out, int32_t max);
/* The number of positions of the feature holding pointIndex; the first max
 * go to out; -2 bad feature. */
GEODEX_API int32_t fTgxRecFindPointInFeature(HeldRecord* record, uint32_t feature, uint32_t pointIndex,
                                             int32_t* out, int32_t max);
/* The nearest position before (direction < 0) or after from whose entry is
 * pointIndex, or -1. */
GEODEX_API int32_t fTgxRecFindPointInFeatureNext(HeldRecord* record, uint32_t feature, uint32_t pointIndex,
                                                 int32_t from, int32_t direction);
/* The point index of the next point entry stepping from position, or -1;
 * with out, the segment's head and texts. */
GEODEX_API int32_t fTgxRecFeatureNextPointSegDesc(HeldRecord* record, uint32_t feature, int32_t position,
                                                  int32_t step, int32_t* foundPosition,
                                                  AttributeList* out);
/* 0 after the feature callback; -2 for a count outside 0..80; -31 without a
 * callback. out is the route engine's travel record. */
GEODEX_API int32_t TgxRouteFeatAttrRaw(Geodexer* handle, AttributeList* in, uintptr_t request, void* out);
/* 0 after the segment callback; -2 as above; -31 without a callback or when
 * a requested count of the restriction record is outside 0..80. */
GEODEX_API int32_t TgxRouteSegAttrRaw(Geodexer* handle, AttributeList* in, uintptr_t timing, void* out);

#ifdef __cplusplus
}
#endif

#endif /* GEODEX_H */
