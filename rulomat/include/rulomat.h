/*
 * Rulomat: conditional restrictions of the map.
 *
 * A condition attribute carries a rule text such as "A V(3) T([(h8){h2}])"
 * (kind "A" or "N", then priority, vehicle and time conditions). Rulomat
 * parses each distinct text once into a table of rule records, evaluates
 * time-domain terms against a query window, and decides for each vehicle of
 * a query whether a restriction attribute of a map feature applies.
 *
 * Results: 1 (or a count) for success, 0 for no result, -501 bad argument or
 * invalid rule text, -502 malformed coupling reference, -503 coupling pieces
 * left unchained, -504 text buffer too small or rule text too long, -505 a
 * capacity exceeded, -506 out of memory, -507 the rule table's tree could not
 * be set up, -508 an internal error; the time evaluation gives -1 for a time
 * term with zones.
 *
 * A context and everything reached through it belong to one thread.
 */
#ifndef RULOMAT_H
#define RULOMAT_H

#include <stddef.h>
#include <stdint.h>

#if defined(RULOMAT_BUILD)
#define RULOMAT_API __attribute__((visibility("default")))
#else
#define RULOMAT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define RUL_OK 1
#define RUL_ERR_ARGUMENT (-501)
#define RUL_ERR_COUPLING (-502)
#define RUL_ERR_UNCHAINED (-503)
#define RUL_ERR_TOO_LONG (-504)
#define RUL_ERR_CAPACITY (-505)
#define RUL_ERR_MEMORY (-506)
#define RUL_ERR_TREE (-507)
#define RUL_ERR_INTERNAL (-508)
#define RUL_ERR_ZONES (-1)

#define RUL_VEHICLE_TYPES 30     /* vehicle type numbers 0..29 */
#define RUL_MAX_GROUPS 10        /* vehicle groups of a query */
#define RUL_MAX_ENTRIES 30       /* vehicle entries of a group */
#define RUL_MAX_SLOTS 20         /* restriction attributes per evaluation */
#define RUL_MAX_ATTRIBUTES 80    /* attributes per evaluation */
#define RUL_MAX_TEXT_LENGTH 3998 /* longest rule text */

/* Result flags of a slot. */
#define RUL_APPLIES 0x1
#define RUL_VALUE_CHANGED 0x2
#define RUL_TIME_DEPENDENT 0x4

/* ---- Opaque handles ------------------------------------------------------ */

typedef struct RulParser RulParser;         /* the library context */
typedef struct RulRecordPool RulRecordPool; /* pool of node records */
typedef struct RulNode RulNode;             /* rule, operator, vehicle or time record */
typedef struct RulRuleTable RulRuleTable;   /* distinct rule texts and their rules */
typedef struct RulRuleEntry RulRuleEntry;   /* one entry of a rule table */

/* ---- Attributes ---------------------------------------------------------- */

/* One attribute of a map feature. code points to at least 4 characters: the
 * 2nd and 3rd give the type ("7B", "4B", "5B", "71", "51", "52"), the 4th a
 * direction qualifier. The second text of a condition is "<number>\<rule>";
 * in a coupled piece it ends in "\:CP/[<own>,<next>]". Lengths are in bytes. */
typedef struct RulAttr {
  const char* code;
  const char* value;
  const char* second;
  int32_t kind; /* 3 or 4 change how the qualifier is matched */
  int32_t valueLength;
  int32_t secondLength;
} RulAttr;

/* ---- Time ---------------------------------------------------------------- */

/* Broken-down time; fields out of range carry over linearly. */
typedef struct RulBrokenTime {
  int32_t second;
  int32_t minute;
  int32_t hour;
  int32_t day;     /* of the month, from 1 */
  int32_t month;   /* 0..11 */
  int32_t year;    /* minus 1900 */
  int32_t weekday; /* 0 = Sunday; set by the conversion */
  int32_t yearDay; /* 0 = 1 January; set by the conversion */
  int32_t daylight;
} RulBrokenTime;

/* A query moment and the span after it, in seconds (not negative). */
typedef struct RulQueryTime {
  RulBrokenTime start;
  int32_t span;
} RulQueryTime;

/* The evaluation window [t0, t1], seconds since 1970-01-01 00:00. */
typedef struct RulWindow {
  uint32_t t0;
  uint32_t t1;
  RulBrokenTime start;
  RulBrokenTime end;
} RulWindow;

/* A start pattern; -1 means not given. Month 1..12, weekday 1 = Sunday. */
typedef struct RulStartPattern {
  int32_t year;
  int32_t month;
  int32_t week;
  int32_t day;
  int32_t firstWeekday; /* 10 * occurrence + weekday, from the month's start */
  int32_t lastWeekday;  /* 10 * occurrence + weekday, from the month's end */
  int32_t weekday;
  int32_t hour;
  int32_t minute;
  int32_t second;
} RulStartPattern;

/* A duration; sign -1 runs backwards from the start, 0 or 1 forwards. */
typedef struct RulDuration {
  int32_t sign;
  int32_t years;
  int32_t months;
  int32_t weeks;
  int32_t days;
  int32_t hours;
  int32_t minutes;
  int32_t seconds;
} RulDuration;

/* Both ends included. */
typedef struct RulInterval {
  uint32_t from;
  uint32_t to;
} RulInterval;

/* ---- Queries and results ------------------------------------------------- */

typedef struct RulVehicleGroup {
  int32_t entries[RUL_MAX_ENTRIES]; /* vehicle type numbers 0..29 */
  int32_t entryCount;
  int32_t measure; /* the value that vehicle comparisons test */
} RulVehicleGroup;

typedef struct RulQuery {
  RulVehicleGroup groups[RUL_MAX_GROUPS];
  int32_t groupCount;
  const RulQueryTime* time; /* null: time conditions are not tested */
  char qualifier;           /* '+' or '-', the travel direction */
} RulQuery;

/* One vehicle for RulDecide. */
typedef struct RulVehicleQuery {
  int32_t type;
  int32_t measure;
  const RulQueryTime* time;
} RulVehicleQuery;

typedef struct RulResultSlot {
  RulAttr attr;  /* a combined copy when RUL_VALUE_CHANGED is set */
  int32_t flags; /* RUL_APPLIES, RUL_VALUE_CHANGED, RUL_TIME_DEPENDENT */
} RulResultSlot;

typedef struct RulResultEntry {
  RulResultSlot slots[RUL_MAX_SLOTS];
  int32_t slotCount;
  int32_t vehicleType;
} RulResultEntry;

typedef struct RulResultGroup {
  RulResultEntry entries[RUL_MAX_ENTRIES];
  int32_t entryCount;
  int32_t measure;
} RulResultGroup;

/* Kept in the context; valid until the next evaluation on it. */
typedef struct RulResult {
  RulResultGroup groups[RUL_MAX_GROUPS];
  int32_t groupCount;
  int32_t attributeList[RUL_MAX_ATTRIBUTES]; /* evaluated, then the others */
  int32_t evaluatedCount;
  int32_t otherCount;
} RulResult;

/* ---- Context ------------------------------------------------------------- */

/* A new context (both configuration words kept; null reads as zeros) with
 * all 30 vehicle types selected; null when memory fails. */
RULOMAT_API RulParser* RulParserCreate(const int32_t* configuration);
/* Frees the context and all it owns; 1 (also for null). */
RULOMAT_API int32_t RulParserDestroy(RulParser* context);
/* Copies 30 vehicle-type switches (120 bytes; a type is on when its word is
 * positive). 1; -501 for a null argument. */
RULOMAT_API int32_t RulSetAllVehicleTypes(RulParser* context, const void* switches);
/* Joins coupled attribute pieces into whole values. The number of output
 * attributes; 0 for count below 1; -501, -502, -503, -504 or -505. */
RULOMAT_API int32_t RULCoupleAttributes(RulParser* context, const RulAttr* in, int32_t count, char* buffer,
                                        int32_t bufferLength, RulAttr* out, int32_t outCapacity);

/* ---- Applicability ------------------------------------------------------- */

/* Decides every "7B" / "4B" restriction of the attributes for every vehicle
 * of the query; *result = the context's result area. The number of
 * restrictions evaluated, or a negative code (-505 after the first 20 when
 * there are more). The caller's attributes are not changed. */
RULOMAT_API int32_t RulAttrApplicableDimB(RulParser* context, const RulAttr* attrs, int32_t count,
                                          const RulQuery* query, RulResult** result);
/* The same for the first "71" restriction and its "51" conditions. */
RULOMAT_API int32_t RulAttrApplicableDim1(RulParser* context, const RulAttr* attrs, int32_t count,
                                          const RulQuery* query, RulResult** result);

/* ---- Rules --------------------------------------------------------------- */

/* 1 applies, 0 does not, or a negative code, for a list of rule records.
 * Interval memory comes from the context's pool, which this call resets.
 * *timeConsulted (may be null) is set to 1 when a time rule was consulted. */
RULOMAT_API int32_t RulDecide(RulParser* context, int32_t mode, RulNode* const* rules, int32_t count,
                              const RulVehicleQuery* query, int32_t* timeConsulted);
/* Parses a zero-terminated rule text of length bytes: 1 and *first = the
 * first rule record; 0 when it holds no rule; -501 invalid; -504 too long. */
RULOMAT_API int32_t RulParseRuleText(const char* text, int32_t length, RulNode** first, RulRecordPool* pool);
/* Returns a rule chain or expression tree to the pool. 1. */
RULOMAT_API int32_t RulFreeTree(RulRecordPool* pool, RulNode* node);

/* Record pool: 1; -501 bad argument; -506 out of memory. */
RULOMAT_API int32_t RulRecordPoolCreate(RulRecordPool** pool, int32_t blockSize);
RULOMAT_API int32_t RulRecordPoolDestroy(RulRecordPool* pool);
RULOMAT_API int32_t RulRecordAlloc(RulRecordPool* pool, RulNode** record);
RULOMAT_API int32_t RulRecordFree(RulRecordPool* pool, RulNode* record);
/* Empties the list of live records without freeing them. 1. */
RULOMAT_API int32_t RulRecordPoolForgetLive(RulRecordPool* pool);
/* Frees every live record; the number freed. */
RULOMAT_API int32_t RulRecordPoolReleaseLive(RulRecordPool* pool);

/* Rule table of capacity distinct texts, least recently used evicted. */
RULOMAT_API int32_t RulRuleTableCreate(RulRecordPool* pool, int32_t capacity, int32_t recentCount,
                                       RulRuleTable** table);
/* Frees the table (and with freeRules its entries' rules). 1. */
RULOMAT_API int32_t RulRuleTableDestroy(RulRuleTable* table, int32_t freeRules);
/* 1 and *entry for the text, parsing it on first sight; -501, -506. */
RULOMAT_API int32_t RulRuleTableLookup(const char* text, int32_t length, RulRuleEntry** entry, RulRuleTable* table);
/* The first rule record of an entry; null when its text gave no rule. */
RULOMAT_API RulNode* RulRuleEntryRules(const RulRuleEntry* entry);

/* ---- Calendar and time terms --------------------------------------------- */

/* Seconds since 1970-01-01 00:00 (no zone); normalises *time and sets its
 * weekday and day of the year. May fall outside 32 bits. */
RULOMAT_API int64_t RulTimeToSeconds(RulBrokenTime* time);
/* 28..31 for month 1..12 of a full year; -1 for another month. */
RULOMAT_API int32_t RulDaysInMonth(int32_t year, int32_t month);
/* Day of the month of the n-th weekday (code 10 * n + weekday, 1 = Sunday),
 * counted from the month's start / end; -1 when there is none. */
RULOMAT_API int32_t RulNthWeekdayFromStart(int32_t year, int32_t month, int32_t code);
RULOMAT_API int32_t RulNthWeekdayFromEnd(int32_t year, int32_t month, int32_t code);
/* Day of January (may lie outside 1..31) of a weekday (1 = Sunday) in a week
 * of the year; week 1 holds 1 January. */
RULOMAT_API int32_t RulWeekDay(int32_t year, int32_t week, int32_t weekday);
/* Builds the window of a query time: 1; -501 when it ends before it starts
 * or lies outside 1970..2106. */
RULOMAT_API int32_t RulWindowFromQuery(const RulQueryTime* query, RulWindow* window);
/* The number of intervals of a time term inside the window and *list (in
 * the context's pool); -1 for a term with zones; -501; -506. */
RULOMAT_API int32_t RulTermFromSpec(RulParser* context, const RulWindow* window, const RulNode* term,
                                    RulInterval** list);
RULOMAT_API int32_t RulTermIntervals(RulParser* context, const RulWindow* window, const RulStartPattern* start,
                                     const RulDuration* duration, RulInterval** list);

#ifdef __cplusplus
}
#endif

#endif /* RULOMAT_H */
