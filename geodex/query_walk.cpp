// The walk of a query: classes 2, 1 and 0 in turn, the sources taking part in
// index order, their records in the order of the record walk, and each
// feature that passes the filters decoded into pieces of at most 501 points.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "guard.h"
#include "handle.h"
#include "map_source.h"
#include "query_walk.h"
#include "record_envelope.h"
#include "record_walk.h"
#include "source_caches.h"

namespace geodex {

namespace {

constexpr uint32_t kMaxAccessCount = 0x7fffffff;
// Indexed like the work buffers: 0 for codes, 1 for names, 2 for values. The room is the longest
// text plus its terminator.
constexpr int32_t kTextRoom[3] = {kCodeChars + 1, kNameChars + 1, kValueChars + 1};
constexpr int32_t kTextGrowth[3] = {60, 510, 2510};
constexpr size_t kTextLimit[3] = {kCodeChars, kNameChars, kValueChars};
// Indexed by class index, to look up a class's entry in a source header.
constexpr char kClassChars[4] = {'0', '1', '2', 'B'};

// ---- Text buffers ----------------------------------------------------------

// Makes room for one more triple; false when a buffer cannot grow (the
// triple is then not taken).
bool reserveTriple(Geodexer* handle, QueryState& q) {
  for (int k = 0; k < 3; ++k) {
    // A buffer grows while it is missing, lacks room for one longest text, or is smaller than
    // twice the accepted text. With 100 bytes accepted and a size of 120, the last rule alone
    // takes a code buffer through 180 to 240.
    while (!handle->workBuffers[k] || handle->workSizes[k] - static_cast<int32_t>(q.textEnd[k]) < kTextRoom[k] ||
           handle->workSizes[k] < 2 * static_cast<int32_t>(q.textEnd[k])) {
      const int32_t size = handle->workSizes[k] + kTextGrowth[k];
      char* grown = static_cast<char*>(std::calloc(1, static_cast<size_t>(size)));
      // The old buffer is still in place here, so the texts accepted so far survive a failed
      // growth.
      if (!grown) return false;
      // Just the accepted bytes move over. Pointers taken from the old buffer, such as those in a
      // TextRef, are dead afterwards.
      if (handle->workBuffers[k]) std::memcpy(grown, handle->workBuffers[k], q.textEnd[k]);
      std::free(handle->workBuffers[k]);
      handle->workBuffers[k] = grown;
      handle->workSizes[k] = size;
    }
  }
  return true;
}

// Copies the triple behind the accepted ones; accept() keeps it.
bool stageTriple(Geodexer* handle, QueryState& q, const TextTriple& t) {
  if (!reserveTriple(handle, q)) return false;
  const char* fields[3] = {t.code, t.name, t.value};
  // textEnd stays where it is, so the next staged triple overwrites this one unless acceptStaged
  // is called first.
  for (int k = 0; k < 3; ++k) copyCut(handle->workBuffers[k] + q.textEnd[k], fields[k], kTextLimit[k]);
  return true;
}

// The pointers hold until the next stageTriple, which may replace the buffers or overwrite the
// text.
TextRef stagedText(Geodexer* handle, const QueryState& q) {
  return TextRef{handle->workBuffers[0] + q.textEnd[0], handle->workBuffers[1] + q.textEnd[1],
                 handle->workBuffers[2] + q.textEnd[2]};
}

// Steps over each text and its terminator, so accepted texts lie back to back: a code of 3
// characters moves the end by 4. acceptedText relies on this layout.
void acceptStaged(Geodexer* handle, QueryState& q) {
  for (int k = 0; k < 3; ++k)
    q.textEnd[k] += static_cast<uint32_t>(std::strlen(handle->workBuffers[k] + q.textEnd[k]) + 1);
  ++q.textCount;
}

// Forgets the texts by moving the ends back; the bytes stay until another triple is staged over
// them.
void clearTexts(QueryState& q) {
  std::fill(std::begin(q.textEnd), std::end(q.textEnd), 0u);
  q.textCount = 0;
}

// ---- Text checks -------------------------------------------------------------

char classCharOf(const char* code) { return code[0] && code[1] ? code[2] : 0; }

// Codes are compared by their first three characters alone: priority, sub-digit and class.
bool sameTriple(const TextRef& a, const TextRef& b) {
  return std::strncmp(a.code, b.code, 3) == 0 && std::strcmp(a.name, b.name) == 0 && std::strcmp(a.value, b.value) == 0;
}

// Keeps the state of the texts right after a 'B' text, for boundaryStep to go back to.
void saveBoundaryTexts(QueryState& q) {
  q.boundaryAccepted = true;
  std::copy(std::begin(q.textEnd), std::end(q.textEnd), std::begin(q.savedTextEnd));
  q.savedTextCount = q.textCount;
}

// The class handlers. The first text comes from the feature's descriptor;
// false from it skips the feature.
bool firstText(Geodexer* handle, QueryState& q, const TextTriple& t) {
  // The feature is decoded for its findings alone, so it goes on without a text.
  if (q.ignoreTexts) return true;
  const char cls = classCharOf(t.code);
  if (q.classIndex == 0 && cls != '0') return false;
  // When memory is short the text is left out, but the feature is still decoded.
  if (!stageTriple(handle, q, t)) return true;
  const char* code = stagedText(handle, q).code;
  switch (q.classIndex) {
    case 0:
    case 2:
      if (passes(q, code, q.classIndex)) acceptStaged(handle, q);
      break;
    case 1:
      // passes does not look at the class character, so '1' and 'B' are told apart here. A text
      // accepted by neither branch does not skip the feature, since a later one may still pass.
      if (cls == '1' && passes(q, code, 1)) {
        acceptStaged(handle, q);
      } else if (q.boundaryMode && cls == 'B' && passes(q, code, kClassB)) {
        acceptStaged(handle, q);
        saveBoundaryTexts(q);
      }
      break;
  }
  return true;
}

void nextText(Geodexer* handle, QueryState& q, const TextTriple& t) {
  // Once both sides have turned out to be the same area, further texts of the feature no longer
  // matter.
  if (q.ignoreTexts || q.sameAreaFeature) return;
  const char cls = classCharOf(t.code);
  if (q.classIndex == 0 && cls != '0') return;
  if (!stageTriple(handle, q, t)) return;
  const TextRef staged = stagedText(handle, q);
  switch (q.classIndex) {
    case 0:
      if (passes(q, staged.code, 0)) acceptStaged(handle, q);
      break;
    case 1:
      if (q.boundaryMode && cls == 'B') {
        if (passes(q, staged.code, kClassB)) {
          acceptStaged(handle, q);
          saveBoundaryTexts(q);
        }
      } else if (passes(q, staged.code, 1)) {
        acceptStaged(handle, q);
      }
      break;
    case 2:
      if (!passes(q, staged.code, 2)) break;
      if (q.textCount == 1 && sameTriple(staged, acceptedText(handle, 0))) {
        // The same area on both sides: an edge inside one area, not a border.
        q.sameAreaFeature = true;
        // Copied out before clearTexts, after which the next staged triple may overwrite these
        // bytes.
        copyCut(q.candidateText.code, staged.code, kCodeChars);
        copyCut(q.candidateText.name, staged.name, kNameChars);
        copyCut(q.candidateText.value, staged.value, kValueChars);
        clearTexts(q);
        break;
      }
      acceptStaged(handle, q);
      break;
  }
}

bool hasText(const QueryState& q) {
  // In boundary mode the 'B' text may come after some points, so points before it must not drop
  // the feature.
  if (q.classIndex == 1 && q.boundaryMode) return true;
  // Until the first class-2 feature has ended, one without an accepted text is decoded too,
  // because recordFindings needs to see its end.
  if (q.classIndex == 2 && q.firstFeaturePhase) return true;
  return q.textCount > 0;
}

bool isAreaEdge(const QueryState& q) { return q.classIndex == 2 && q.textCount > 0 && !q.sameAreaFeature; }

// ---- Classes and sources -------------------------------------------------------

uint32_t classMatchMask(const QueryState& q, int classIndex) {
  // Boundaries are walked together with class 1, so a 'B' filter alone is enough to start that
  // class.
  return q.classes[classIndex].mask | (classIndex == 1 ? q.classes[kClassB].mask : 0);
}

// Lowers the class index to the next class with a nonzero mask.
bool nextClass(QueryState& q) {
  // Decrements before it tests, so the caller starts one above the first class to try. When no
  // class is left the index is -1.
  while (--q.classIndex >= 0)
    if (classMatchMask(q, q.classIndex)) return true;
  return false;
}

bool holdsClass(const QueryState& q, const TgxSource* source, int classIndex) {
  // A range that reaches outside 1 to 8 matches no header entry.
  if (q.lo < 1 || q.hi > 8) return false;
  const ClassPriorities* entry = source->header.classEntry(static_cast<uint8_t>(kClassChars[classIndex]));
  if (!entry) return false;
  const uint32_t priorities = priorityMaskOf(q.lo, q.hi);
  // Each digit of the class text selects one priority word of the entry. With text "13" and
  // priorities 2 to 3, the source is taken if word 0 or word 2 has a bit of 0x6.
  for (const char* c = q.classes[classIndex].text; *c; ++c)
    if (*c >= '1' && *c <= '7' && (entry->priorities[*c - '1'] & priorities)) return true;
  return false;
}

bool takesSource(Geodexer* handle, const QueryState& q, int32_t s) {
  if (!sourceTakesPart(handle, s)) return false;
  const TgxSource* source = handle->sources[s];
  // Version 0 sources are taken without looking at header entries, so their features are sorted
  // out one by one in the walk.
  if (source->header.isVersion0()) return true;
  return holdsClass(q, source, q.classIndex) || (q.classIndex == 1 && holdsClass(q, source, kClassB));
}

void startSource(Geodexer* handle, QueryState& q) {
  TgxSource* source = handle->sources[q.source];
  resetRecordWalk(source);
  source->failed = false;  // reports the reads of this walk only
  q.boundaryMode = q.classIndex == 1 && q.classes[kClassB].mask != 0;
  // Area closing follows the records of each source separately, so its state starts afresh here.
  if (q.classIndex == 2) resetAreaClosing(q);
  q.state = QueryStep::kNextRecord;
}

// The current record's body: the walk keeps only its key and part, since the
// cache may drop the body while the client works between two calls.
bool refreshBody(Geodexer* handle, QueryState& q, TgxSource* source) {
  PartRead read;
  if (findPart(source->caches, q.recordKey, q.recordPart, &read)) {
    q.body = read.body;
    return true;
  }
  // No longer cached, so the part is read again, with a block size of at least 1. A false return
  // makes the walk give up this source.
  uint32_t offset = 0, end = 0;
  if (readRecordPart(handle, source, q.recordKey, q.recordPart, std::max(handle->blockReadKb, 1), &read, &offset,
                     &end) != PartResult::kRead)
    return false;
  q.body = read.body;
  return true;
}

// Has to run before firstText and before ignoreTexts is set, because it clears both the texts and
// that flag.
void startFeature(QueryState& q) {
  clearTexts(q);
  q.entryCursor = 0;
  q.hadPoint = false;
  q.sameAreaFeature = false;
  q.boundaryAccepted = false;
  q.ignoreTexts = false;
  q.piece.clear();
  q.carry.clear();
  q.pieceEnded = false;
  q.flushed = false;
  q.hasPrevious = false;
  resetThinning(q);
}

void fillPiece(Geodexer* handle, QueryState& q, Piece* out, uint32_t firstEntry, uint32_t lastEntry, uint16_t flags) {
  // The piece borrows the query's buffer; its points hold until the next piece is built.
  out->points = q.outPoints.data();
  out->count = static_cast<int32_t>(q.outPoints.size());
  out->record = RouteRecord{RecordRef{q.recordKey, static_cast<uint16_t>(q.source), q.recordPart},
                            static_cast<uint16_t>(q.feature), static_cast<uint16_t>(firstEntry),
                            static_cast<uint16_t>(lastEntry), flags};
  out->textCount = q.textCount;
  // With no texts the fields are empty strings, so copyTriple needs no null test.
  out->text = q.textCount > 0 ? acceptedText(handle, 0) : TextRef{"", "", ""};
  q.readIndex = 0;
  // Remembered for TgxFeatureMetaData calls that name no source.
  q.lastSource = q.source;
}

// Starts the next piece of the feature with the last point of the one just
// returned, so that pieces join.
void continuePiece(QueryState& q) {
  // Taken by value because clear() would destroy the element. The piece must hold at least one
  // point.
  const PiecePoint last = q.piece.back();
  q.piece.clear();
  q.piece.push_back(last);
  q.pieceEnded = false;
}

// Handles a complete piece: true when it is returned.
bool takePiece(Geodexer* handle, QueryState& q, const SourceQuery& sq, Piece* out, bool featureEnd) {
  const size_t n = q.piece.size();
  const bool edge = isAreaEdge(q);
  // A lone point is a piece only at the end of a feature whose first text is of class '0', and
  // only if it is not outside. Elsewhere it is just the joint left by continuePiece.
  if (n == 1) {
    const bool keep =
        featureEnd && q.textCount > 0 && classCharOf(acceptedText(handle, 0).code) == '0' && !q.piece[0].isOutside;
    if (!keep) return false;
    q.outPoints.assign(1, q.piece[0].p);
  } else if (n == 0 || !finishPiece(handle, q, sq, edge)) {
    return false;
  }
  // In class 2 just the edges between different areas are returned; the others serve the findings.
  if (q.classIndex == 2 && !edge) return false;
  fillPiece(handle, q, out, q.piece.front().entry, q.piece.back().entry, kPieceFlags);
  if (q.classIndex == 2) ++q.areaPieces;
  return true;
}

void recordFindings(Geodexer* handle, QueryState& q) {
  // Tested first because clearTexts has left textCount at 0 for such a feature, which would
  // otherwise count as one without text.
  if (q.sameAreaFeature) {
    // The first area found this way stays the candidate; later ones do not replace it.
    if (!q.findingSameArea) {
      q.findingSameArea = true;
      q.candidate = q.candidateText;
    }
  } else if (q.textCount > 0) {
    q.findingAreaEdge = true;
  } else {
    q.findingNoText = true;
  }
  (void)handle;
  // From here on the walk skips features of other classes, and hasText asks for an accepted text
  // again.
  q.firstFeaturePhase = false;
}

// Boundary mode: each segment after an accepted 'B' text is a piece of its
// own. True when a piece is ready.
bool boundaryStep(Geodexer* handle, QueryState& q, const SourceQuery& sq, const PiecePoint& p, Piece* out) {
  const PiecePoint previous = q.previous;
  const bool hadPrevious = q.hasPrevious;
  // Updated even while no 'B' text has been accepted, so the first segment after one has its start
  // point.
  q.previous = p;
  q.hasPrevious = true;
  if (!hadPrevious || !q.boundaryAccepted) return false;
  // Such a segment gives no piece, and texts accepted since the last 'B' text are dropped again.
  if (beyondOneEdge(sq, previous, p)) {
    std::copy(std::begin(q.savedTextEnd), std::end(q.savedTextEnd), std::begin(q.textEnd));
    q.textCount = q.savedTextCount;
    return false;
  }
  q.outPoints.assign({previous.p, p.p});
  fillPiece(handle, q, out, previous.entry, p.entry, kBoundaryPieceFlags);
  return true;
}

// Decodes the current feature's entries until a piece is ready (true) or the
// feature ends without one (false; the walk moves to the next feature).
bool decodeFeature(Geodexer* handle, QueryState& q, TgxSource* source, Piece* out) {
  const SourceQuery& sq = q.sources[static_cast<size_t>(q.source)];
  // Rebuilt on every call from q.body, which refreshBody may have replaced; the place within the
  // feature is kept in q.entryCursor.
  const DecodedPart part(q.body, source->descriptorSize);
  const FeatureDescriptor d = part.descriptor(q.feature);
  // The piece returned by the previous call is still in q.piece, and its last point opens the new
  // one.
  if (q.state == QueryStep::kContinue) continuePiece(q);
  q.state = QueryStep::kDecode;
  // A piece that ended before the feature did: returned (true) or dropped,
  // and the next piece starts from its last point.
  auto pieceEnded = [&]() {
    // Set before takePiece so that, if the piece is returned, the next call resumes in the middle
    // of this feature.
    q.state = QueryStep::kContinue;
    if (takePiece(handle, q, sq, out, false)) return true;
    continuePiece(q);
    q.state = QueryStep::kDecode;
    return false;
  };
  for (;;) {
    // Points waiting in carry come before those not yet read, so they are used up before the next
    // entry. A return from inside the loop leaves the rest for the next call.
    while (!q.carry.empty()) {
      const PiecePoint p = q.carry.front();
      q.carry.erase(q.carry.begin());
      addPiecePoint(q, sq, p);
      if (q.pieceEnded && pieceEnded()) return true;
    }
    if (q.entryCursor < d.entryCount) {
      // Advanced before the entry is handled, so a return below resumes at the following one.
      const uint32_t position = q.entryCursor++;
      const uint16_t e = part.entry(d, position);
      // An entry is either a switch to another text or the index of a point; the switch bit tells
      // which.
      if (e & kTextSwitchBit) {
        nextText(handle, q, part.text(e & kEntryValueMask));
        continue;
      }
      if (!q.hadPoint) {
        if (!hasText(q)) {
          q.state = QueryStep::kNextFeature;  // dropped: no accepted text before its first point
          return false;
        }
        q.hadPoint = true;
      }
      // The entry position travels with the point and becomes the first or last entry in the
      // piece's record.
      const PiecePoint p = makePiecePoint(sq, part.point(e), position);
      // Boundary segments go out one by one, without thinning and without being collected into
      // longer pieces.
      if (q.boundaryMode) {
        if (boundaryStep(handle, q, sq, p, out)) return true;
        continue;
      }
      if (q.resolutionMask == 0) {
        addPiecePoint(q, sq, p);
        if (q.pieceEnded && pieceEnded()) return true;
      } else {
        thinPoint(q, p);
      }
      continue;
    }
    // Runs once per feature. The continue sends any points left by the flush through the carry
    // loop before the feature is closed.
    if (!q.flushed) {
      q.flushed = true;
      flushThinning(q);
      continue;
    }
    // The end of the feature's entries.
    q.state = QueryStep::kNextFeature;
    // The state is already kNextFeature here, so the next call goes on with another feature
    // whether or not this piece is returned.
    const bool returned = !q.boundaryMode && takePiece(handle, q, sq, out, true);
    if (q.classIndex == 2) recordFindings(handle, q);
    return returned;
  }
}

int32_t walk(Geodexer* handle, QueryState& q, Piece* out) {
  // Between two calls the client may have made the cache drop the record
  // whose features the walk is going through.
  if (q.state == QueryStep::kNextFeature && !refreshBody(handle, q, handle->sources[q.source])) {
    // The source is given up, so the call after the error goes on with the next one.
    q.state = QueryStep::kNextSource;
    return fail(handle, GEODEX_ERR_ARGUMENT);
  }
  for (;;) {
    switch (q.state) {
      case QueryStep::kFinished: return 0;
      case QueryStep::kNextSource:
        if (++q.source >= handle->sourceCount) {
          // Back to -1 because the next class walks the sources again from the first.
          q.source = -1;
          if (!nextClass(q)) q.state = QueryStep::kFinished;
          break;
        }
        if (takesSource(handle, q, q.source)) startSource(handle, q);
        break;
      case QueryStep::kNextRecord: {
        // The state is left alone, so if the client clears the flag, the next call goes on with
        // the same record step.
        if (q.abortFlag && *q.abortFlag) return fail(handle, GEODEX_ERR_ABORTED);
        TgxSource* source = handle->sources[q.source];
        const uint8_t* body = handle->recordWalk ? handle->recordWalk(handle, source) : nullptr;
        if (!body) {
          // A null body stands for both the end of the records and a failed read; the failed flag
          // separates them.
          if (source->failed) {
            q.state = QueryStep::kNextSource;
            return fail(handle, GEODEX_ERR_ARGUMENT);
          }
          // Class 2 has area steps to do after a source's records; the other classes move straight
          // on.
          q.state = q.classIndex == 2 ? QueryStep::kAreaStart : QueryStep::kNextSource;
          break;
        }
        q.body = body;
        // Key and part are enough for refreshBody to find this record again in a later call.
        q.recordKey = source->walk.key;
        q.recordPart = source->walk.part;
        q.nextFeature = 0;
        q.state = QueryStep::kNextFeature;
        break;
      }
      case QueryStep::kNextFeature: {
        TgxSource* source = handle->sources[q.source];
        const DecodedPart part(q.body, source->descriptorSize);
        if (q.nextFeature >= part.featureCount()) {
          q.state = QueryStep::kNextRecord;
          break;
        }
        // Advanced before the filters, so each break below moves on to the next feature.
        q.feature = q.nextFeature++;
        const FeatureDescriptor d = part.descriptor(q.feature);
        // Counted before the filters, so features that are skipped count as well. Stopping at the
        // maximum keeps the counter from wrapping.
        if (source->featureAccesses < kMaxAccessCount) ++source->featureAccesses;
        if (!(d.bitSet & q.priorityMask)) break;
        startFeature(q);
        if (!(d.bitSet & classMatchMask(q, q.classIndex))) {
          // Before the first class-2 feature ends, a feature of another class
          // is decoded all the same (texts ignored): it tells whether the
          // window lies in open land.
          if (q.classIndex != 2 || !q.firstFeaturePhase) break;
          q.ignoreTexts = true;
        }
        // The state is still kNextFeature, so a refused first text just moves the walk on.
        if (!firstText(handle, q, part.text(d.textOffset))) break;
        q.state = QueryStep::kDecode;
        if (decodeFeature(handle, q, source, out)) return out->count;
        break;
      }
      case QueryStep::kContinue:
      case QueryStep::kDecode: {
        TgxSource* source = handle->sources[q.source];
        if (!refreshBody(handle, q, source)) {
          q.state = QueryStep::kNextSource;
          return fail(handle, GEODEX_ERR_ARGUMENT);
        }
        if (decodeFeature(handle, q, source, out)) return out->count;
        break;
      }
      case QueryStep::kAreaStart:
      case QueryStep::kAreasSideBySide:
      case QueryStep::kAreasNested:
      case QueryStep::kAreaEnd: {
        const int32_t r = areaStep(handle, q, out);
        // Any value but kAreaContinue ends the call: a piece, the end or an error.
        if (r != kAreaContinue) return r;
        break;
      }
    }
  }
}

}  // namespace

// A code starts with its priority digit and then the sub-digit: "23" is priority 2 and sub 2,
// which needs the class's base word shifted by two in the mask. A code shorter than two characters
// fails.
bool passes(const QueryState& q, const char* code, int classIndex) {
  if (!code[0] || !code[1]) return false;
  const int priority = code[0] - '0';
  const int sub = code[1] - '1';
  if (priority < q.lo || priority > q.hi || sub < 0 || sub > 6) return false;
  return ((kClassBaseWords[classIndex] << sub) & q.classes[classIndex].mask) != 0;
}

// Walks from the first text over index terminators, so index must be below textCount. The pointers
// hold until the buffers grow or the texts are replaced.
TextRef acceptedText(Geodexer* handle, int32_t index) {
  const char* p[3] = {handle->workBuffers[0], handle->workBuffers[1], handle->workBuffers[2]};
  for (int32_t i = 0; i < index; ++i)
    for (int k = 0; k < 3; ++k) p[k] += std::strlen(p[k]) + 1;
  return TextRef{p[0], p[1], p[2]};
}

// The code buffer is required, name and value may be null. Each buffer needs room for the longest
// text and its terminator.
void copyTriple(const TextRef& t, char* code, char* name, char* value) {
  copyCut(code, t.code, kCodeChars);
  if (name) copyCut(name, t.name, kNameChars);
  if (value) copyCut(value, t.value, kValueChars);
}

// Builds a class-2 code from the lowest priority and the first character of the class text:
// priority 1 and text "37" give "132-". The clamp keeps the priority to one digit, and code needs
// five bytes.
void loDigitCode(const QueryState& q, char* code) {
  code[0] = static_cast<char>('0' + std::clamp(q.lo, 0, 9));
  code[1] = q.classes[2].text[0] ? q.classes[2].text[0] : '1';
  code[2] = '2';
  code[3] = '-';
  code[4] = 0;
}

// Replaces the accepted texts without applying the filters; a triple that cannot be staged is left
// out.
void setTexts(Geodexer* handle, QueryState& q, const AreaText* texts, int32_t count) {
  clearTexts(q);
  for (int32_t i = 0; i < count; ++i)
    if (stageTriple(handle, q, TextTriple{texts[i].code, texts[i].name, texts[i].value})) acceptStaged(handle, q);
}

void fillAreaPiece(Geodexer* handle, QueryState& q, Piece* out) {
  out->points = q.outPoints.data();
  out->count = static_cast<int32_t>(q.outPoints.size());
  // The record stays empty, since this piece is not tied to a single feature and entry range.
  out->record = RouteRecord{};
  out->textCount = q.textCount;
  out->text = q.textCount > 0 ? acceptedText(handle, 0) : TextRef{"", "", ""};
  q.readIndex = 0;
  q.lastSource = q.source;
  ++q.areaPieces;
}

void resetQuery(Geodexer* handle) {
  QueryState& q = *handle->query;
  handle->lastError = 0;
  // Without a limit set by the client, the query covers the handle's full range.
  if (!q.prioritySet) {
    q.lo = handle->lowLevel;
    q.hi = handle->highLevel;
  }
  resetAreaClosing(q);
  q.source = -1;
  // nextClass decrements first, so this start value is not itself tried as a class.
  q.classIndex = kClassB;
  // With no class filter set there is nothing to walk, and the first call returns 0.
  q.state = nextClass(q) ? QueryStep::kNextSource : QueryStep::kFinished;
  // Computed here from the range in force, so a range set during a walk reaches this mask at the
  // next reset.
  q.priorityMask = priorityMaskOf(q.lo, q.hi);
  q.outPoints.clear();
  clearTexts(q);
}

int32_t nextPiece(Geodexer* handle, Piece* out) {
  QueryState& q = *handle->query;
  *out = Piece{};
  const int32_t r = walk(handle, q, out);
  // At the end of the walk lastError is left as it was; it is cleared when a piece is returned.
  if (r > 0) handle->lastError = 0;
  if (r <= 0) {
    out->record = RouteRecord{};
    out->points = q.outPoints.data();
    out->text = TextRef{"", "", ""};
  }
  return r;
}

int32_t nextAttr(Geodexer* handle, char* code, char* name, char* value) {
  QueryState& q = *handle->query;
  if (q.readIndex >= q.textCount) return 0;
  copyTriple(acceptedText(handle, q.readIndex), code, name, value);
  // Counts the text just copied: with three texts and the first already read, the calls return 2,
  // 1 and then 0.
  return q.textCount - q.readIndex++;
}

}  // namespace geodex

using namespace geodex;

extern "C" {

void GeodexerReset(Geodexer* handle) {
  if (!handleIsValid(handle) || !handle->query) return;
  resetQuery(handle);
}

int32_t TgxBinReaderNextFeature(Geodexer* handle, char* code, char* name, char* value, int32_t* textCount,
                                RouteRecord* piece, BinPoint** points) {
  // The second function passed to guarded puts the walk in its finished state, in which calls
  // return 0 until the next reset.
  return guarded(
      handle,
      [&]() -> int32_t {
        if (!handleIsValid(handle)) return 0;
        if (!code || !points || !handle->query) return fail(handle, GEODEX_ERR_ARGUMENT);
        Piece p;
        const int32_t r = nextPiece(handle, &p);
        // Written for every result; without a piece it is an empty record. *points is set only
        // when there is one.
        if (piece) *piece = p.record;
        if (textCount) *textCount = r > 0 ? p.textCount : 0;
        if (r > 0) {
          copyTriple(p.text, code, name, value);
          // The first text has just been copied out, so GeodexerNextAttr goes on with the second.
          handle->query->readIndex = p.textCount > 0 ? 1 : 0;
          *points = const_cast<BinPoint*>(p.points);
        }
        return r;
      },
      [&] { handle->query->state = QueryStep::kFinished; });
}

int32_t GeodexerNextAttr(Geodexer* handle, char* code, char* name, char* value) {
  if (!handleIsValid(handle)) return 0;
  if (!code || !handle->query) return fail(handle, GEODEX_ERR_ARGUMENT);
  return nextAttr(handle, code, name, value);
}

int32_t TgxBinReaderNext(Geodexer* handle, char* codes, char* names, char* values, int32_t* textCount, uintptr_t,
                         BinPoint** points) {
  if (!handleIsValid(handle)) return 0;
  if (!codes || !names || !values || !textCount || !points) return fail(handle, GEODEX_ERR_ARGUMENT);
  const int32_t r = TgxBinReaderNextFeature(handle, codes, names, values, textCount, nullptr, points);
  if (r < 1) return r;
  // The three outputs hold their strings back to back, each with its terminator, so they need room
  // for all texts of the piece together.
  char* c = codes + std::strlen(codes) + 1;
  char* n = names + std::strlen(names) + 1;
  char* v = values + std::strlen(values) + 1;
  for (int32_t i = 1; i < *textCount; ++i) {
    const int32_t left = GeodexerNextAttr(handle, c, n, v);
    if (left < 1) {
      // Emptying the first strings keeps the client from reading an incomplete list as a full one.
      codes[0] = names[0] = values[0] = 0;
      return left < 0 ? left : fail(handle, GEODEX_ERR_ARGUMENT);
    }
    c += std::strlen(c) + 1;
    n += std::strlen(n) + 1;
    v += std::strlen(v) + 1;
  }
  return r;
}

}  // extern "C"
