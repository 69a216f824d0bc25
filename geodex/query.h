// The query side of the reader: the filter state a client sets, the walk
// that turns the records of a query into feature pieces, and the internal
// entry points that other parts of the reader (the nearest search, the ray
// walk) build on. The C exports are thin wrappers over these.
#pragma once

#include <cstdint>
#include <vector>

#include "decoded_record.h"
#include "geodex.h"

namespace geodex {

// ---- Limits -------------------------------------------------------------

inline constexpr int kClassCount = 6;  // 0, 1, 2, 'B', 'R', 'S'
inline constexpr int kClassB = 3;
inline constexpr int kClassR = 4;
inline constexpr int kClassTextChars = 9;
inline constexpr int32_t kPieceMaxPoints = 501;
inline constexpr int32_t kMaxRingVertices = 500;
inline constexpr int32_t kMaxCrossings = 500;
inline constexpr int32_t kMaxAreaTexts = 100;
inline constexpr int kMaxTopRecords = 10;
inline constexpr int kMaxEdgeWords = (kMaxRingVertices + 4 + 63) / 64;
inline constexpr uint16_t kPieceFlags = 0x0400;
inline constexpr uint16_t kBoundaryPieceFlags = 0x4200;
// Base word of each class in the feature bit set; the subcategory digit c
// shifts it left by c - '1'.
inline constexpr uint32_t kClassBaseWords[kClassCount] = {0x00000100, 0x00000100, 0x01010000,
                                                          0x00000100, 0x00000100, 0x00000000};

// ---- Filter state --------------------------------------------------------

struct ClassFilter {
  char text[kClassTextChars + 1] = {};
  uint32_t mask = 0;  // subcategory bits in the feature bit-set layout
};

// The filters the nearest search saves before it sets up its own query and
// restores afterwards.
struct FilterBlock {
  BinRect polygonRect{};
  int32_t lo = 0, hi = 0;
  bool prioritySet = false;
  ClassFilter classes[kClassCount];
};

// Outside bits of a point against the edges of a clipped ring: bit i set when
// the point lies strictly right of edge i (from vertex i - 1 to vertex i; edge
// 0 from the last vertex). Rings hold up to kMaxRingVertices + 4 edges.
struct EdgeBits {
  uint64_t w[kMaxEdgeWords] = {};
};

// An edge parallel to an axis at coordinate `at`: a point lies strictly
// right of it when beyond `at` on the side its direction gives.
struct AxisEdge {
  bool horizontal;
  bool increasing;  // the edge runs towards larger x (horizontal) or y
  int32_t at;
};

// The query ring of one source, clipped to the source's rectangle, with
// counter-clockwise orientation (the inside lies left of every edge).
struct SourceQuery {
  bool takesPart = false;
  bool clips = false;  // some part of the source's rectangle lies outside the ring
  BinRect rect{};      // the ring's rectangle (the source's query rectangle)
  BinRect box{};       // the ring's rectangle cut to the source's rectangle
  std::vector<BinPoint> ring;
  std::vector<uint32_t> positions;  // cumulative ring positions, one per vertex
  int32_t words = 0;                // 64-bit words of EdgeBits in use
  // A ring of four axis-parallel edges (a rectangle query) gets its outside
  // bits from comparisons instead of cross products.
  bool ringIsBox = false;
  AxisEdge boxEdges[4] = {};
};

// ---- Walk state ------------------------------------------------------------

enum class QueryStep : int32_t {
  kFinished = 0,
  kNextSource = 1,
  kNextRecord = 2,
  kNextFeature = 3,
  kContinue = 4,
  kDecode = 5,
  kAreaStart = 6,
  kAreasSideBySide = 7,
  kAreasNested = 8,
  kAreaEnd = 9,
};

struct PiecePoint {
  BinPoint p;
  uint32_t entry;
  EdgeBits outside;
  bool isOutside;
};

struct Crossing {
  int64_t key;   // 2 x ring position, + 1 when entering
  int16_t sign;  // +1 entering, -1 leaving
  int32_t edge;  // index of the ring edge crossed
  int16_t text;  // index into the area texts, -1 when the table was full
  BinPoint point;
};

struct AreaText {
  char code[kCodeChars + 1];
  char name[kNameChars + 1];
  char value[kValueChars + 1];
  int16_t balance;
};

struct TopRecord {
  BinPoint other;
  AreaText text;
};

// One text triple copied out of the record: pointers into the handle's text
// buffers.
using TextRef = TextTriple;

struct QueryState {
  // Filters.
  int32_t lo = 0, hi = 0;
  bool prioritySet = false;
  uint32_t priorityMask = 0;
  ClassFilter classes[kClassCount];
  BinRect polygonRect{};
  bool polygonSet = false;
  std::vector<BinPoint> polygon;  // the ring as accepted (counter-clockwise)
  std::vector<SourceQuery> sources;
  int32_t resolution = 0;
  uint32_t resolutionMask = 0;  // 0: no thinning
  uint8_t* abortFlag = nullptr;

  // Walk.
  QueryStep state = QueryStep::kFinished;
  int classIndex = 0;
  int32_t source = -1;
  uint32_t recordKey = 0;
  uint16_t recordPart = 0;
  const uint8_t* body = nullptr;
  uint32_t nextFeature = 0;
  uint32_t feature = 0;
  uint32_t entryCursor = 0;
  uint32_t featureBits = 0;
  bool boundaryMode = false;
  bool boundaryAccepted = false;
  bool hadPoint = false;
  bool ignoreTexts = false;
  bool flushed = false;      // the feature's held-back point went out
  bool hasPrevious = false;  // boundary mode: the point before
  PiecePoint previous{};

  // Texts of the current feature, in the handle's three text buffers.
  uint32_t textEnd[3] = {};
  int32_t textCount = 0;
  uint32_t readCursor[3] = {};
  int32_t readIndex = 0;
  uint32_t savedTextEnd[3] = {};
  int32_t savedTextCount = 0;

  // The piece being built.
  std::vector<PiecePoint> piece;
  std::vector<PiecePoint> carry;  // points waiting for the next piece
  bool pieceEnded = false;

  // Resolution thinning of the current feature.
  bool thinHasLast = false;
  BinPoint thinLast{};
  bool thinHasPending = false;
  PiecePoint thinPending{};
  bool thinHasExtreme[4] = {};
  PiecePoint thinExtreme[4];  // smaller x, larger x, smaller y, larger y

  // Area closing of class 2 (per source).
  bool firstFeaturePhase = true;
  bool sameAreaFeature = false;
  bool findingAreaEdge = false;
  bool findingSameArea = false;
  bool findingNoText = false;
  AreaText candidate{};
  AreaText candidateText{};  // the current feature's same-area triple
  std::vector<Crossing> crossings;
  std::vector<AreaText> areaTexts;
  std::vector<int16_t> stack;
  bool hasTop = false;
  BinPoint top{};
  int topSide = 0;
  TopRecord topRecords[kMaxTopRecords];
  int topCount = 0;
  int32_t cursor = -1;
  int32_t pairsLeft = 0;
  int32_t stretchesLeft = 0;
  bool applyStart = false;
  int32_t areaPieces = 0;

  // Metadata lines of GeodexerNextAnnotation.
  int32_t annotationSource = -1;
  size_t annotationLine = 0;

  // Degree output.
  std::vector<double> degreePoints;

  // Output of the last piece.
  std::vector<BinPoint> outPoints;
  RouteRecord outPiece{};
  int32_t lastSource = 0;
};

// The query state of a handle (made with the handle); null only when the
// handle could not get its memory.
QueryState* queryOf(Geodexer* handle);
QueryState* newQueryState();
void deleteQueryState(QueryState* state);

// ---- Internal API -----------------------------------------------------------
// All take a valid handle.

// Filters, as the C setters. Return the same results.
int32_t setPriorityLimit(Geodexer* handle, int32_t a, int32_t b);
int32_t setClassText(Geodexer* handle, int classIndex, const char* text);
int32_t setPolygonLimit(Geodexer* handle, const BinPoint* ring, int32_t count);
int32_t setResolution(Geodexer* handle, int32_t value);
void clearResolution(Geodexer* handle);
// The subcategory bits a class text selects.
uint32_t classMaskOf(int classIndex, const char* text);

FilterBlock saveFilters(Geodexer* handle);
// Puts back the polygon's rectangle, the priority range and the class texts
// and masks. The query polygon itself, its per-source rings and the walk stay
// as they are: a client resets its query after a nearest search.
void restoreFilters(Geodexer* handle, const FilterBlock& block);

// Rewinds the walk (GeodexerReset).
void resetQuery(Geodexer* handle);

// One piece of the walk: what TgxBinReaderNextFeature returns, without
// copying the texts. On a result >= 1, points/count, the piece record and the
// first accepted triple are set; the further triples follow in the handle's
// text buffers (nextAttr).
struct Piece {
  const BinPoint* points = nullptr;
  int32_t count = 0;
  RouteRecord record{};
  TextRef text{};
  int32_t textCount = 0;
};
int32_t nextPiece(Geodexer* handle, Piece* out);
// Copies the next accepted triple of the current piece (GeodexerNextAttr).
int32_t nextAttr(Geodexer* handle, char* code, char* name, char* value);

// True when source (0-based) takes part in the current query.
bool sourceTakesPart(Geodexer* handle, int32_t source);
// The priority mask (bit p - 1 for lo <= p <= hi) of the current filters.
uint32_t priorityMaskOf(int32_t lo, int32_t hi);

// Clips a ring to a rectangle (x0 <= x1, y0 <= y1). A ring that encloses the
// rectangle gives the rectangle. At most kMaxRingVertices vertices.
void clipRingToRect(const BinRect& rect, const BinPoint* ring, int32_t count, std::vector<BinPoint>* out);

// The ray walk used by the area closing: hits of the segments the ray from
// centre towards a nearby qualifying feature crosses first.
int32_t rayWalk(Geodexer* handle, int32_t source, const BinPoint& centre, int32_t startLevel, GeodexQualFn qualify,
                uintptr_t context, RouteRecord* hits, int32_t maxHits);

// One text triple of a feature or of its run (index from 0 over both), as
// TgxFeatureOneAttr: count - index, 0 past the end, -2, -13.
int32_t featureOneAttr(Geodexer* handle, const RouteRecord& record, int32_t index, char* code, char* name, char* value,
                       bool withEdits);

// Degrees to map units (rounded half away from zero) and back, as the
// degree forms convert.
int32_t degreesToUnits(double degrees);
double unitsToDegrees(int32_t units);

// The vector from a to b. Map positions lie within 2^28 of each other, so
// their difference fits; positions beyond the map-unit range (a damaged file)
// wrap instead of overflowing.
inline BinPoint vectorBetween(const BinPoint& a, const BinPoint& b) {
  return BinPoint{static_cast<int32_t>(static_cast<uint32_t>(b.x) - static_cast<uint32_t>(a.x)),
                  static_cast<int32_t>(static_cast<uint32_t>(b.y) - static_cast<uint32_t>(a.y))};
}

}  // namespace geodex
