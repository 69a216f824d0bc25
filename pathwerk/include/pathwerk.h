/*
 * Pathwerk: the route engine.
 *
 * A RouteContext is created on an open Geodexer handle and owns everything
 * the engine takes for it: the last route, the node-table cache and the
 * per-source route boxes. Its CostModel prices turns by sector and its
 * RouteControl holds the limits, tables and switches of a search. The link
 * network is not stored in the maps: it is derived on demand, one node table
 * per map record, from the records' features and the route-attribute
 * interpretation installed in the reader.
 *
 * Every function taking a handle answers -2 at once, without effect, for a
 * bad handle: one whose magic word is not PATHWERK_MAGIC (null, destroyed or
 * never created).
 *
 * Results: 1 (or a count) success, 0 nothing found, -1 aborted (or no route
 * to measure), -2 bad argument, -3 out of memory, -11 no connectivity file
 * attached, -13 a record cannot be used in the asked direction, -15 cost
 * overflow, -31 route attributes missing or not evaluable, -128 internal
 * inconsistency.
 */
#ifndef PATHWERK_H
#define PATHWERK_H

#include <stddef.h>
#include <stdint.h>

#include "fixcalc.h"
#include "geodex.h"

#if defined(PATHWERK_BUILD)
#define PATHWERK_API __attribute__((visibility("default")))
#else
#define PATHWERK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define PATHWERK_MAGIC 0xabcd1234u

#define PATHWERK_ERR_ABORTED (-1)
#define PATHWERK_ERR_ARGUMENT (-2)
#define PATHWERK_ERR_MEMORY (-3)
#define PATHWERK_ERR_CONN_OPEN (-4)
#define PATHWERK_ERR_CONN_FORMAT (-5)
#define PATHWERK_ERR_CONN_READ (-7)
#define PATHWERK_ERR_CONN_WRITE (-8)
#define PATHWERK_ERR_CONN_SOURCES (-9)
#define PATHWERK_ERR_NO_CONN (-11)
#define PATHWERK_ERR_DIRECTION (-13)
#define PATHWERK_ERR_CONN_LEVEL (-14)
#define PATHWERK_ERR_OVERFLOW (-15)
#define PATHWERK_ERR_ATTRIBUTES (-31)
#define PATHWERK_ERR_INTERNAL (-128)

/* The route handle. */
typedef struct RouteContext RouteContext;

/* Turn costs by turn sector: entry k covers turns of k x 22.5 degrees
 * counter-clockwise (0 straight on, 4 a left turn of 90 degrees, 8 straight
 * back, 12 a right turn of 90 degrees). A negative entry forbids the turn. */
typedef struct CostModel {
  int32_t turn[16];
} CostModel;

/* The control block of a search (220 bytes). Level rows are indexed by link
 * level 0..7; rows 8-15 are never reached. */
typedef struct RouteControl {
  int32_t levelTrigger[16];   /* words 0-15: junctions settled before a side climbs to a level */
  int32_t levelLeave[16];     /* words 16-31: junctions settled before a side leaves a level */
  int32_t levelLeaveCost[16]; /* words 32-47: cost reached before a side leaves a level */
  int32_t heuristicWeight;    /* word 48: percent of the remaining-cost estimate, >= 0 */
  int32_t tourWeight;         /* word 49: percent of straight-line tour leg estimates */
  int32_t cacheBudget;        /* word 50: node-table cache bytes, >= 1 */
  int32_t searchBudget;       /* word 51: search memory bytes, >= 110604 */
  int32_t costLimit;          /* word 52: routes must cost less; 0x7fffffff = no limit */
  uint8_t sideTest;           /* byte 212: side test of turn evaluation on */
  uint8_t turnTable;          /* byte 213: 0 first pairing table, else the second */
  uint8_t side;               /* byte 214: which mirror image of the side test */
  uint8_t turnSwitches;       /* byte 215: bit 0 manoeuvre mode, bit 1 restrictions ignored */
  uint8_t timeMode;           /* byte 216: route attributes evaluated over time */
  uint8_t reserved[3];
} RouteControl;

#define PATHWERK_MIN_SEARCH_BUDGET 110604
#define PATHWERK_TURN_MANEUVER_ANY 0x01u
#define PATHWERK_TURN_IGNORE_RESTRICTIONS 0x02u

/* ---- Records that the route-attribute interpretation fills ---------------- */

/* TravelHalf, FeatureTravelInfo and their PATHWERK_TRAVEL_* flags, which the
 * feature callback fills, are declared in geodex.h beside the callback. */

/* One manoeuvre item of a stretch (12 bytes). */
typedef struct RestrictionEntry {
  uint32_t flags; /* bit 0 a time-dependent rule applied, bit 1 the time bit */
  uint8_t kind;   /* 1..7, see docs/pathwerk.md */
  uint8_t reserved[3];
  uint32_t identifier;
} RestrictionEntry;

#define PATHWERK_MAX_RESTRICTIONS 80

/* A link connected to one end of a route record (24 bytes). */
typedef struct LinkConnection {
  RouteRecord link; /* the connected link's first stretch, flags 1024 */
  BinAngle heading; /* the link's heading at the node */
  uint8_t verdict;  /* turn verdict: 0 continue, 1 restricted, 2 barred, 3 back along the road, 4 turn off */
  int8_t level;     /* level of the direction taken */
  uint8_t reserved[2];
} LinkConnection;

/* A link end at a node (the first 12 bytes are filled by PathwerkF2; the
 * rest, and bits 28-31 of the link word, keep what the caller had there). */
typedef struct NodeIdentity {
  RecordRef ref;
  uint32_t linkWord; /* bits 0-13 feature, 14-26 feature position, 27 leaves along the point order */
  uint8_t reserved[20];
} NodeIdentity;

/* What the segment callback fills (1932 bytes). */
typedef struct SegmentRestrictions {
  uint32_t flags; /* bit 2 against wanted, bit 3 along wanted (set by the engine) */
  RestrictionEntry against[PATHWERK_MAX_RESTRICTIONS];
  RestrictionEntry along[PATHWERK_MAX_RESTRICTIONS];
  int32_t againstCount;
  int32_t alongCount;
} SegmentRestrictions;

#ifdef __cplusplus
static_assert(sizeof(CostModel) == 64, "CostModel is 64 bytes");
static_assert(sizeof(LinkConnection) == 24, "LinkConnection is 24 bytes");
static_assert(sizeof(RouteControl) == 220, "RouteControl is 220 bytes");
static_assert(sizeof(TravelHalf) == 20, "TravelHalf is 20 bytes");
static_assert(sizeof(FeatureTravelInfo) == 44, "FeatureTravelInfo is 44 bytes");
static_assert(sizeof(SegmentRestrictions) == 1932, "SegmentRestrictions is 1932 bytes");
static_assert(sizeof(NodeIdentity) == 32, "NodeIdentity is 32 bytes");
#else
_Static_assert(sizeof(CostModel) == 64, "CostModel is 64 bytes");
_Static_assert(sizeof(RouteControl) == 220, "RouteControl is 220 bytes");
_Static_assert(sizeof(LinkConnection) == 24, "LinkConnection is 24 bytes");
#endif

/* ---- Tours through stops ---------------------------------------------------- */

/* One way of reaching a stop (for example one side of its road): a leg into
 * the stop ends on the arrive records, the next leg starts from the leave
 * records. Both arrays belong to the caller. */
typedef struct TourStopOption {
  const RouteRecord* arrive;
  const RouteRecord* leave;
  int32_t arriveCount; /* at least 1 */
  int32_t leaveCount;  /* at least 1 */
} TourStopOption;

/* A stop of a tour and its options (the caller's array). */
typedef struct TourStop {
  const TourStopOption* options;
  int32_t optionCount; /* at least 1 */
} TourStop;

/* One leg of the last tour, owned by the handle. */
typedef struct TourLeg {
  RouteRecord* records; /* the leg's route, in travel order */
  int32_t count;        /* records */
  int32_t stop;         /* the stop the leg arrives at; -1 for the leg into the targets */
  int32_t option;       /* the option of that stop taken; -1 for the leg into the targets */
  int32_t cost;         /* in scaled units (PathwerkRetrieveTour's scale) */
} TourLeg;

/* ---- Handle ----------------------------------------------------------------- */

/* 1 with *out = a new handle on reader; -2 null argument, -3 no memory, or
 * the failure of the cache or the source boxes (nothing is left allocated). */
PATHWERK_API int32_t PathwerkCreate(RouteContext** out, Geodexer* reader);
/* 1 after freeing the handle and everything it owns; -2 for a bad handle. */
PATHWERK_API int32_t PathwerkDestroy(RouteContext* handle);
/* 1 with the cost model copied out; -2 for a bad handle or a null out. */
PATHWERK_API int32_t PathwerkGetCostModel(RouteContext* handle, CostModel* out);
/* Installs the cost model and drops the last route: PathwerkClear's result. */
PATHWERK_API int32_t PathwerkSetCostModel(RouteContext* handle, const CostModel* model);
/* 1 with the control block copied out; -2 for a bad handle or a null out. */
PATHWERK_API int32_t PathwerkGetControl(RouteContext* handle, RouteControl* out);
/* Checks and installs the control block and drops the last route:
 * PathwerkClear's result; -2 rejected, -128 the cache cannot shrink to the
 * new budget (the handle is unchanged). */
PATHWERK_API int32_t PathwerkSetControl(RouteContext* handle, const RouteControl* control);
/* The scratch size (0); -2 for a bad handle. */
PATHWERK_API int32_t PathwerkScratchSize(RouteContext* handle);
/* 1 after storing the caller's abort byte; -2 for a bad handle. */
PATHWERK_API int32_t PathwerkSetAbort(RouteContext* handle, volatile uint8_t* flag);
/* 1 with the abort pointer copied out; -2 for a bad handle. */
PATHWERK_API int32_t PathwerkGetAbort(RouteContext* handle, volatile uint8_t** out);
/* 0; does nothing. */
PATHWERK_API int32_t PathwerkPostMortem(void);
/* The previous automatic-consolidation state (1 or 0); -2 for a bad handle. */
PATHWERK_API int32_t PathwerkAutoConsolidate(RouteContext* handle, int32_t on);
/* 1 after dropping the last route and the kept search; -2 for a bad handle. */
PATHWERK_API int32_t PathwerkClear(RouteContext* handle);
/* ---- Route search and the last route ---------------------------------------- */

/* The number of records of the least-cost route from any origin to any
 * target (consolidated when automatic consolidation is on); 0 when no route
 * exists within the limits; negative on failure: -2 a bad handle, a null
 * array or a count below 1 (or a record that is not one of the open maps),
 * -1 aborted, -3 out of memory,
 * -13 a target with bit 15 or a direct origin neither whole nor flagged, -15
 * cost overflow after every retry, -31 attributes, -128 internal. */
PATHWERK_API int32_t PathwerkFind(RouteContext* handle, const RouteRecord* origins, int32_t originCount,
                                  const RouteRecord* targets, int32_t targetCount);
/* 1 with the route's count and array (owned by the handle until the next
 * clear, find, cost-model or control change); 0 without route; -2 a bad
 * handle or an invalid route. */
PATHWERK_API int32_t PathwerkRetrieve(RouteContext* handle, int32_t* count, const RouteRecord** records);
/* 1 with the stored cost and its scale 2^(cost shift) (0 from a shift of 32);
 * -1 without route; -2 a bad handle; -128 a negative shift. */
PATHWERK_API int32_t PathwerkCostScaled(RouteContext* handle, int32_t* cost, int32_t* scale);
/* The route's cost times its scale; -15 when that passes 0x7fffffff; the
 * negative results of PathwerkCostScaled; -128 for a scale below 1. */
PATHWERK_API int32_t PathwerkCost(RouteContext* handle);
/* The route's length in FcDistance units; -1 without route; -2 a bad handle
 * or an invalid route; -128 a reader failure. */
PATHWERK_API int32_t PathwerkLength(RouteContext* handle);
/* The record count after merging records that continue each other on one
 * feature; 0 without route; -2 for a bad handle. */
PATHWERK_API int32_t PathwerkConsolidate(RouteContext* handle);
/* The number of route records over all legs of the least-cost tour from any
 * origin through every stop, each reached by one of its options, to any
 * target; the legs stay in the handle (PathwerkRetrieveTour). With reorder 0
 * the stops are visited as given, else in any order. 0 when a leg has no
 * route (or the retry count is below 1); negative on failure, with no legs
 * and no route left: -2 a bad handle, a null array or a count below 1
 * (stops may be null when stopCount is 0), a stop or option without
 * records, a negative tour estimate weight (word 49); -1 aborted; -3 out of
 * memory; -15 cost overflow after every retry; -31 no route-attribute
 * interpretation; the codes of PathwerkFind for a leg; -128 internal. With
 * stopCount 0 it is PathwerkFind, its route kept as the single leg. */
PATHWERK_API int32_t PathwerkFindTour(RouteContext* handle, const RouteRecord* origins, int32_t originCount,
                                      const TourStop* stops, int32_t stopCount, const RouteRecord* targets,
                                      int32_t targetCount, int32_t reorder);
/* 1 with the legs of the last tour (owned by the handle until the next
 * clear, find, cost-model or control change), their count and the scale
 * 2^(cost shift) of their costs (0 from a shift of 31); 0 without legs; -2
 * for a bad handle or a null out. */
PATHWERK_API int32_t PathwerkRetrieveTour(RouteContext* handle, const TourLeg** legs, int32_t* legCount,
                                          int32_t* scale);
/* The length of the leg's records in FcDistance units; -1 without legs; -2
 * for a bad handle or an index outside the legs; -128 a reader failure. */
PATHWERK_API int32_t PathwerkLengthTour(RouteContext* handle, int32_t leg);
/* The node-table cache's pinned bytes; -2 for a bad handle or one without
 * cache. */
PATHWERK_API int32_t PathwerkAnnexLocked(RouteContext* handle);

/* ---- The network around a feature ------------------------------------------ */

/* The number of LinkConnections written (at most max, in the order of
 * record, feature, node position and step) for the link ends meeting the
 * record at end (1 its last point: the ends leaving the node; 0 its first
 * point: the ends arriving there), the record's own end left out. Each
 * carries the link's first stretch from the node (end 1) or its last one to
 * the node (end 0), its heading away from the node, its turn verdict and the
 * level of the direction taken (negative: closed). With radius 1 to
 * 0x8000000 each stretch runs on to the first point outside the box of that
 * radius around the node, the first node or the feature's end. mode is
 * accepted and changes nothing. 0 when nothing meets the record there (or
 * max is 0); -2 a bad handle, a null record or out, end not 0 or 1, a
 * negative max or a point of 32768 or more; -13 the record cannot be had or
 * is closed in its own direction; -128 internal. */
PATHWERK_API int32_t PathwerkFeatConnectRadius(RouteContext* handle, const RouteRecord* record, int32_t end,
                                               LinkConnection* out, int32_t max, int32_t mode, int32_t radius);
/* 1 when the record's feature is open in at least one direction, 0 when it
 * is closed both ways; out (when given) gets the engine word and the two
 * direction halves, the half against the record's direction first. -2 a
 * bad handle or a null record; -13 the record or feature cannot be had; the
 * reader's error otherwise. */
PATHWERK_API int32_t PathwerkFeatAttributes(RouteContext* handle, const RouteRecord* record, FeatureTravelInfo* out);
/* The number of links of level (0..15) the record runs over (all of them;
 * at most max written, flags 1024), node to node, the first starting at the
 * record's first point and the last ending at its last one; with extend the
 * first and last run on to the nodes before and after the record. A record
 * closed its own way is answered the other way. A partial record without
 * extend is written back unchanged (1). -2 a bad argument, a record not
 * there or a level above the record's direction; -13 a record with no run,
 * closed both ways or with no link; -128 internal. */
PATHWERK_API int32_t PathwerkFeatCoincidentLinks(RouteContext* handle, const RouteRecord* record, int32_t level,
                                                 int32_t extend, RouteRecord* out, int32_t max);
/* As PathwerkFeatCoincidentLinks, read from the map records without node
 * tables (attribute errors are -2). */
PATHWERK_API int32_t PathwerkFeatCoincidentLinksLite(RouteContext* handle, const RouteRecord* record, int32_t level,
                                                     int32_t extend, RouteRecord* out, int32_t max);
/* The feature position of the next node of level reached from position in
 * direction (+1 along the point order, -1 against it); -1 when the feature
 * ends first; -2 a bad argument, direction 0, a position that is not a
 * point of the feature or a level above the direction's; -13 the direction
 * is closed; -128 internal. */
PATHWERK_API int32_t PathwerkF1(RouteContext* handle, const RecordRef* ref, int32_t feature, int32_t position,
                                int32_t direction, int32_t level);
/* The number of link ends meeting at the point of id (all of them; at most
 * max written): one entry per way a feature leaves the point, the way along
 * the point order (bit 27 set) before the way against it. -2 a bad argument
 * or a position that is not on the feature; -128 internal. */
PATHWERK_API int32_t PathwerkF2(RouteContext* handle, const NodeIdentity* id, int32_t level, NodeIdentity* out,
                                int32_t max);

/* ---- Corridor feature search ------------------------------------------------ */

#define PATHWERK_SEARCH_MAGIC 0x3a83981au
#define PATHWERK_SEARCH_DEGREE_MAGIC 0x3a83981bu
/* Mode flags of a corridor search. */
#define PATHWERK_SEARCH_DIRECTIONS 0x1u  /* open bytes; needs the feature callback */
#define PATHWERK_SEARCH_CONNECTIONS 0x2u /* junction links; needs directions and the segment callback */
#define PATHWERK_SEARCH_HEADING 0x4u
/* Hit flags. */
#define PATHWERK_HIT_BEST 0x1u     /* the best place of its feature (feature mode) */
#define PATHWERK_HIT_ARRIVES 0x2u  /* the link arrives at the junction (connection mode) */
#define PATHWERK_HIT_GROUP_SHIFT 2 /* the junction group above the two flag bits */
/* Callback flag: answers of 2 allowed, stretches judged one by one. */
#define PATHWERK_SEARCH_JUDGE_STRETCHES 0x1u

/* Asked about a feature or stretch list that the class lists match: < 0 an
 * error (the search ends with it), 0 no match, 1 a match, 2 a stretch hit of
 * its own (only with PATHWERK_SEARCH_JUDGE_STRETCHES); anything else ends
 * the search with -32. */
typedef int32_t (*FeatureSearchCodeFn)(const AttributeList* list, uintptr_t context);

/* What a corridor search in map units looks for. */
typedef struct BinFeatureSearchContext {
  const BinPoint* line;  /* the line's points */
  int32_t pointCount;    /* default 1 */
  int32_t maxWidth;      /* widest corridor and distance limit, map units; default 671 */
  int32_t wanted;        /* hits (junction groups) that end the widening; default 1 */
  int32_t lowPriority;   /* lowest priority digit; also the finest key level max(1, it) */
  int32_t highPriority;  /* default 15 */
  char classLists[4][8]; /* subcategory digits of classes '0', '1', '2' and 'B' */
  FeatureSearchCodeFn callback;
  uintptr_t callbackContext;
  uint32_t callbackFlags; /* bit 0: answers 2 allowed, stretches judged one by one */
  BinAngle heading;       /* heading filter: wanted heading and tolerance */
  BinAngle tolerance;
  uint32_t modeFlags; /* PATHWERK_SEARCH_* */
  uint32_t magic;     /* PATHWERK_SEARCH_MAGIC */
} BinFeatureSearchContext;

/* The same in degrees and metres; line holds (longitude, latitude) pairs. */
typedef struct FeatureSearchContext {
  const double* line;
  int32_t pointCount;
  double maxWidth; /* metres; default 100 */
  int32_t wanted;
  int32_t lowPriority;
  int32_t highPriority;
  char classLists[4][8];
  FeatureSearchCodeFn callback;
  uintptr_t callbackContext;
  uint32_t callbackFlags;
  double heading; /* degrees */
  double tolerance;
  uint32_t modeFlags;
  uint32_t magic; /* PATHWERK_SEARCH_DEGREE_MAGIC */
} FeatureSearchContext;

/* One hit (36 bytes). The record runs along its feature: the segment that
 * holds the place (flags 0x4000 | share in 1024ths), a whole one-point
 * feature, or in connection mode the link's stretch at the junction. */
typedef struct BinFeatureHit {
  RouteRecord record;
  int32_t distance;    /* from the line, map units */
  BinPoint place;      /* the nearest place, or the junction */
  uint8_t openAgainst; /* direction mode only */
  uint8_t openAlong;
  uint8_t headingAgainst; /* heading filter only */
  uint8_t headingAlong;
  uint32_t flags; /* PATHWERK_HIT_*; outside connection mode only bit 0 is written */
} BinFeatureHit;

/* A hit with its texts: the list's head is the hit's record. */
typedef struct BinFeatureHitList {
  AttributeList list;
  int32_t distance;
  BinPoint place;
  uint8_t openAgainst, openAlong, headingAgainst, headingAlong;
  uint32_t flags;
} BinFeatureHitList;

typedef struct FeatureHit {
  RouteRecord record;
  double distance; /* metres */
  double longitude, latitude;
  uint8_t openAgainst, openAlong, headingAgainst, headingAlong;
  uint32_t flags;
} FeatureHit;

typedef struct FeatureHitList {
  AttributeList list;
  uint8_t unused[4];
  double distance, longitude, latitude;
  uint8_t openAgainst, openAlong, headingAgainst, headingAlong;
  uint32_t flags;
} FeatureHitList;

#ifdef __cplusplus
static_assert(sizeof(BinFeatureHit) == 36, "BinFeatureHit is 36 bytes");
static_assert(sizeof(BinFeatureHitList) == 25640, "BinFeatureHitList is 25640 bytes");
static_assert(sizeof(FeatureHit) == 48, "FeatureHit is 48 bytes");
static_assert(sizeof(FeatureHitList) == 25656, "FeatureHitList is 25656 bytes");
#endif

/* 0 after writing the defaults into context (one point, 671 units, one hit,
 * priorities 0..15, no lists, no callback, no modes); -2 for a null context.
 * handle is not read. */
PATHWERK_API int32_t TgxBinFeatureSearchInit(void* handle, BinFeatureSearchContext* context);
/* The same for the degree form (100 metres). */
PATHWERK_API int32_t TgxFeatureSearchInit(void* handle, FeatureSearchContext* context);
/* 0 with *count = the hits found within context->maxWidth of the line and
 * the nearest min(count, max) of them written to hits (or lists), nearest
 * first; the corridor widens from 671 units by 4 each pass until the wanted
 * count is reached or the widest pass is done. handle is a Geodexer or a
 * RouteContext (told apart by the magic word; in connection mode a route
 * handle given is used, else one is made for the call). Negative on failure:
 * -2 a bad context, max, handle, count, a null line with points, the hits
 * and lists rule (max 0: at most one given; else exactly one), connection
 * mode without direction mode, bad priorities or class lists; -31 a missing
 * route-attribute callback, a matching feature of one point in direction
 * mode or a junction link closed both ways; -32 a callback answer out of
 * range; -3 out of memory; the reader's, the key cover's and
 * PathwerkFeatConnectRadius's errors; -128 internal. */
PATHWERK_API int32_t TgxBinFeatureSearch(void* handle, BinFeatureSearchContext* context, int32_t max,
                                         BinFeatureHitList* lists, BinFeatureHit* hits, int32_t* count);
/* TgxBinFeatureSearch in degrees and metres, each value converted rounding
 * half away from zero; -3 when its scratch arrays cannot be had. */
PATHWERK_API int32_t TgxFeatureSearch(void* handle, FeatureSearchContext* context, int32_t max, FeatureHitList* lists,
                                      FeatureHit* hits, int32_t* count);

/* ---- Connectivity file ---------------------------------------------------- */
/* The route network of one map set stored once in a file (written by
 * PathwerkBuildConnectivity). Attached or not, a search gives the same
 * routes. A bad file gives -128 (a field, offset or count out of its
 * bounds), -7 (shorter than its header says), -5 (not a version 2.1 file) or
 * -9 (built for another number of map sources); the handle is then left
 * without a file. */

/* 0 with the file at path attached, read through a page cache of cacheBytes
 * in pages of pageBytes (below 65,536: 65,536; else cut down to a multiple of
 * 65,536); a budget below one page still keeps one. Whatever was attached
 * before is detached first. -2 null path, -4 the file cannot be opened, -3 no
 * memory, or a bad-file code. */
PATHWERK_API int32_t PathwerkOpenConnectivity(RouteContext* handle, const char* path, int32_t cacheBytes,
                                              int32_t pageBytes);
/* 0 with the file image of length bytes attached (the caller keeps it alive
 * and unchanged until it is detached); a null image detaches. A bad-file code
 * for an image that fails a check, every bound being checked against length. */
PATHWERK_API int32_t PathwerkSetConnectivity(RouteContext* handle, const void* image, uint64_t length);
/* 0 after detaching whatever is attached (a file with its page cache, or an
 * image); nothing attached is fine. */
PATHWERK_API int32_t PathwerkCloseConnectivity(RouteContext* handle);
/* 0 with out = {base level, address of the parameter bytes inside header (0
 * when there are none), their length} for a file's header in memory (at
 * least 144 bytes and as many as its header size says); -2 null argument,
 * -128 when the parameter block does not lie inside the header size. */
PATHWERK_API int32_t PathwerkGetConnParam(const void* header, uintptr_t out[3]);
/* 0 with out = {base level, address of a copy of the parameter bytes owned by
 * the handle (valid until the next call, a close or the handle's end), their
 * length} of the open file; -2 null out, -11 no file open (an image has no
 * copy to make: use PathwerkGetConnParam on it), -3 no memory, -7 short
 * read. */
PATHWERK_API int32_t PathwerkReadConnParam(RouteContext* handle, uintptr_t out[3]);

/* What PathwerkBuildConnectivity is given. */
typedef struct ConnBuildParams {
  int32_t baseLevel;      /* features of a lower level get no record (0..7) */
  const void* parameters; /* stored in the header as they are */
  int32_t parameterLength;
} ConnBuildParams;

/* 0 with the connectivity file of the maps open in the handle's reader
 * written at path. The file is written beside path under another name and
 * renamed over path once complete, so that on any failure a file already at
 * path stays as it was. The network is read from the map records, whatever
 * is attached. -2 null handle, path or params, a negative length or a length
 * without parameters; -3 no memory; -4 the file cannot be created; -8 a
 * write, flush, sync or rename fails; -14 a feature of a level above 7; -128
 * a record too large for one 65,536-byte block, an offset past 2^32 or a
 * network the file cannot hold as the map records give it. */
PATHWERK_API int32_t PathwerkBuildConnectivity(RouteContext* handle, const char* path, const ConnBuildParams* params);

#ifdef __cplusplus
}
#endif

#endif /* PATHWERK_H */
