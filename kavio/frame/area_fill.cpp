// The scanline area filler. Its tables are static and nothing is allocated per scanline.
// Ring points far off the screen reach millions of pixels, so the edge keys and the
// crossing interpolation are 64-bit (the interpolation's product 128-bit): an area fills
// the same wherever its points lie.
#include "area_fill.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "road_labels.h"
#include "ui/afxgdi.h"

namespace {

constexpr int kNameCharWidth = 10;  // pixels per character of an area name
constexpr int kNameBand = 50;       // scanlines a band needs before it carries the name
constexpr int kPairSlack = 2;       // a left edge this close to the next one gives way to it

struct AreaName {
  char text[kMaxAreaNameLength + 1];
  int width;
  bool placed;
};

struct Span {
  int32_t left;
  int32_t right;
  int name;  // the name both edges carry, or -1
};

// The run of scanlines that may carry a name: its name, its narrowed extent, its top.
struct NameRun {
  bool active = false;
  int name = -1;
  int32_t left = 0;
  int32_t right = 0;
  int64_t top = 0;
};

struct ActiveList {
  EdgeCrossing items[kMaxActiveAreaEdges];
  int count = 0;
  bool unsorted = false;
};

struct FillerState {
  int32_t minX = 0, minY = 0, maxX = -1, maxY = -1;
  AreaEdge edges[kMaxAreaEdges];
  int edgeCount = 0;
  AreaName names[kMaxAreaNames];
  int nameCount = 0;
  ActiveList left;   // edges whose key is <= 0
  ActiveList right;  // edges whose key is >= 0
  AreaFillFigures figures{};
};

FillerState state;

template <class T, class Key>
void HeapSort(T* items, int count, Key key) {
  const auto sift = [&](int root, int end) {
    for (;;) {
      int child = 2 * root + 1;
      if (child >= end) return;
      if (child + 1 < end && key(items[child]) < key(items[child + 1])) ++child;
      if (!(key(items[root]) < key(items[child]))) return;
      std::swap(items[root], items[child]);
      root = child;
    }
  };
  for (int i = count / 2 - 1; i >= 0; --i) sift(i, count);
  for (int end = count - 1; end > 0; --end) {
    std::swap(items[0], items[end]);
    sift(0, end);
  }
}

// n / d rounded to the nearest integer, halves away from zero.
int64_t RoundedQuotient(__int128 n, __int128 d) {
  if (d < 0) n = -n, d = -d;
  const __int128 q = ((n < 0 ? -n : n) * 2 + d) / (2 * d);
  return static_cast<int64_t>(n < 0 ? -q : q);
}

int32_t CrossingX(const AreaEdge& e, int64_t y) {
  if (e.upperX == e.lowerX || y == e.upperY) return e.upperX;
  return static_cast<int32_t>(e.upperX + RoundedQuotient(__int128(y - e.upperY) * (int64_t(e.lowerX) - e.upperX),
                                                         int64_t(e.lowerY) - e.upperY));
}

int FindOrAddName(const char* name) {
  if (!name || !*name) return -1;
  char text[kMaxAreaNameLength + 1];
  const size_t length = strnlen(name, kMaxAreaNameLength);
  std::memcpy(text, name, length);
  text[length] = 0;
  for (int i = 0; i < state.nameCount; ++i)
    if (std::strcmp(state.names[i].text, text) == 0) return i;
  if (state.nameCount >= kMaxAreaNames) return -1;
  AreaName& entry = state.names[state.nameCount];
  std::memcpy(entry.text, text, length + 1);
  entry.width = kNameCharWidth * static_cast<int>(length);
  entry.placed = false;
  return state.nameCount++;
}

// Removes the edges that end at or above the scanline, keeping the list's order.
void DropFinished(ActiveList& list, int64_t y) {
  int kept = 0;
  for (int i = 0; i < list.count; ++i)
    if (state.edges[list.items[i].edge].lowerY < y) list.items[kept++] = list.items[i];
  list.count = kept;
}

void Activate(ActiveList& list, int edge, int64_t y) {
  if (state.edges[edge].lowerY >= y) return;
  if (list.count >= kMaxActiveAreaEdges) {
    ++state.figures.droppedEdges;
    return;
  }
  list.items[list.count++] = {0, edge};
  list.unsorted = true;
}

// Pairs left edges with right edges into spans, walking both lists from the left; where the
// counts differ, a left edge gives way to the next one that still lies left of the chosen
// right edge.
int PairSpans(Span* spans) {
  const ActiveList& a = state.left;
  const ActiveList& b = state.right;
  int ia = 0, ib = 0, n = 0;
  while (ia < a.count && ib < b.count) {
    if (a.count - ia != b.count - ib) {
      while (ib < b.count && b.items[ib].x < a.items[ia].x) ++ib;
      if (ib == b.count) break;
      while (ia + 1 < a.count && a.items[ia + 1].x + kPairSlack < b.items[ib].x) ++ia;
    }
    const int nameA = state.edges[a.items[ia].edge].nameIndex, nameB = state.edges[b.items[ib].edge].nameIndex;
    spans[n++] = {a.items[ia].x, b.items[ib].x, nameA == nameB ? nameA : -1};
    ++ia, ++ib;
  }
  return n;
}

void LabelRun(const NameRun& run, int64_t y, COLORREF nameColour) {
  AreaName& name = state.names[run.name];
  const auto middle = static_cast<int32_t>((run.top + y) / 2);
  MapLabel label{};
  if (LayoutRoadLabel(run.left, middle, run.right, middle, name.text, label, nameColour, 0) && TryPlaceLabel(label))
    name.placed = true;
}

}  // namespace

void SetAreaClipRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  state.minX = std::min(x0, x1);
  state.maxX = std::max(x0, x1);
  state.minY = std::min(y0, y1);
  state.maxY = std::max(y0, y1);
  state.figures = {};
}

void ResetAreaEdges() {
  state.edgeCount = 0;
  state.nameCount = 0;
}

void AddAreaRing(const POINT* points, int count, int ringSign, const char* name) {
  const int nameIndex = FindOrAddName(name);
  for (int i = 0; i + 1 < count; ++i) {
    const POINT& a = points[i];
    const POINT& b = points[i + 1];
    if (a.y == b.y) continue;
    if (state.edgeCount >= kMaxAreaEdges) {
      ++state.figures.droppedEdges;
      continue;
    }
    const POINT& upper = a.y > b.y ? a : b;
    const POINT& lower = a.y > b.y ? b : a;
    // Keys grow with the upper end's y and are never 0, so each edge joins one list.
    const int64_t magnitude = int64_t(upper.y) - INT32_MIN + 1;
    const int side = a.y < b.y ? ringSign : -ringSign;
    state.edges[state.edgeCount++] = {side > 0 ? magnitude : -magnitude, nameIndex, upper.x, upper.y, lower.x, lower.y};
    ++state.figures.edges;
  }
}

void FillAreas(CDC* dc, COLORREF fillColour, COLORREF nameColour) {
  const int count = state.edgeCount;
  if (count == 0) return;
  CPen pen(PS_SOLID, 1, fillColour);
  CPen* previous = dc->SelectObject(&pen);
  SortAreaEdges(state.edges, count);
  int front = 0, back = count - 1;
  state.left.count = state.right.count = 0;
  NameRun run;
  static Span spans[kMaxActiveAreaEdges];
  for (int64_t y = state.maxY; y >= state.minY; --y) {
    DropFinished(state.left, y);
    DropFinished(state.right, y);
    for (; front < count && state.edges[front].key <= 0 && state.edges[front].upperY >= y; ++front)
      Activate(state.left, front, y);
    for (; back >= 0 && state.edges[back].key >= 0 && state.edges[back].upperY >= y; --back)
      Activate(state.right, back, y);
    for (ActiveList* list : {&state.left, &state.right})
      for (int i = 0; i < list->count; ++i) list->items[i].x = CrossingX(state.edges[list->items[i].edge], y);

    int spanCount = 0;
    if (state.left.count > 0 && state.right.count > 0) {
      for (ActiveList* list : {&state.left, &state.right}) {
        if (list->unsorted) SortEdgeCrossings(list->items, list->count);
        list->unsorted = false;
      }
      spanCount = PairSpans(spans);
    }

    // Draw the spans inside the clip rectangle and find this scanline's name candidate:
    // the widest span between two edges of one name that is wider than the name.
    int candidate = -1, qualifying = 0;
    int32_t candidateLeft = 0, candidateRight = 0;
    for (int i = 0; i < spanCount; ++i) {
      const Span& s = spans[i];
      if (s.left > state.maxX || (s.left < state.minX && s.right < state.minX)) continue;
      const int32_t left = std::max(s.left, state.minX), right = std::min(s.right, state.maxX);
      const POINT line[2] = {{left, static_cast<LONG>(y)}, {right, static_cast<LONG>(y)}};
      dc->Polyline(line, 2);
      if (s.name < 0 || state.names[s.name].placed || right - left <= state.names[s.name].width) continue;
      ++qualifying;
      if (candidate < 0 || right - left > candidateRight - candidateLeft)
        candidate = s.name, candidateLeft = left, candidateRight = right;
    }

    const bool lastLine = y == state.minY;
    if (run.active && candidate == run.name && !lastLine) {
      const int32_t left = std::max(run.left, candidateLeft), right = std::min(run.right, candidateRight);
      if (right - left >= state.names[run.name].width && (qualifying == 1 || run.top - y < kNameBand)) {
        run.left = left;
        run.right = right;
      } else {
        if (run.top - y >= kNameBand) LabelRun(run, y, nameColour);
        run.active = false;
      }
    } else {
      if (run.active && run.top - y >= kNameBand) LabelRun(run, y, nameColour);
      run = candidate >= 0 ? NameRun{true, candidate, candidateLeft, candidateRight, y} : NameRun{};
    }
  }
  dc->SelectObject(previous);
  pen.DeleteObject();
}

AreaFillFigures AreaFillCounts() { return state.figures; }

void SortAreaEdges(AreaEdge* edges, int count) {
  HeapSort(edges, count, [](const AreaEdge& e) { return e.key; });
}

void SortEdgeCrossings(EdgeCrossing* crossings, int count) {
  HeapSort(crossings, count, [](const EdgeCrossing& c) { return c.x; });
}
