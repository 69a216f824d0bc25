// The connectivity file: its layout, the attached file's state in the route
// handle, and the look-ups that read its records. Every record is copied
// into values before the next read, since a page the cache handed out may
// be gone after any further read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "conn_memo.h"
#include "conn_page_cache.h"
#include "geodex.h"
#include "pathwerk.h"

struct RouteContext;

namespace pathwerk {

struct AttributeScratch;

// Header (little-endian words at these byte offsets).
inline constexpr uint32_t kConnVersionBytes = 15;
inline constexpr uint32_t kConnEndianMark = 0x01020304;
inline constexpr uint32_t kConnAtEndianMark = 16;
inline constexpr uint32_t kConnAtHeaderSize = 84;
inline constexpr uint32_t kConnAtFileSize = 88;
inline constexpr uint32_t kConnAtBaseLevel = 93;
inline constexpr uint32_t kConnAtPageArea = 104;
inline constexpr uint32_t kConnAtIndex = 108;
inline constexpr uint32_t kConnAtIndexEnd = 112;
inline constexpr uint32_t kConnAtStatistics = 116;
inline constexpr uint32_t kConnAtSourceCount = 132;
inline constexpr uint32_t kConnAtExtensionLength = 136;
inline constexpr uint32_t kConnExtensionStart = 140;
inline constexpr uint32_t kConnMinHeaderSize = 144;
inline constexpr uint32_t kConnBucketCount = 196613;

// Feature records. The builder writes one coding of the feature flags: both
// end blocks stored and the attribute list always after the stretch lengths,
// so that expansion never needs the map record. The reader refuses any other.
inline constexpr uint32_t kConnFeatureHead = 20;
inline constexpr uint32_t kConnEndBlockBytes = 12;
inline constexpr uint32_t kConnFeatureFlags = (1u << 27) | (1u << 21);
inline constexpr uint32_t kConnMinEntries = 2;
inline constexpr uint32_t kConnMaxEntries = 8192;
inline constexpr uint32_t kConnMaxAttributeItems = 80;
inline constexpr int32_t kConnHeadingBias = 1440;  // quarter degrees
inline constexpr uint32_t kConnNodeHead = 12;      // y, x, two flags, m and L
inline constexpr uint32_t kConnMaxNodeLinks = 32;
inline constexpr uint32_t kConnMaxConditions = 255;

struct ConnEnd {
  bool stored = false;
  int32_t heading = 0;  // quarter degrees
  uint8_t flag = 0;
  uint8_t classHigh = 0;  // bits 29-31
  uint8_t classLow = 0;   // bits 27-28
  BinPoint point{};
};

struct ConnFeature {
  uint32_t offset = 0;
  RecordRef ref{};
  uint32_t feature = 0;
  uint32_t firstPoint = 0;
  uint32_t lastPoint = 0;
  uint32_t entryCount = 0;
  uint32_t flags = 0;
  ConnEnd ends[2];
  uint32_t entriesAt = 0;  // offsets inside the record
  uint32_t lengthsAt = 0;
  uint32_t attributesAt = 0;
  uint32_t attributeItems = 0;
};

// Checks the header (at least 144 bytes, and its whole header size readable)
// against the file's real length, keeps its fields and loads the bucket
// table: 1, -5 wrong version, -9 built for another source count, -128 a field
// out of its bounds, -7 a file shorter than the header says, -3 no memory.
int32_t ConnParseHeader(RouteContext* ctx, const uint8_t* header, uint64_t realLength);

struct ConnPointEntry {
  uint32_t position = 0;  // in the record's entry list
  uint32_t point = 0;
  uint32_t linkCount = 0;
  bool stop = false;
  uint8_t levels[4] = {};  // bits 29-31, 26-28, 23-25, 20-22
  uint32_t nodeOffset = 0;
};

struct ConnCondition {
  int32_t kind = 0;
  uint32_t identifier = 0;
};

struct ConnLinkPart {
  bool present = false;
  uint8_t sources = 0;   // the two attribute-source bits
  uint32_t heading = 0;  // BinAngle
  uint32_t conditionCount = 0;
  uint32_t conditionsAt = 0;  // file offset of the list, 0 for none
};

struct ConnLink {
  uint32_t offset = 0;
  bool skipped = false;  // below the level asked for; nothing more was read
  uint32_t featureOffset = 0;
  bool against = false;
  uint32_t entry = 0;
  uint32_t point = 0;
  int32_t level = 0;
  ConnLinkPart parts[2];  // forward, backward
};

struct ConnNode {
  BinPoint point{};
  uint8_t flags = 0;
  uint8_t spare = 0;
  uint8_t m = 0;
  uint32_t linkCount = 0;
  ConnLink links[kConnMaxNodeLinks];
};

// A memo of kept records holds as many as the handle's cache budget pays
// for, and never fewer than kConnMemoMinEntries: the prepared nodes stand in
// for the node tables that the budget bounds without a file.
inline constexpr size_t kConnMemoMinEntries = 1 << 18;

template <class T>
size_t connMemoLimit(int32_t cacheBudget) {
  return std::max(kConnMemoMinEntries, static_cast<size_t>(std::max(cacheBudget, 0)) / sizeof(T));
}

// A feature record read and checked once, and both directions of its
// attributes once interpreted under the reader's attribute cycle.
struct ConnKnownFeature {
  ConnFeature feature;
  bool interpreted = false;
  int32_t cycle = 0;
  FeatureTravelInfo travel{};
};

inline constexpr uint32_t kConnNoIndex = UINT32_MAX;

// The walk of a link end from its node to the next node of a search level,
// kept for the level it was last asked at: the search meets every node at
// the same few levels, mostly one.
struct ConnEndWalk {
  uint8_t level = 0;      // 0: not walked yet
  uint16_t position = 0;  // the far node's feature position
  uint32_t node = 0;      // its node record, 0 when the file has none there
  BinPoint point{};
  int32_t length = 0;
  // Where the node memo keeps that node, once it was seen there. It stays
  // right: the walk lives in the memo and goes when the memo is emptied.
  uint32_t nodeIndex = kConnNoIndex;
};

// A link end of a node as expansion meets it: the turn candidate that its
// link part gives under one attribute cycle of the reader (attributes
// interpreted, the stored heading, the first stretch's items), and its
// walk. Narrow fields keep a node of four ends within seven cache lines:
// an expansion reads every end of its node.
struct ConnNodeEnd {
  uint32_t featureOffset = 0;
  // The node record of the end's own point: this node's, or another's where
  // the end is a connector's far end or lies in another record.
  uint32_t pointNode = 0;
  RecordRef ref{};
  uint16_t feature = 0;
  uint16_t position = 0;
  uint32_t dirWord[2] = {};
  int32_t costA[2] = {};
  int32_t costB[2] = {};
  BinAngle heading = 0;  // leaving the node; the heading in the feature's order follows from step
  // Its road through the node, by direction of search (0 forward), as
  // pairing gave it at the node's paired level.
  BinAngle secondHeading[2] = {};
  // What the link adds to the node's direction counters by kind, kept on
  // the link's first end (a link that adds any has one).
  uint16_t linkCounts[3] = {};
  uint16_t itemsAt[2] = {};  // in the node's items, by direction of travel
  uint8_t itemCount[2] = {};
  int8_t linkLevel = 0;  // its link's level field: the search levels above it skip the link
  int8_t step = 0;
  bool restrictedStretch = false;
  uint8_t group[2] = {};
  ConnEndWalk walk;
};

inline constexpr uint32_t kConnInlineEnds = 4;

// What expansion takes from a node record, made once per attribute cycle of
// the reader. The ends of most nodes sit inside the entry, beside its
// header, so that a look-up waits for memory once rather than twice.
struct ConnKnownNode {
  bool prepared = false;
  int32_t cycle = 0;
  uint32_t offset = 0;  // its node record
  BinPoint point{};
  uint32_t endCount = 0;
  // The search level whose ends were last paired into roads, by direction
  // of search (0: none yet), and the turn table whose pairing penalties
  // that used.
  uint8_t pairedLevel[2] = {};
  uint8_t pairedTable[2] = {};
  ConnNodeEnd inlineEnds[kConnInlineEnds];
  std::vector<ConnNodeEnd> moreEnds;  // every end, where they do not fit inside
  std::vector<RestrictionEntry> items;

  // The ends, in the order gathering lists them.
  ConnNodeEnd* begin() { return endCount <= kConnInlineEnds ? inlineEnds : moreEnds.data(); }
  ConnNodeEnd* end() { return begin() + endCount; }
  const ConnNodeEnd* begin() const { return endCount <= kConnInlineEnds ? inlineEnds : moreEnds.data(); }
  const ConnNodeEnd* end() const { return begin() + endCount; }
};

// The connectivity file attached to a route handle, from disk or as an image.
struct ConnectivityState {
  // A file or an image is attached and checked: expansion reads it. The
  // builder sets it aside while it reads the map records.
  bool attached = false;
  int fd = -1;
  ConnPageCache* pages = nullptr;  // owned, while fd is open
  const uint8_t* image = nullptr;  // the caller's
  uint64_t imageLength = 0;
  uint32_t headerSize = 0;
  uint32_t fileSize = 0;
  int32_t versionMajor = 0;
  int32_t versionMinor = 0;
  int32_t baseLevel = 0;
  uint32_t parameterOffset = 0;
  uint32_t parameterLength = 0;
  uint8_t* parameterBuffer = nullptr;  // owned, from PathwerkReadConnParam
  uint32_t pageAreaOffset = 0;
  uint32_t indexOffset = 0;
  uint32_t indexEnd = 0;
  std::vector<uint32_t> buckets;  // the bucket table: list offsets, 0 for none
  // Feature records already read and checked, with their attributes as the
  // interpretation gave them, and node records, by record offset: expansion
  // meets the same few records at every node around them. Emptied when full
  // (connMemoLimit).
  ConnMemo<ConnKnownFeature> features;
  ConnMemo<ConnKnownNode> nodes;
};

inline bool connAttached(const ConnectivityState& c) { return c.fd >= 0 || c.image; }

// Detaches whatever is attached and frees what the state owns but the
// parameter buffer.
void connDetach(ConnectivityState& c);

// Copies length bytes at offset: 1, -128 when they leave the file or cross a
// 65,536-byte block, -7 when the page cannot be read.
int32_t connCopy(const ConnectivityState& c, uint64_t offset, uint32_t length, void* into);

struct ConnWalk {
  int64_t length = 0;
  uint32_t point = 0;
  ConnPointEntry entry;
  bool positionFromMap = false;  // no node record: the caller takes the point from the map
  BinPoint end{};
};

// 1 found with the record's offset, 0 absent, or a negative code.
int32_t ConnFindFeature(RouteContext* ctx, const RecordRef& ref, uint32_t feature, uint32_t* offset);
// Reads and checks the record at *offset (found first when *offset is 0): 1,
// 0 absent, or a negative code.
int32_t ConnReadFeature(RouteContext* ctx, const RecordRef& ref, uint32_t feature, uint32_t* offset, ConnFeature* out);
// As ConnReadFeature, with the record as kept: valid until the next record
// is read.
int32_t connKnownFeature(RouteContext* ctx, const RecordRef& ref, uint32_t feature, uint32_t* offset,
                         ConnKnownFeature** out);
// Both directions of f from its stored attribute list, as
// readFeatureTravelWanted gives them from the map record: 0 or a negative
// code.
int32_t ConnReadFeatureTravel(RouteContext* ctx, const ConnFeature& f, bool wantAgainst, bool wantAlong,
                              AttributeScratch* scratch);
// The entry at position: 1, or a negative code.
int32_t connReadEntry(RouteContext* ctx, const ConnFeature& f, uint32_t position, ConnPointEntry* out);
// 1 with the entry of point, 0 when the point has none, or a negative code.
int32_t ConnFindPoint(RouteContext* ctx, const ConnFeature& f, uint32_t point, ConnPointEntry* out);
// Walks from point by step (+1 or -1) to the next entry whose level for a
// walk arriving in that direction reaches level (1 to 7), that stops walks,
// or that ends the record: 1 or a negative code. A point between entries
// starts at the entry before it, and partial, the measure of the run from
// that entry to the point, is taken off the sum.
int32_t ConnWalkToNode(RouteContext* ctx, const ConnFeature& f, uint32_t point, int32_t step, int32_t level,
                       int64_t partial, ConnWalk* out);
int32_t ConnReadLink(RouteContext* ctx, uint32_t offset, int32_t level, ConnLink* out);
// Reads and checks the node record at offset, every link decoded, those of
// a level field below level marked skipped: 1 or a negative code.
int32_t ConnReadNode(RouteContext* ctx, uint32_t offset, int32_t level, ConnNode* out);
// The entry kept for the node record at offset, made unprepared on first
// use; hint is where the memo may keep it (kConnNoIndex: unknown). Valid
// until the next node is looked up.
ConnKnownNode* connKnownNode(RouteContext* ctx, uint32_t offset, uint32_t hint);
// The condition list of a link part (0 forward, 1 backward): the count
// written (at most max), or a negative code.
int32_t connReadConditions(RouteContext* ctx, const ConnLinkPart& part, ConnCondition* out, uint32_t max);

}  // namespace pathwerk
