// Shared pieces of the query walk: the text buffers of the current feature,
// the piece builder and the area closing, each in its own file.
#pragma once

#include <cstdint>

#include "decoded_record.h"
#include "query.h"

namespace geodex {

// ---- Texts (query_walk.cpp) ----------------------------------------------

// The text check of every class: the code's priority digit within the query's
// range and its subcategory in the class's mask.
bool passes(const QueryState& q, const char* code, int classIndex);

// The i-th accepted triple of the current feature.
TextRef acceptedText(Geodexer* handle, int32_t index);
// Keeps the accepted texts: copies the triple to the caller's three buffers.
void copyTriple(const TextRef& t, char* code, char* name, char* value);
// The code that stands for an area whose text was not recorded: the digit lo,
// the first character of the class-2 text, '2' and '-'.
void loDigitCode(const QueryState& q, char* code);
// Replaces the current texts by the given triples (all accepted).
void setTexts(Geodexer* handle, QueryState& q, const AreaText* texts, int32_t count);
// Fills out from q.outPoints, the texts and a zeroed piece record.
void fillAreaPiece(Geodexer* handle, QueryState& q, Piece* out);

// ---- Clipping pieces at the query ring (ring_clip.cpp) --------------------

// A decoded point with its outside bits against the source's ring.
PiecePoint makePiecePoint(const SourceQuery& sq, const BinPoint& p, uint32_t entry);
// Adds a point to the current piece under the polygon clip; sets
// q.pieceEnded when the piece is complete (501 points, or the walk left the
// ring).
void addPiecePoint(QueryState& q, const SourceQuery& sq, const PiecePoint& p);
// Runs the point through resolution thinning: the points to add go to
// q.carry.
void thinPoint(QueryState& q, const PiecePoint& p);
// At the end of a feature: the held-back point to q.carry.
void flushThinning(QueryState& q);
void resetThinning(QueryState& q);
// Copies the piece to the output buffer with its ends cut at the ring.
// Returns false when a two-point piece cannot be cut (it is dropped). For an
// area edge, the cut ends enter the crossing list.
bool finishPiece(Geodexer* handle, QueryState& q, const SourceQuery& sq, bool areaEdge);
// True when the segment from a to b lies wholly beyond one edge.
bool beyondOneEdge(const SourceQuery& sq, const PiecePoint& a, const PiecePoint& b);

// ---- Area closing (area_closing.cpp) ---------------------------------------

void resetAreaClosing(QueryState& q);
// Enters a crossing of an area edge with the ring.
void addAreaCrossing(QueryState& q, const BinPoint& point, int32_t edge, uint32_t position, int sign,
                     const TextRef& text);
// Offers the higher end of an area-edge segment to the top-vertex test.
void offerTopSegment(QueryState& q, const BinPoint& a, const BinPoint& b, const TextRef& text);
// Runs states 6 to 9: a piece count, -1 at the end of a source's areas, or
// kAreaContinue when the walk goes on in another state.
inline constexpr int32_t kAreaContinue = INT32_MIN;
int32_t areaStep(Geodexer* handle, QueryState& q, Piece* out);

}  // namespace geodex
