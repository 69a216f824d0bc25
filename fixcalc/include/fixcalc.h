/*
 * Fixcalc: integer math for the map engine.
 *
 * 64-bit intermediates as unsigned word pairs, exact product signs, bit
 * operations, a table CRC, sort and search, table trigonometry, square roots,
 * great-circle distance and heading in map units, planar geometry, and the
 * AVL tree FcBti with its cursor.
 *
 * Conventions: map units are signed 32-bit (2^27 units = 180 degrees);
 * angles are BinAngle (2^28 per full turn, 2^26 = north when counted
 * counter-clockwise from east). Sine results and arcsine arguments are
 * fixed point with 1.0 = 2^28; binary fractions have 1.0 = 2^32.
 * Results: -2 bad argument, -1 out-of-range input of a single-value function,
 * -128 an inconsistency found in a tree. Nothing here allocates.
 */
#ifndef FIXCALC_H
#define FIXCALC_H

#include <stddef.h>
#include <stdint.h>

#if defined(FIXCALC_BUILD)
#define FIXCALC_API __attribute__((visibility("default")))
#else
#define FIXCALC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Shared engine types ------------------------------------------------ */

typedef struct BinPoint {
  int32_t x; /* longitude in map units */
  int32_t y; /* latitude in map units */
} BinPoint;

typedef struct BinRect {
  int32_t x0, y0, x1, y1;
} BinRect;

typedef int32_t BinAngle;

/* ---- Shared engine constants -------------------------------------------- */

/* Map units and BinAngle share one scale: 2^28 per full turn. The world's
 * map x runs over [-FC_HALF_TURN, FC_HALF_TURN], its y (latitude) over
 * [-FC_QUARTER_TURN, FC_QUARTER_TURN]. */
#define FC_FULL_TURN 0x10000000    /* 360 degrees */
#define FC_HALF_TURN 0x08000000    /* 180 degrees */
#define FC_QUARTER_TURN 0x04000000 /* 90 degrees: north from east, and the pole's latitude */
#define FC_UNITS_PER_DEGREE (134217728.0 / 180.0)
/* 1.0 of sine results, arcsine arguments and cosine factors. */
#define FC_RATIO_ONE 0x10000000

/* Unsigned 64-bit value held as two words: hi * 2^32 + lo. */
typedef struct FcUx {
  uint32_t lo;
  uint32_t hi;
} FcUx;

/* Order of two records: negative when a sorts before b, 0 equal, positive
 * after. The context word is handed through unchanged (wide enough to hold a
 * pointer to the caller's state). */
typedef int32_t (*FcCompare)(const void* a, const void* b, uintptr_t context);

/* ---- 64-bit pairs ------------------------------------------------------- */

/* Each writes its result into out and returns out. */
FIXCALC_API FcUx* FcUxAddUxUx(FcUx* out, uint32_t aLo, uint32_t aHi, uint32_t bLo, uint32_t bHi);
FIXCALC_API FcUx* FcUxSubUxUx(FcUx* out, uint32_t aLo, uint32_t aHi, uint32_t bLo, uint32_t bHi);
FIXCALC_API FcUx* FcUxAddUxUl(FcUx* out, uint32_t aLo, uint32_t aHi, uint32_t b);
FIXCALC_API FcUx* FcUxSubUxUl(FcUx* out, uint32_t aLo, uint32_t aHi, uint32_t b);
/* The 33-bit sum of two words. */
FIXCALC_API FcUx* FcUxAddUlUl(FcUx* out, uint32_t a, uint32_t b);
/* The full 64-bit product of two unsigned words. */
FIXCALC_API FcUx* FcUxMulUlUl(FcUx* out, uint32_t a, uint32_t b);
/* 64-by-32 division: quotient into q, remainder into r (r may be null).
 * A zero divisor gives quotient 0 and remainder 0. Returns q. */
FIXCALC_API FcUx* FcQRDivUxUl(FcUx* q, uint32_t* r, uint32_t lo, uint32_t hi, uint32_t divisor);
/* a / b as a binary fraction (2^32 = 1.0) rounded to nearest, for a < b.
 * 0 when b is 0; 0xffffffff when a >= b (the fraction saturates). */
FIXCALC_API uint32_t FcUlRatioUxUx(uint32_t aLo, uint32_t aHi, uint32_t bLo, uint32_t bHi);

/* ---- Exact products ----------------------------------------------------- */

/* abs(u.x*v.x + u.y*v.y) into out, exact for all inputs; returns out. */
FIXCALC_API FcUx* FcAbsDotProduct(FcUx* out, BinPoint u, BinPoint v);
/* abs(u.x*v.y - u.y*v.x) into out, exact; returns out. */
FIXCALC_API FcUx* FcAbsCrossProduct(FcUx* out, BinPoint u, BinPoint v);
/* -1, 0 or 1: the exact sign of u.x*v.x + u.y*v.y. */
FIXCALC_API int32_t FcDotProductSign(BinPoint u, BinPoint v);
/* -1, 0 or 1: the exact sign of u.x*v.y - u.y*v.x (1: v counter-clockwise of u). */
FIXCALC_API int32_t FcCrossProductSign(BinPoint u, BinPoint v);

/* ---- Bits, CRC, sort and search ----------------------------------------- */

/* floor(log2(value)); 0 for 0 and 1. */
FIXCALC_API int32_t FcLog2Ul(uint32_t value);
/* Index 0..31 of the lowest set bit; -1 for 0. */
FIXCALC_API int32_t FcMinBit(uint32_t value);
/* Number of set bits. */
FIXCALC_API int32_t FcNBits(uint32_t value);
/* CRC-16/XMODEM of the bytes; a byte whose mask byte is 0 is skipped (mask may
 * be null). 0 for null data or a length below 1. */
FIXCALC_API uint16_t FcCrc(const uint8_t* data, const uint8_t* mask, int32_t length);
/* Sorts count elements of size bytes ascending (not stable), using scratch
 * (one element) for moves. 1; -2 for a negative count or size, else 1 at once
 * for a count or size of 0, else -2 for a null array, scratch or compare. */
FIXCALC_API int32_t FcSort(void* array, int32_t count, int32_t size, void* scratch, FcCompare compare,
                           uintptr_t context);
/* Binary search with compare(probe, element). 1 and *out = the element when
 * found; 0 and *out = the insertion place otherwise (the array itself for a
 * count of 0); -2 for a null array, probe, compare or out, a negative count or
 * a size below 1. */
FIXCALC_API int32_t FcSearch(const void* array, int32_t count, int32_t size, const void* probe, FcCompare compare,
                             uintptr_t context, const void** out);

/* ---- Table trigonometry, roots, distance, heading ------------------------ */

/* Sine of angle (taken modulo 2^28) with 1.0 = 2^28. Cosine = FcSin(a + 2^26). */
FIXCALC_API int32_t FcSin(BinAngle angle);
/* Arcsine of a ratio (1.0 = 2^28) as a BinAngle in [-2^26, 2^26]. */
FIXCALC_API BinAngle FcAsin(int32_t ratio);
/* Arctangent of a binary fraction as a BinAngle in [0, 2^25). */
FIXCALC_API BinAngle FcAtanFrac(uint32_t fraction);
/* Angle of the vector (x, y): 0 along +x, 2^26 along +y, in (-2^27, 2^27]. */
FIXCALC_API BinAngle FcAtan2(int32_t y, int32_t x);
/* 1 / cos(angle) with 1.0 = 2^28, rounded up, 0xffffffff where it does not
 * fit; 0xffffffff (-1) also for abs(angle) >= 2^26. */
FIXCALC_API uint32_t FcSecant(BinAngle angle);
/* sqrt(value) * 2^15, rounded; 0 for 0. */
FIXCALC_API uint32_t FcSqrt(uint32_t value);
/* Integer square root of hi * 2^32 + lo, rounded to nearest (accurate to
 * about 17 significant bits). */
FIXCALC_API uint32_t FcSqrt64(uint32_t lo, uint32_t hi);
/* FcSqrt64 of x^2 + y^2. */
FIXCALC_API uint32_t FcLength(BinPoint vector);
/* Great-circle distance in map units; -1 for a null point or a latitude
 * outside [-2^26, 2^26]. */
FIXCALC_API int32_t FcDistance(const BinPoint* a, const BinPoint* b);
/* Direction of b seen from a, counter-clockwise from east, in (-2^27, 2^27];
 * 0 for null points or a latitude out of range. */
FIXCALC_API BinAngle FcHeading(const BinPoint* a, const BinPoint* b);
/* The four distance coefficients (binary fractions) for abs(latitude).
 * 1; 0 (nothing written) for abs(latitude) above 2^26; -2 for a null output. */
FIXCALC_API int32_t FcDistCoeff(int32_t latitude, uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d);

/* ---- Planar geometry ----------------------------------------------------- */

/* Classifications: 0 no overlap, 1 partial overlap, 2 rectangle wholly inside. */

/* 1 when segments a1-a2 and b1-b2 touch or cross (meeting point written when
 * meet is not null), 0 when not, -2 for a null end point. */
FIXCALC_API int32_t FcSegmentIntersect(const BinPoint* a1, const BinPoint* a2, const BinPoint* b1, const BinPoint* b2,
                                       BinPoint* meet);
/* Rectangle against a convex counter-clockwise polygon: 0, 1 or 2; -1 for a
 * null polygon or rectangle or a count below 1. */
FIXCALC_API int32_t FcPolygonIntersect(const BinPoint* points, int32_t count, const BinRect* rect);
/* Rectangle against the ring between inner and outer radius around centre:
 * 0, 1 or 2; -2 for a null centre or rectangle. scale < 0: cosine of the
 * centre latitude; below 2^28: a ratio with 1.0 = 2^28; otherwise none. */
FIXCALC_API int32_t FcAnnulusIntersect(const BinPoint* centre, int32_t scale, int32_t innerRadius, int32_t outerRadius,
                                       const BinRect* rect);
/* Rectangle against the corridor of distance around a polyline: 0, 1 or 2;
 * -2 for bad arguments. bbox (the polyline's box) and box2 may be null. */
FIXCALC_API int32_t FcPolylineDistOverlapRect(const BinPoint* points, int32_t count, const BinRect* bbox,
                                              int32_t distance, const BinRect* box2, const BinRect* rect);
/* Nearest place on a polyline to point: 2i for vertex i, 2i + 1 inside the
 * segment i..i+1; -1 when nothing lies nearer than limit (with a matching
 * heading) or the polyline is empty. nearest and distance may be null. */
FIXCALC_API int32_t FcPointToPolylineHeading(const BinPoint* point, const BinPoint* points, int32_t count,
                                             int32_t limit, int32_t scaleFlag, BinAngle heading, int32_t tolerance,
                                             int32_t directionMode, BinPoint* nearest, int32_t* distance);

/* ---- Balanced tree with cursor ------------------------------------------- */

/* Node header at the start of every record put into a tree. Short trees
 * (no parent links) use only FcBtiShortNode: the caller's fields may follow
 * it directly. Long trees need the full FcBtiNode. */
typedef struct FcBtiNode FcBtiNode;

typedef struct FcBtiShortNode {
  FcBtiNode* left;
  FcBtiNode* right;
  int8_t balance; /* height(right) - height(left); 2 once removed */
} FcBtiShortNode;

struct FcBtiNode {
  FcBtiNode* left;
  FcBtiNode* right;
  int8_t balance;
  FcBtiNode* parent; /* only in trees with parent links */
};

typedef struct FcBtiPathEntry {
  FcBtiNode* node;
  int8_t direction; /* -1 left, +1 right, 0 (top entry) on the node */
} FcBtiPathEntry;

#define FC_BTI_PATH_LENGTH 47

typedef struct FcBti {
  FcCompare compare;
  FcBtiNode* root;
  uintptr_t context;
  int32_t count;
  int32_t height;
  uint8_t parentLinks;
  FcBtiPathEntry* cursor;
  FcBtiPathEntry* critical;
  FcBtiPathEntry sentinel;
  FcBtiPathEntry path[FC_BTI_PATH_LENGTH];
} FcBti;

typedef void (*FcBtiVisit)(FcBtiNode* node, int32_t depth, uintptr_t context);
typedef void (*FcBtiFinish)(int32_t depth, uintptr_t context);

/* Results: positive success, 0 nothing, -1 hint violated, -2 bad argument,
 * -128 inconsistency (the cursor is reset where it was being moved). */

/* Prepares an empty tree; isShort != 0 makes a tree without parent links. 1. */
FIXCALC_API int32_t FcBtiInit(FcBti* tree, FcCompare compare, uintptr_t context, int32_t isShort);
/* Finds record (1, *out = the equal node) or, with insert set, links it in
 * (0, *out = record); hint > 0 / < 0 asserts it sorts after / before all. */
FIXCALC_API int32_t FcBtiFindForce(FcBti* tree, void* record, int32_t hint, FcBtiNode** out, int32_t insert);
FIXCALC_API int32_t FcBtiLeast(FcBti* tree, FcBtiNode** out);
FIXCALC_API int32_t FcBtiGreatest(FcBti* tree, FcBtiNode** out);
FIXCALC_API int32_t FcBtiLeastGe(FcBti* tree, const void* probe, FcBtiNode** out);
FIXCALC_API int32_t FcBtiLeastGt(FcBti* tree, const void* probe, FcBtiNode** out);
FIXCALC_API int32_t FcBtiGreatestLe(FcBti* tree, const void* probe, FcBtiNode** out);
FIXCALC_API int32_t FcBtiGreatestLt(FcBti* tree, const void* probe, FcBtiNode** out);
/* Steps the cursor to the in-order successor / predecessor: 1 with *out, 0 at the end. */
FIXCALC_API int32_t FcBtiNext(FcBti* tree, FcBtiNode** out);
FIXCALC_API int32_t FcBtiPrevious(FcBti* tree, FcBtiNode** out);
/* 1 and *out = the node under the cursor; 0 in a gap or on the sentinel. */
FIXCALC_API int32_t FcBtiCurrent(FcBti* tree, FcBtiNode** out);
/* Puts the cursor on a node of the tree: 1, or 0 when it is not in the tree. */
FIXCALC_API int32_t FcBtiMakeCurrent(FcBti* tree, FcBtiNode* node);
/* Removes the node under the cursor (0 in a gap); the cursor stays in its gap. */
FIXCALC_API int32_t FcBtiDeleteCurrent(FcBti* tree);
/* Removes the least node (probe null) or the node equal to probe; *out = it. */
FIXCALC_API int32_t FcBtiDelete(FcBti* tree, const void* probe, FcBtiNode** out);
/* Puts newRecord in oldRecord's place (after a copy to new memory). */
FIXCALC_API int32_t FcBtiMove(FcBti* tree, FcBtiNode* oldRecord, FcBtiNode* newRecord, int32_t compareWithNew);
/* Number of nodes; -128 if the count is negative. */
FIXCALC_API int32_t FcBtiNNodes(FcBti* tree);
/* Drops (isShort != 0) or rebuilds (isShort == 0) the parent links. 1. */
FIXCALC_API int32_t FcBtiSetShort(FcBti* tree, int32_t isShort);
/* Tree height (0 when empty) after checking every balance; -1 when wrong. */
FIXCALC_API int32_t FcBtiVerifyBalance(FcBti* tree);
/* 1 when the nodes are in order (and parent links right), else 0. */
FIXCALC_API int32_t FcBtiVerifySort(FcBti* tree);
/* 1 when the stored path is the one a descent with probe would build. */
FIXCALC_API int32_t FcBtiVerifyPath(FcBti* tree, const void* probe, int32_t tieDirection);
/* In-order walk: visit(node, depth) for every node, finish(depth) at the end
 * of each right spine. 1; -2 for a null callback. */
FIXCALC_API int32_t FcBtiDump(FcBti* tree, FcBtiVisit visit, FcBtiFinish finish, uintptr_t context);

#ifdef __cplusplus
}
#endif

#endif /* FIXCALC_H */
