// Closing the areas of a source after its class-2 records are used up: the
// crossings of area edges with the query ring are sorted along the ring and
// joined by border pieces, so that every area cut by the window comes back as
// edge pieces plus border pieces. A window that no edge crosses is decided by
// the top vertex of the edges inside it, a same-area edge, or the ray walk.
#include <algorithm>
#include <cstring>

#include "handle.h"
#include "query_walk.h"

namespace geodex {

namespace {

constexpr int32_t kRayHits = 16;
constexpr int32_t kRayStartLevel = 1;

bool sameText(const AreaText& a, const TextRef& t) {
  return std::strncmp(a.code, t.code, 3) == 0 && std::strcmp(a.name, t.name) == 0 && std::strcmp(a.value, t.value) == 0;
}

AreaText areaTextOf(const TextRef& t) {
  AreaText a{};
  copyCut(a.code, t.code, kCodeChars);
  copyCut(a.name, t.name, kNameChars);
  copyCut(a.value, t.value, kValueChars);
  return a;
}

// The heap sort whose order of equal keys the border pieces depend on.
void sortCrossings(std::vector<Crossing>& list) {
  const int32_t n = static_cast<int32_t>(list.size());
  if (n < 2) return;
  int32_t l = n / 2, r = n - 1;
  for (;;) {
    Crossing taken;
    if (l > 0) {
      taken = list[static_cast<size_t>(--l)];
    } else {
      taken = list[static_cast<size_t>(r)];
      list[static_cast<size_t>(r)] = list[0];
      if (--r == 0) {
        list[0] = taken;
        return;
      }
    }
    int32_t i = l, j = 2 * l + 1;
    while (j <= r) {
      if (j < r && list[static_cast<size_t>(j + 1)].key > list[static_cast<size_t>(j)].key) ++j;
      if (taken.key < list[static_cast<size_t>(j)].key) {
        list[static_cast<size_t>(i)] = list[static_cast<size_t>(j)];
        i = j;
        j = 2 * i + 1;
      } else {
        break;
      }
    }
    list[static_cast<size_t>(i)] = taken;
  }
}

// Pairs crossings whose texts differ only where one feature ended an area and
// another began the same kind of area; crossings left unbalanced are dropped.
void balance(QueryState& q) {
  auto unbalanced = [&](int16_t t) { return t >= 0 && q.areaTexts[static_cast<size_t>(t)].balance != 0; };
  if (std::none_of(q.areaTexts.begin(), q.areaTexts.end(), [](const AreaText& a) { return a.balance != 0; })) return;
  const int32_t n = static_cast<int32_t>(q.crossings.size());
  for (int32_t i = 0; i < n; ++i) {
    Crossing& ci = q.crossings[static_cast<size_t>(i)];
    if (!unbalanced(ci.text)) continue;
    const int32_t step = ci.sign > 0 ? 1 : -1;
    for (int32_t j = (i + step + n) % n; j != i; j = (j + step + n) % n) {
      Crossing& cj = q.crossings[static_cast<size_t>(j)];
      if (cj.sign == ci.sign || !unbalanced(cj.text) || cj.text == ci.text) continue;
      AreaText& ti = q.areaTexts[static_cast<size_t>(ci.text)];
      AreaText& tj = q.areaTexts[static_cast<size_t>(cj.text)];
      if (std::strncmp(tj.code, ti.code, 3) != 0) continue;
      if (ci.sign < 0) {
        ++ti.balance;
        --tj.balance;
        ci.text = cj.text;
      } else {
        --ti.balance;
        ++tj.balance;
        cj.text = ci.text;
      }
      break;
    }
  }
  auto dropped = [&](const Crossing& c) { return unbalanced(c.text); };
  q.crossings.erase(std::remove_if(q.crossings.begin(), q.crossings.end(), dropped), q.crossings.end());
}

void pushArea(QueryState& q, const Crossing& c) { q.stack.push_back(c.text); }

void popArea(QueryState& q) {
  if (!q.stack.empty()) q.stack.pop_back();
}

void apply(QueryState& q, const Crossing& c) {
  if (c.sign > 0)
    pushArea(q, c);
  else
    popArea(q);
}

// The text of an area as a border piece carries it: the recorded text with
// '-' as its side, or the lo-digit code when the text was not recorded.
AreaText borderText(const QueryState& q, int16_t index) {
  AreaText t{};
  if (index < 0) {
    loDigitCode(q, t.code);
    return t;
  }
  t = q.areaTexts[static_cast<size_t>(index)];
  if (t.code[0] && t.code[1] && t.code[2]) {
    t.code[3] = '-';
    t.code[4] = 0;
  }
  return t;
}

const std::vector<BinPoint>& ringOf(const QueryState& q) { return q.sources[static_cast<size_t>(q.source)].ring; }

// False when a client set a new query polygon between two border pieces
// (without a reset) and so took away the ring the crossings lie on.
bool crossingsOnRing(const QueryState& q) {
  const size_t edges = ringOf(q).size();
  return std::all_of(q.crossings.begin(), q.crossings.end(),
                     [edges](const Crossing& c) { return static_cast<size_t>(c.edge) < edges; });
}

// The border from the crossing at the cursor to the next one, through the
// ring's corners in between; the cursor ends on the end crossing.
void borderPiece(QueryState& q) {
  const std::vector<BinPoint>& ring = ringOf(q);
  const int32_t count = static_cast<int32_t>(q.crossings.size());
  const int32_t n = static_cast<int32_t>(ring.size());
  const Crossing& start = q.crossings[static_cast<size_t>(q.cursor)];
  q.cursor = (q.cursor + 1) % count;
  const bool wrapped = q.cursor == 0;
  const Crossing& end = q.crossings[static_cast<size_t>(q.cursor)];
  q.outPoints.clear();
  q.outPoints.push_back(start.point);
  int32_t b = start.edge;
  if (wrapped || (count == 1)) {
    q.outPoints.push_back(ring[static_cast<size_t>(b)]);
    b = (b + 1) % n;
  }
  for (int32_t guard = 0; b != end.edge && guard < n; ++guard) {
    q.outPoints.push_back(ring[static_cast<size_t>(b)]);
    b = (b + 1) % n;
  }
  q.outPoints.push_back(end.point);
}

void ringPiece(QueryState& q, bool reverse) {
  const std::vector<BinPoint>& ring = ringOf(q);
  q.outPoints.clear();
  if (reverse) {
    for (size_t i = ring.size(); i-- > 0;) q.outPoints.push_back(ring[i]);
    q.outPoints.push_back(ring.back());
  } else {
    q.outPoints.assign(ring.begin(), ring.end());
    q.outPoints.push_back(ring.front());
  }
}

// Exactly two edges meet at the top vertex: the window lies in the area of
// the first when its side and the turn from the first edge to the second
// agree (a '+' area lies right of its edge, so a clockwise '+' ring holds its
// area and a window around it lies outside).
bool windowInsideTopArea(const QueryState& q) {
  if (q.topCount != 2) return false;
  const BinPoint a = vectorBetween(q.top, q.topRecords[0].other);
  const BinPoint b = vectorBetween(q.top, q.topRecords[1].other);
  return q.topSide * FcCrossProductSign(a, b) > 0;
}

bool passesArea(const QueryState& q, const char* code) {
  return code[0] && code[1] && code[2] == '2' && code[3] == '+' && passes(q, code, 2);
}

// The enclosing area by the ray walk: the first hit whose feature carries an
// area text that the filters select.
bool areaByRay(Geodexer* handle, QueryState& q, AreaText* out) {
  const SourceQuery& sq = q.sources[static_cast<size_t>(q.source)];
  const BinPoint centre{static_cast<int32_t>((int64_t{sq.box.x0} + sq.box.x1) >> 1),
                        static_cast<int32_t>((int64_t{sq.box.y0} + sq.box.y1) >> 1)};
  RouteRecord hits[kRayHits + 1];
  const int32_t found =
      rayWalk(handle, q.source, centre, kRayStartLevel, handle->qualFn, handle->qualContext, hits, kRayHits);
  for (int32_t h = 0; h < std::min(found, kRayHits); ++h) {
    for (int32_t i = 0;; ++i) {
      AreaText t{};
      if (featureOneAttr(handle, hits[h], i, t.code, t.name, t.value, true) < 1) break;
      if (passesArea(q, t.code)) {
        *out = t;
        return true;
      }
    }
  }
  return false;
}

int32_t emitArea(Geodexer* handle, QueryState& q, Piece* out, const AreaText* texts, int32_t count) {
  setTexts(handle, q, texts, count);
  fillAreaPiece(handle, q, out);
  return out->count;
}

// Fewer than two crossings: the window lies wholly inside one area or in
// none.
int32_t decideWithoutCrossings(Geodexer* handle, QueryState& q, Piece* out) {
  q.state = QueryStep::kAreaEnd;
  // An area edge decides only when some of it lies inside the window; an
  // edge that was read but lies wholly outside says nothing about the window,
  // which the later findings or the ray walk then decide.
  if (q.findingAreaEdge && q.topCount > 0) {
    if (!windowInsideTopArea(q)) return kAreaContinue;
    AreaText t = q.topRecords[0].text;
    t.code[3] = '-';
    t.code[4] = 0;
    ringPiece(q, false);
    return emitArea(handle, q, out, &t, 1);
  }
  if (q.findingSameArea) {
    AreaText t = q.candidate;
    t.code[3] = '-';
    t.code[4] = 0;
    ringPiece(q, false);
    return emitArea(handle, q, out, &t, 1);
  }
  if (q.findingNoText) {
    q.state = QueryStep::kNextSource;
    return kAreaContinue;
  }
  AreaText t{};
  if (!areaByRay(handle, q, &t)) {
    q.state = QueryStep::kNextSource;
    return kAreaContinue;
  }
  ringPiece(q, true);
  return emitArea(handle, q, out, &t, 1);
}

int32_t startClosing(Geodexer* handle, QueryState& q, Piece* out) {
  q.stack.clear();
  bool nested = false;
  if (!q.crossings.empty()) {
    sortCrossings(q.crossings);
    if (!q.findingSameArea) {
      balance(q);
      for (const Crossing& c : q.crossings) {
        apply(q, c);
        if (c.sign > 0 && q.stack.size() >= 2) nested = true;
      }
    }
  }
  const int32_t n = static_cast<int32_t>(q.crossings.size());
  q.cursor = 0;
  while (q.cursor < n && q.crossings[static_cast<size_t>(q.cursor)].sign < 0) {
    popArea(q);
    ++q.cursor;
  }
  if (q.findingSameArea) {
    q.stack.clear();
    nested = false;
  }
  if (n < 2) return decideWithoutCrossings(handle, q, out);
  if (q.cursor >= n) q.cursor = 0;
  q.pairsLeft = n / 2;
  q.stretchesLeft = n;
  q.applyStart = true;
  q.state = nested || !q.stack.empty() ? QueryStep::kAreasNested : QueryStep::kAreasSideBySide;
  return kAreaContinue;
}

int32_t sideBySide(Geodexer* handle, QueryState& q, Piece* out) {
  if (q.pairsLeft <= 0) {
    q.state = QueryStep::kAreaEnd;
    return kAreaContinue;
  }
  const AreaText t = borderText(q, q.crossings[static_cast<size_t>(q.cursor)].text);
  borderPiece(q);
  q.cursor = (q.cursor + 1) % static_cast<int32_t>(q.crossings.size());
  --q.pairsLeft;
  return emitArea(handle, q, out, &t, 1);
}

// Nested areas, or areas open across the ring's start: every stretch between
// two neighbouring crossings is visited once; a stretch that begins with a
// leaving crossing and no open area lies outside every area.
int32_t nested(Geodexer* handle, QueryState& q, Piece* out) {
  const int32_t count = static_cast<int32_t>(q.crossings.size());
  while (q.stretchesLeft > 0) {
    --q.stretchesLeft;
    const Crossing& start = q.crossings[static_cast<size_t>(q.cursor)];
    if (start.sign < 0 && q.stack.empty()) {
      q.cursor = (q.cursor + 1) % count;
      q.applyStart = true;
      continue;
    }
    if (q.applyStart) apply(q, start);
    q.applyStart = false;
    if (q.stack.empty()) {
      q.cursor = (q.cursor + 1) % count;
      q.applyStart = true;
      continue;
    }
    // The innermost area first (the caller's buffers get it), then the
    // enclosing ones from the outermost in, for GeodexerNextAttr.
    std::vector<AreaText> texts{borderText(q, q.stack.back())};
    for (size_t i = 0; i + 1 < q.stack.size(); ++i) texts.push_back(borderText(q, q.stack[i]));
    borderPiece(q);
    apply(q, q.crossings[static_cast<size_t>(q.cursor)]);
    return emitArea(handle, q, out, texts.data(), static_cast<int32_t>(texts.size()));
  }
  q.state = QueryStep::kAreaEnd;
  return kAreaContinue;
}

}  // namespace

void resetAreaClosing(QueryState& q) {
  q.crossings.clear();
  q.areaTexts.clear();
  q.stack.clear();
  q.hasTop = false;
  q.topCount = 0;
  q.topSide = 0;
  q.firstFeaturePhase = true;
  q.findingAreaEdge = q.findingSameArea = q.findingNoText = false;
  q.cursor = -1;
  q.areaPieces = 0;
}

void addAreaCrossing(QueryState& q, const BinPoint& point, int32_t edge, uint32_t position, int sign,
                     const TextRef& text) {
  if (q.crossings.size() >= static_cast<size_t>(kMaxCrossings)) return;
  int16_t index = -1;
  for (size_t i = 0; i < q.areaTexts.size(); ++i) {
    if (sameText(q.areaTexts[i], text)) {
      index = static_cast<int16_t>(i);
      q.areaTexts[i].balance = static_cast<int16_t>(q.areaTexts[i].balance + sign);
      break;
    }
  }
  if (index < 0 && q.areaTexts.size() < static_cast<size_t>(kMaxAreaTexts)) {
    AreaText a = areaTextOf(text);
    a.balance = static_cast<int16_t>(sign);
    index = static_cast<int16_t>(q.areaTexts.size());
    q.areaTexts.push_back(a);
  }
  const int64_t key = 2 * int64_t{position} + (sign > 0 ? 1 : 0);
  q.crossings.push_back(Crossing{key, static_cast<int16_t>(sign), edge, index, point});
}

void offerTopSegment(QueryState& q, const BinPoint& a, const BinPoint& b, const TextRef& text) {
  auto offer = [&](const BinPoint& v, const BinPoint& other, bool isFirst) {
    if (!q.hasTop || v.y > q.top.y || (v.y == q.top.y && v.x > q.top.x)) {
      q.hasTop = true;
      q.top = v;
      q.topCount = 1;
      q.topRecords[0] = TopRecord{other, areaTextOf(text)};
      const int side = isFirst ? 1 : -1;
      q.topSide = text.code[0] && text.code[1] && text.code[2] && text.code[3] == '-' ? -side : side;
    } else if (v.x == q.top.x && v.y == q.top.y && q.topCount < kMaxTopRecords) {
      q.topRecords[q.topCount++] = TopRecord{other, areaTextOf(text)};
    }
  };
  if (a.y > b.y) {
    offer(a, b, true);
  } else if (b.y > a.y) {
    offer(b, a, false);
  } else {
    offer(a, b, true);
    offer(b, a, false);
  }
}

int32_t areaStep(Geodexer* handle, QueryState& q, Piece* out) {
  switch (q.state) {
    case QueryStep::kAreaStart: return startClosing(handle, q, out);
    case QueryStep::kAreasSideBySide:
    case QueryStep::kAreasNested:
      if (!crossingsOnRing(q)) {
        q.state = QueryStep::kAreaEnd;
        return kAreaContinue;
      }
      return q.state == QueryStep::kAreasNested ? nested(handle, q, out) : sideBySide(handle, q, out);
    default:
      q.state = QueryStep::kNextSource;
      if (q.areaPieces > 0) {
        q.areaPieces = 0;
        q.outPoints.clear();
        return -1;
      }
      return kAreaContinue;
  }
}

}  // namespace geodex
