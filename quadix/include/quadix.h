/*
 * Quadix: spatial keys of the 16-level world quadtree.
 *
 * Every cell of level 0 (finest, 4096 map units square) to 14 (90 degrees
 * square) is named by a 32-bit QuadKey; the cells of a level are numbered
 * along a Hilbert curve; level 15 is the whole world (key 0xfffe0000).
 * A key stands for its cell enlarged by a quarter side to the east and north.
 * Key-range lists are kept sorted and merged; covers turn shapes into ranges.
 *
 * Results: -1 out-of-range input, -2 bad argument, -3 too small an output or
 * no memory, -5 a byte form that does not begin with 0, -128 inconsistency.
 */
#ifndef QUADIX_H
#define QUADIX_H

#include <stdint.h>

#include "fixcalc.h"

#if defined(QUADIX_BUILD)
#define QUADIX_API __attribute__((visibility("default")))
#else
#define QUADIX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t QuadKey;

/* Two keys, both inclusive, lo <= hi. */
typedef struct KeyRange {
  QuadKey lo;
  QuadKey hi;
} KeyRange;

/* Key levels run from 0 (finest) to QUADIX_WORLD_LEVEL (the one world key). */
#define QUADIX_WORLD_LEVEL 15
#define QUADIX_LEVEL_COUNT 16
#define QUADIX_WORLD_KEY 0xfffe0000u
/* What the key-valued functions return for bad input ((QuadKey)-1, never a
 * valid key). */
#define QUADIX_NO_KEY 0xffffffffu

/* ---- Keys and levels ----------------------------------------------------- */

/* Hilbert code of grid coordinates (X, Y) for 16 - level digits, the lower
 * digits cleared. */
QUADIX_API uint32_t QuadixCurveEncode(uint32_t gridX, uint32_t gridY, int32_t level);
/* Grid coordinates of the lower-left corner of a code's cell. */
QUADIX_API void QuadixCurveDecode(uint32_t code, uint32_t* gridX, uint32_t* gridY);

/* The key's level 0..15; -2 when a must-be-zero bit is set. */
QUADIX_API int32_t QuadixF1(QuadKey key);
/* Key of the level's cell that holds the point (level 15: the world key; a
 * latitude on or beyond the north or south edge counts as in the edge row);
 * QUADIX_NO_KEY for a null point or a level outside 0..15. */
QUADIX_API QuadKey QuadixF4(const BinPoint* point, int32_t level);
/* The key's enlarged rectangle into out: 1; -2 for an invalid key or null out. */
QUADIX_API int32_t QuadixF3(QuadKey key, BinRect* out);
/* Children as a range: 4 (8 for the world, 0 for level 0 with the key twice);
 * -2 for an invalid key or null outputs. */
QUADIX_API int32_t QuadixF2(QuadKey key, QuadKey* first, QuadKey* last);
/* Ancestor (twice) or first and last descendant at targetLevel: 1; -1 for bad
 * arguments. */
QUADIX_API int32_t QuadixF6(QuadKey key, int32_t targetLevel, KeyRange* out);
/* Last level-0 descendant of a minus first level-0 descendant of b, 0 when not
 * positive; -1 for an invalid key. */
QUADIX_API int32_t QuadixF5(QuadKey a, QuadKey b);
/* Smallest key of at least minLevel whose enlarged rectangle holds rect;
 * QUADIX_NO_KEY for a bad level or a rectangle outside the world. */
QUADIX_API QuadKey QuadixF16(const BinRect* rect, int32_t minLevel);
/* Keys of level whose cells overlap key's rectangle, row by row up to
 * capacity; returns the total count; -2 for bad arguments. */
QUADIX_API int32_t QuadixOverlap(QuadKey key, int32_t level, QuadKey* out, int32_t capacity);
/* 1 when QuadixF20 gives both points the same keys at level, else 0. */
QUADIX_API int32_t QuadixSameKeys(const BinPoint* a, const BinPoint* b, int32_t level);
/* Bit L set for every level at which QuadixSameKeys answers 1. */
QUADIX_API uint32_t QuadixSameKeyLevels(const BinPoint* a, const BinPoint* b);

/* ---- Key-range lists ----------------------------------------------------- */

/* 1 sorted and valid, 0 valid but unsorted, -1 an invalid range, -2 bad args. */
QUADIX_API int32_t QuadixF10(const KeyRange* list, int32_t count);
/* Sorts by lo, then hi: 1; -2 for an invalid list. */
QUADIX_API int32_t QuadixF11(KeyRange* list, int32_t count);
/* Sorts and merges in place: the new count; -2 for an invalid list. */
QUADIX_API int32_t QuadixF12(KeyRange* list, int32_t count);
/* Difference, union and intersection of sorted lists into out (capacity
 * ranges written at most): the number of result ranges; -2 bad arguments. */
QUADIX_API int32_t QuadixF13(KeyRange* out, int32_t capacity, const KeyRange* a, int32_t countA, const KeyRange* b,
                             int32_t countB);
QUADIX_API int32_t QuadixF14(KeyRange* out, int32_t capacity, const KeyRange* a, int32_t countA, const KeyRange* b,
                             int32_t countB);
QUADIX_API int32_t QuadixF15(KeyRange* out, int32_t capacity, const KeyRange* a, int32_t countA, const KeyRange* b,
                             int32_t countB);
/* Byte form (0, big-endian count, big-endian lo/hi pairs) of the merged list:
 * bytes written, or the length needed (first byte 0xff) when the buffer is
 * short; -2 bad arguments; -3 no memory. */
QUADIX_API int32_t QuadixF8(const KeyRange* list, int32_t count, uint8_t* buffer, int32_t length);
/* Reads the byte form: the count; -5 when byte 0 is not 0; -2 bad arguments
 * or a count that length bytes cannot hold. */
QUADIX_API int32_t QuadixF9(KeyRange* out, int32_t capacity, const uint8_t* buffer, int32_t length);

/* Reduction of a sorted stream of ranges to at most n ranges by filling the
 * narrowest gaps. Caller-owned; set up by QuadixF17. */
typedef struct QuadixGapSet {
  FcCompare compare;
  uintptr_t context;
  KeyRange* heap; /* the gaps kept, a min-heap by width */
  int32_t heapCapacity;
  int32_t heapCount;
  int32_t elementSize; /* 8 */
  KeyRange* output;
  uint32_t lastHi;  /* the last upper key added; 0xffffffff at start */
  int32_t capacity; /* n */
  int32_t added;    /* ranges added so far */
} QuadixGapSet;

/* Starts a reduction into output[0..n): 1; -2 for n < 1 or null arguments. */
QUADIX_API int32_t QuadixF17(QuadixGapSet* set, KeyRange* output, int32_t n);
/* Adds ranges that continue the sorted order: 1, 0 for count 0, -2 otherwise. */
QUADIX_API int32_t QuadixF18(QuadixGapSet* set, const KeyRange* ranges, int32_t count);
/* Finishes: the number of ranges written into the output array. */
QUADIX_API int32_t QuadixF19(QuadixGapSet* set);

/* ---- Covers -------------------------------------------------------------- */

/* Shape test of a key's enlarged rectangle: 0 outside, 1 partly inside,
 * 2 wholly inside. */
typedef int32_t (*QuadixClassifier)(const BinRect* keyRect, const void* shape);

/* Generic cover for the levels of levelMask (bit L = level L): the number of
 * ranges (written plus counted); *runCount = the runs found; 0 for mask 0.
 * A result within capacity is the whole cover, sorted and merged; a larger
 * one means the ranges written are only part of it. -2 bad arguments. */
QUADIX_API int32_t QuadixF21(uint32_t levelMask, KeyRange* ranges, int32_t capacity, int32_t* runCount,
                             QuadixClassifier classify, const void* shape);
/* Cover of a rectangle (corners in any order). */
QUADIX_API int32_t QuadixF26(const BinRect* rect, uint32_t levelMask, KeyRange* ranges, int32_t capacity,
                             int32_t* runCount);
/* Keys of level whose enlarged rectangles hold the point (1, 2 or 4) into
 * keys[4], a point on the north edge counting as one unit inside; the count;
 * -2 for a bad level or null arguments. */
QUADIX_API int32_t QuadixF20(const BinPoint* point, int32_t level, QuadKey* keys);
/* Cover of a convex counter-clockwise polygon. */
QUADIX_API int32_t QuadixF7(const BinPoint* points, int32_t count, uint32_t levelMask, KeyRange* ranges,
                            int32_t capacity, int32_t* runCount);
/* Keys of one level crossed by the segment (x0, y0)-(x1, y1), in key order
 * (the one key holding it when there is one at that level): the count;
 * -3 when keys cannot hold them; -2 bad arguments. */
QUADIX_API int32_t QuadixF25(const BinRect* segment, int32_t level, QuadKey* keys, int32_t capacity);
/* Cover of an annulus given in degrees (centre longitude first); the cosine
 * factor shortens x distances (1.0 and above: none; negative: the cosine of
 * the centre's latitude). -2 for a value that does not fit map units. */
QUADIX_API int32_t QuadixF22(double longitude, double latitude, double cosineFactor, double innerRadius,
                             double outerRadius, uint32_t levelMask, KeyRange* ranges, int32_t capacity,
                             int32_t* runCount);
/* Cover of the keys within bufferDistance of the keys of a range list; work
 * (workBytes) holds a merged copy when ranges touch: -3 when it is too small;
 * 0 for count 0; -2 bad arguments or a list of more than 256 keys. */
QUADIX_API int32_t QuadixF23(const KeyRange* list, int32_t count, int32_t bufferDistance, uint32_t levelMask,
                             KeyRange* ranges, int32_t capacity, void* work, int32_t workBytes);
/* Cover of the corridor of width around a polyline. */
QUADIX_API int32_t QuadixF27(const BinPoint* points, int32_t count, int32_t width, uint32_t levelMask, KeyRange* ranges,
                             int32_t capacity, int32_t* runCount);

#ifdef __cplusplus
}
#endif

#endif /* QUADIX_H */
