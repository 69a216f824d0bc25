// Every main export of the engine libraries with one allocation refused, for
// each allocation the call makes in turn: the call fails with its library's
// out-of-memory code (or copes and succeeds), nothing leaks, and the handle
// gives the right answer when the call is made again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_failer.h"
#include "geodex.h"
#include "geodex/tests/query_test_support.h"
#include "geodex/tests/road_grid.h"
#include "pathwerk/tests/search_test_support.h"
#include "quadix.h"
#include "rulomat.h"

namespace {

using kavio_test::disarmAllocationFailure;
using kavio_test::failNthAllocation;

// What one run gave: its result code and a hash of everything it returned.
// Runs build no containers of their own, so that only the call under test
// allocates while the failer is armed.
struct Outcome {
  int32_t code = 0;
  uint64_t hash = 0xcbf29ce484222325u;

  void add(const void* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) hash = (hash ^ static_cast<const uint8_t*>(bytes)[i]) * 0x100000001b3u;
  }
  template <typename T>
  void add(const T& value) {
    add(&value, sizeof value);
  }
  void addText(const char* text) { add(text, std::strlen(text)); }
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) { return out << "code " << o.code << " hash " << o.hash; }

// Runs run() with the nth allocation refused, n = 1, 2, ... until a run
// needs no refusal; that last run must give the reference. A refused run
// gives memoryCode or the reference; then again() (run without refusal)
// must give the reference. Returns how many allocations the call makes.
template <typename Run, typename Again>
uint64_t underEveryRefusal(int32_t memoryCode, const Outcome& reference, Run run, Again again) {
  for (uint64_t n = 1;; ++n) {
    failNthAllocation(n);
    const Outcome got = run();
    if (!disarmAllocationFailure()) {
      EXPECT_EQ(got, reference) << "with no allocation refused";
      return n - 1;
    }
    if (got.code != memoryCode) {
      EXPECT_EQ(got, reference) << "allocation " << n << " refused";
    }
    EXPECT_EQ(again(), reference) << "again after allocation " << n << " was refused";
    if (::testing::Test::HasFailure()) return n;
  }
}

template <typename Run>
uint64_t underEveryRefusal(int32_t memoryCode, const Outcome& reference, Run run) {
  return underEveryRefusal(memoryCode, reference, run, run);
}

// ---- Geodex ---------------------------------------------------------------

using geodex_test::fixturePath;
using geodex_test::kArenaBytes;

constexpr BinRect kWorld{-(1 << 28), -(1 << 27), 1 << 28, 1 << 27};

// Every piece of a query from GeodexerReset to its end; the run stops at the
// first out-of-memory result.
Outcome queryToEnd(Geodexer* h, const BinRect& window = kWorld) {
  Outcome o;
  GeodexerCatFilter(h, 0, "1234567");
  GeodexerCatFilter(h, 1, "1234567");
  GeodexerCatFilter(h, 2, "1234567");
  GeodexerPriBarLimit(h, 0, 8);
  if (TgxBinReaderRectLimit(h, window.x0, window.y0, window.x1, window.y1) < 0) {
    o.code = GeodexerError(h);
    return o;
  }
  GeodexerReset(h);
  for (;;) {
    char code[6] = {}, name[51] = {}, value[251] = {};
    int32_t texts = 0;
    RouteRecord piece{};
    BinPoint* points = nullptr;
    const int32_t r = TgxBinReaderNextFeature(h, code, name, value, &texts, &piece, &points);
    if (r == 0 || r == GEODEX_ERR_MEMORY) {
      o.code = r;
      return o;
    }
    o.add(r);
    if (r < 1) continue;
    o.add(points, sizeof(BinPoint) * static_cast<size_t>(r));
    o.add(piece);
    o.addText(code);
    o.addText(name);
    o.addText(value);
    for (int32_t k = 1; k < texts; ++k) {
      GeodexerNextAttr(h, code, name, value);
      o.addText(code);
      o.addText(value);
    }
  }
}

// The source count and the whole-world query of an opened handle.
Outcome opened(Geodexer* h, int32_t sources) {
  Outcome o = queryToEnd(h);
  o.add(sources);
  return o;
}

// The map opened on the handle, and the whole-world query over it.
Outcome openAndQuery(Geodexer* h, const std::string& path) {
  int32_t sources;
  if (path.ends_with(".tgm")) {
    GeodexerAssociateDataset(h, path.c_str());
    sources = GeodexerAutoOpen(h, kArenaBytes);
  } else {
    sources = GeodexerOpen(h, path.c_str(), kArenaBytes);
  }
  if (sources > 0) return opened(h, sources);
  Outcome o;
  o.code = sources < 0 ? sources : GeodexerError(h);
  return o;
}

// The same on a new handle.
Outcome createOpenAndQuery(const std::string& path, Geodexer** made) {
  *made = GeodexerCreate(nullptr, nullptr);
  if (*made) return openAndQuery(*made, path);
  Outcome o;
  o.code = GEODEX_ERR_MEMORY;
  return o;
}

class GeodexOpen : public ::testing::TestWithParam<const char*> {};

// Opening a map file, a compressed one (the record reads inflate) or a
// container, then querying it, with every allocation refused in turn.
TEST_P(GeodexOpen, OpenAndQueryUnderEveryRefusal) {
  const std::string path = fixturePath(GetParam());
  Geodexer* h = nullptr;
  const Outcome reference = createOpenAndQuery(path, &h);
  GeodexerDestroy(h);
  ASSERT_EQ(reference.code, 0);
  const uint64_t allocations = underEveryRefusal(
      GEODEX_ERR_MEMORY, reference, [&] { return createOpenAndQuery(path, &h); },
      [&] {
        // A failed open leaves no source behind, and the map opens on the
        // same handle; after a failed query the handle answers it again.
        const int32_t sources = h ? fTgxRdrNSources(h) : 0;
        const Outcome again = !h             ? createOpenAndQuery(path, &h)
                              : sources == 0 ? openAndQuery(h, path)
                                             : opened(h, sources);
        GeodexerDestroy(h);
        h = nullptr;
        return again;
      });
  GeodexerDestroy(h);
  EXPECT_GT(allocations, 0u);
}

INSTANTIATE_TEST_SUITE_P(Maps, GeodexOpen, ::testing::Values("small.tgx", "small-z.tgx", "pair.tgm"));

// A lake at key level 6 on a map whose resolution levels read level 0
// only: the query reads no edge of the lake, and the ray walk (with a
// qualification function, which gets the feature's texts) finds it around
// the window.
TEST(GeodexArea, RayWalkUnderEveryRefusal) {
  using geodex_test::feature;
  constexpr int32_t kCx = 18600000, kCy = 44900000, kHalf = 50000;
  const std::vector<tgxwrite::Point> shore = {{kCx - kHalf, kCy - kHalf},
                                              {kCx - kHalf, kCy + kHalf},
                                              {kCx + kHalf, kCy + kHalf},
                                              {kCx + kHalf, kCy - kHalf},
                                              {kCx - kHalf, kCy - kHalf}};
  tgxwrite::MapSpec lake;
  lake.records.push_back(
      geodex_test::record(6, {feature(geodex_test::bits(2, geodex_test::kAreaBase, 1), "212+", "Lake", "", shore)}));
  lake.masks = std::vector<uint16_t>{0, 1, 1, 1, 1, 1, 1, 1};
  lake.rect = tgxwrite::Rect{kCx - 2 * kHalf, kCy - 2 * kHalf, kCx + 2 * kHalf, kCy + 2 * kHalf};
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(tgxwrite::buildTgx(lake, &bytes, &error)) << error;
  constexpr BinRect kWindow{kCx + 20000, kCy - 1000, kCx + 22000, kCy + 1000};
  auto lakesOnly = [](int32_t count, const char* codes, const char*, const char*, uintptr_t) {
    return count == 1 && std::strcmp(codes, "212+") == 0 ? 1 : 0;
  };
  auto query = [&] {
    Outcome o;
    Geodexer* h = GeodexerCreate(nullptr, nullptr);
    if (!h) {
      o.code = GEODEX_ERR_MEMORY;
      return o;
    }
    GeodexerRegisterQualFn(h, lakesOnly, 0);
    o.code = GeodexerOpenIndirect(h, &bytes, tgxwrite::readFromBytes, kArenaBytes);
    if (o.code == 1) {
      o = queryToEnd(h, kWindow);
      // The walk that ran short starts again after a reset.
      if (o.code == GEODEX_ERR_MEMORY) o = queryToEnd(h, kWindow);
    }
    GeodexerDestroy(h);
    return o;
  };
  const Outcome reference = query();
  ASSERT_EQ(reference.code, 0);
  EXPECT_GT(underEveryRefusal(GEODEX_ERR_MEMORY, reference, query), 0u);
}

// The operation's result; one that ran out of memory is made again once, as a caller would.
template <typename Operation>
int32_t retried(Operation operation) {
  const int32_t r = operation();
  return r == GEODEX_ERR_MEMORY ? operation() : r;
}

// A compressed generated road grid, opened once.
class GeodexGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    road_grid::Grid grid;
    grid.nodes = 8;
    grid.compressed = true;
    std::string error;
    ASSERT_TRUE(tgxwrite::buildTgx(road_grid::buildMap(grid), &bytes_, &error)) << error;
    ASSERT_EQ(GeodexerOpenIndirect(h, &bytes_, tgxwrite::readFromBytes, kArenaBytes), 1);
    GeodexerCatFilter(h, 'R', "1234567");
    centre_ = grid.node(3, 3);
  }

  // use(fresh, o) on a new handle with the grid opened on it (the open retried), o holding
  // the open's result; the outcome is the handle's or the open's failure when there is one.
  template <typename Use>
  Outcome onFreshHandle(Use use) {
    Outcome o;
    Geodexer* fresh = GeodexerCreate(nullptr, nullptr);
    if (!fresh) {
      o.code = GEODEX_ERR_MEMORY;
      return o;
    }
    o.code = retried([&] { return GeodexerOpenIndirect(fresh, &bytes_, tgxwrite::readFromBytes, kArenaBytes); });
    if (o.code == 1) use(fresh, o);
    GeodexerDestroy(fresh);
    return o;
  }

  std::vector<uint8_t> bytes_;
  geodex_test::Handle h;
  BinPoint centre_{};
};

TEST_F(GeodexGrid, QueryToTheEndUnderEveryRefusal) {
  const Outcome reference = queryToEnd(h);
  ASSERT_EQ(reference.code, 0);
  EXPECT_GT(underEveryRefusal(GEODEX_ERR_MEMORY, reference, [&] { return queryToEnd(h); }), 0u);
}

TEST_F(GeodexGrid, NearestUnderEveryRefusal) {
  // Near a node (the segments meeting there) and beside a block (one
  // segment and the position on it).
  for (const BinPoint at : {BinPoint{centre_.x + 3, centre_.y + 2}, BinPoint{centre_.x + 150, centre_.y + 9}}) {
    auto nearest = [&] {
      Outcome o;
      RouteRecord found[8];
      int32_t overflow = 0;
      o.code = TgxBinFeatureNearest(h, at.x, at.y, 200, 0, -1, found, 8, &overflow);
      if (o.code > 0) o.add(found, sizeof(RouteRecord) * static_cast<size_t>(o.code));
      o.add(overflow);
      return o;
    };
    const Outcome reference = nearest();
    ASSERT_GT(reference.code, 0);
    EXPECT_GT(underEveryRefusal(GEODEX_ERR_MEMORY, reference, nearest), 0u);
  }
}

// Operations on one street on a new handle: its whole-feature record,
// segments, points, texts and length. An operation that runs out of memory
// is made again on the same handle, which must then give its answer.
TEST_F(GeodexGrid, FeatureOperationsUnderEveryRefusal) {
  const uint32_t key = QuadixF4(&centre_, 0);
  auto operate = [&] {
    return onFreshHandle([&](Geodexer* fresh, Outcome& o) {
      RouteRecord whole{};
      o.code = retried([&] { return TgxFeatureIDImport(fresh, 1, key, 0, 0, &whole); });
      if (o.code != 1) return;
      const uint32_t w0 = whole.ref.key, w1 = whole.ref.source | uint32_t{whole.ref.part} << 16,
                     w2 = whole.feature | uint32_t{whole.firstPoint} << 16,
                     w3 = whole.lastPoint | uint32_t{whole.flags} << 16;
      RouteRecord* table = nullptr;
      const int32_t segments = retried([&] { return TgxSegmentIDs(fresh, whole, &table); });
      o.add(segments);
      if (segments > 0) o.add(table, sizeof(RouteRecord) * static_cast<size_t>(segments));
      BinPoint* points = nullptr;
      const int32_t count = retried([&] { return TgxBinFeaturePoints(fresh, w0, w1, w2, w3, &points); });
      o.add(count);
      if (count > 0) o.add(points, sizeof(BinPoint) * static_cast<size_t>(count));
      char codes[6 * GEODEX_MAX_ATTRIBUTES], names[51 * GEODEX_MAX_ATTRIBUTES], values[251 * GEODEX_MAX_ATTRIBUTES];
      o.add(retried([&] { return TgxFeatureAttrs(fresh, w0, w1, w2, w3, codes, names, values); }));
      o.addText(names);
      o.add(retried([&] { return TgxFeatureLength(fresh, whole); }));
    });
  };
  const Outcome reference = operate();
  ASSERT_EQ(reference.code, 1);
  EXPECT_GT(underEveryRefusal(GEODEX_ERR_MEMORY, reference, operate), 0u);
}

// Measuring and preloading every record of the grid on a new handle; a call
// that runs out of memory is made again on the same handle. After the
// preload, a query over the whole grid reads nothing from the map.
TEST_F(GeodexGrid, PreloadUnderEveryRefusal) {
  constexpr KeyRange kEverything{0, 0xfffffffe};
  auto preload = [&] {
    return onFreshHandle([&](Geodexer* fresh, Outcome& o) {
      uint32_t records = 0;
      o.add(retried([&] { return GeodexerKeyRangeSize(fresh, &kEverything, 1, &records); }));
      o.add(records);
      o.code = retried([&] { return GeodexerLoadCache(fresh, &kEverything, 1); });
      if (o.code != 1) return;
      uint32_t before = 0, after = 0;
      GeodexerGetCacheCnt(fresh, nullptr, &before);
      const Outcome query = queryToEnd(fresh);
      GeodexerGetCacheCnt(fresh, nullptr, &after);
      o.code = query.code;
      o.add(query.hash);
      if (query.code == 0) {
        EXPECT_EQ(before, after) << "the query read records the preload left out";
      }
    });
  };
  const Outcome reference = preload();
  ASSERT_EQ(reference.code, 0);
  EXPECT_GT(underEveryRefusal(GEODEX_ERR_MEMORY, reference, preload), 0u);
}

// An annex block attached to a part that must first be read and inflated,
// on a new handle; a refused attach leaves the block detached and unlocked,
// and attaching again succeeds.
TEST_F(GeodexGrid, AnnexAttachUnderEveryRefusal) {
  const RecordRef part{QuadixF4(&centre_, 0), 0, 0};
  auto attach = [&] {
    return onFreshHandle([&](Geodexer* fresh, Outcome& o) {
      TgxAnnex* annex = TgxAx1(
          fresh, [](void*, void*, uintptr_t) {}, 0);
      void* block = TgxAx5(annex, 64);
      o.code = retried([&] { return TgxAx3(annex, &part, block); });
      o.add(TgxAx7(annex, block));
      o.add(TgxAx4(annex, block));
      o.add(TgxAnnexFree(annex, block));
      o.add(TgxAx2(annex));
    });
  };
  const Outcome reference = attach();
  ASSERT_EQ(reference.code, 1);
  EXPECT_GT(underEveryRefusal(GEODEX_ERR_MEMORY, reference, attach), 0u);
}

// The records around the grid's centre copied out on a new handle (the
// parts are read and inflated, the working lists made), with one record
// held by the caller.
TEST_F(GeodexGrid, DataExtractionUnderEveryRefusal) {
  constexpr int32_t kHalf = 3000;
  std::vector<uint8_t> request(16 + 4 + 4 * 8 + 2 + 2 + 5 + 8);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) request[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(0, static_cast<uint32_t>(request.size()));
  put32(8, 16);
  put32(12, 16 + 4 + 4 * 8);
  request[16] = 0;
  request[17] = 15;
  request[18] = 4;
  const BinPoint corners[] = {{centre_.x - kHalf, centre_.y - kHalf},
                              {centre_.x + kHalf, centre_.y - kHalf},
                              {centre_.x + kHalf, centre_.y + kHalf},
                              {centre_.x - kHalf, centre_.y + kHalf}};
  for (size_t i = 0; i < 4; ++i) {
    put32(20 + 8 * i, static_cast<uint32_t>(corners[i].x));
    put32(24 + 8 * i, static_cast<uint32_t>(corners[i].y));
  }
  const size_t held = 16 + 4 + 4 * 8;
  request[held] = 1;      // one entry
  request[held + 2] = 1;  // source 1
  const KeyRange centreKey{QuadixF4(&centre_, 0), QuadixF4(&centre_, 0)};
  ASSERT_EQ(QuadixF8(&centreKey, 1, request.data() + held + 4, 13), 13);
  std::vector<uint8_t> buffer(1 << 16);
  auto extract = [&] {
    return onFreshHandle([&](Geodexer* fresh, Outcome& o) {
      uint32_t progress = 5;
      o.code = retried([&] {
        return GeodexerGetData(fresh, request.data(), static_cast<int32_t>(request.size()), buffer.data(),
                               static_cast<int32_t>(buffer.size()), &progress);
      });
      if (o.code > 0) o.add(buffer.data(), static_cast<size_t>(o.code));
      o.add(progress);
    });
  };
  const Outcome reference = extract();
  ASSERT_GT(reference.code, 16 + 2 + 36);
  EXPECT_GT(underEveryRefusal(GEODEX_ERR_MEMORY, reference, extract), 0u);
}

// ---- Pathwerk -------------------------------------------------------------

TEST(PathwerkRoute, FindRetrieveAndLengthUnderEveryRefusal) {
  using namespace pathwerk_test;
  const std::vector<Road> roads = Grid(5, 5);
  Network net(roads);
  RoadIndex index(net, roads);
  const RouteRecord origin = index.Record(0, true);
  const RouteRecord target = index.Record(static_cast<int32_t>(roads.size()) - 1, true);
  auto route = [&] {
    Outcome o;
    o.code = PathwerkFind(net.ctx(), &origin, 1, &target, 1);
    if (o.code < 1) return o;
    int32_t count = 0;
    const RouteRecord* records = nullptr;
    const int32_t r = PathwerkRetrieve(net.ctx(), &count, &records);
    o.add(r);
    if (r == 1) o.add(records, sizeof(RouteRecord) * static_cast<size_t>(count));
    o.add(PathwerkCost(net.ctx()));
    o.add(PathwerkLength(net.ctx()));
    return o;
  };
  const Outcome reference = route();
  ASSERT_GT(reference.code, 0);
  EXPECT_GT(underEveryRefusal(PATHWERK_ERR_MEMORY, reference, route), 0u);
}

// The same on a new reader and route handle for every run, so that the
// reader's caches and the route handle's tables are built under the failer.
TEST(PathwerkRoute, FindOnANewReaderUnderEveryRefusal) {
  using namespace pathwerk_test;
  const std::vector<Road> roads = Grid(4, 4);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(tgxwrite::buildTgx(MapOf(roads), &bytes, &error)) << error;
  RouteRecord origin{}, target{};
  {
    Network net(roads);
    RoadIndex index(net, roads);
    origin = index.Record(0, true);
    target = index.Record(static_cast<int32_t>(roads.size()) - 1, true);
  }
  auto route = [&] {
    Outcome o;
    Geodexer* reader = GeodexerCreate(nullptr, nullptr);
    RouteContext* ctx = nullptr;
    o.code = reader ? GeodexerOpenIndirect(reader, &bytes, tgxwrite::readFromBytes, 4 << 20) : PATHWERK_ERR_MEMORY;
    if (o.code == 1) o.code = PathwerkAttrInterp(reader, FeatureInterpretation, SegmentInterpretation, 0, kMinCost);
    if (o.code == 1) o.code = PathwerkCreate(&ctx, reader);
    if (o.code == 1) o.code = PathwerkFind(ctx, &origin, 1, &target, 1);
    if (o.code > 0) {
      int32_t count = 0;
      const RouteRecord* records = nullptr;
      o.add(PathwerkRetrieve(ctx, &count, &records));
      if (count > 0) o.add(records, sizeof(RouteRecord) * static_cast<size_t>(count));
      o.add(PathwerkCost(ctx));
      o.add(PathwerkLength(ctx));
    }
    if (ctx) PathwerkDestroy(ctx);
    GeodexerDestroy(reader);
    return o;
  };
  const Outcome reference = route();
  ASSERT_GT(reference.code, 0);
  EXPECT_GT(underEveryRefusal(PATHWERK_ERR_MEMORY, reference, route), 0u);
}

// The corridor search in connection mode (a route handle made for the call,
// its hit pools, key ranges and lists) and in the degree form with lists.
TEST(PathwerkCorridor, SearchUnderEveryRefusal) {
  using namespace pathwerk_test;
  const std::vector<Road> roads = Grid(4, 4);
  Network net(roads);
  const BinPoint line[] = {{kBlock / 2, 2 * kBlock + 20}, {4 * kBlock, 2 * kBlock + 20}};
  const double degrees[] = {0.0, 2.0 * kBlock / FC_UNITS_PER_DEGREE, 4.0 * kBlock / FC_UNITS_PER_DEGREE,
                            2.0 * kBlock / FC_UNITS_PER_DEGREE};
  auto search = [&] {
    Outcome o;
    BinFeatureSearchContext cx;
    TgxBinFeatureSearchInit(nullptr, &cx);
    cx.line = line;
    cx.pointCount = 2;
    cx.maxWidth = 1000;
    cx.wanted = 1000;
    cx.classLists[1][0] = '1';
    cx.modeFlags = PATHWERK_SEARCH_DIRECTIONS | PATHWERK_SEARCH_CONNECTIONS;
    BinFeatureHit hits[64] = {};
    int32_t count = 0;
    o.code = TgxBinFeatureSearch(net.reader(), &cx, 64, nullptr, hits, &count);
    if (o.code != 0) return o;
    o.add(count);
    o.add(hits, sizeof(BinFeatureHit) * static_cast<size_t>(count < 64 ? count : 64));
    FeatureSearchContext dx;
    TgxFeatureSearchInit(nullptr, &dx);
    dx.line = degrees;
    dx.pointCount = 2;
    dx.wanted = 1000;
    dx.classLists[1][0] = '1';
    static FeatureHitList lists[2];
    o.code = TgxFeatureSearch(net.reader(), &dx, 2, lists, nullptr, &count);
    if (o.code != 0) return o;
    o.add(count);
    for (const FeatureHitList& l : lists) o.add(l.list.head), o.add(l.distance);
    return o;
  };
  const Outcome reference = search();
  ASSERT_EQ(reference.code, 0);
  EXPECT_GT(underEveryRefusal(PATHWERK_ERR_MEMORY, reference, search), 0u);
}

// ---- Quadix ---------------------------------------------------------------

TEST(QuadixCovers, CoversAndByteFormUnderEveryRefusal) {
  const BinRect rect{1000000, 2000000, 1400000, 2300000};
  const BinPoint corridor[3] = {{1000000, 2000000}, {1200000, 2100000}, {1300000, 2500000}};
  auto covers = [&] {
    Outcome o;
    KeyRange ranges[64] = {};
    int32_t runs = 0;
    const int32_t r = QuadixF26(&rect, 0x3ff0, ranges, 64, &runs);
    const int32_t c = QuadixF27(corridor, 3, 5000, 0x3ff0, ranges + 32, 32, &runs);
    o.add(ranges, sizeof ranges);
    o.add(r);
    o.add(c);
    // Overlapping ranges make the byte form merge them into a copy.
    const KeyRange overlapping[3] = {{10, 20}, {15, 30}, {40, 50}};
    uint8_t bytes[64];
    o.code = QuadixF8(overlapping, 3, bytes, sizeof bytes);
    if (o.code > 0) o.add(bytes, static_cast<size_t>(o.code));
    return o;
  };
  const Outcome reference = covers();
  ASSERT_GT(reference.code, 0);
  EXPECT_GT(underEveryRefusal(-3, reference, covers), 0u);
}

// ---- Rulomat --------------------------------------------------------------

class Rules : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = RulParserCreate(nullptr);
    ASSERT_NE(context_, nullptr);
  }
  void TearDown() override { RulParserDestroy(context_); }

  static RulAttr attr(const char* code, const char* value, const char* second, int32_t kind = 3) {
    return RulAttr{
        code, value, second, kind, static_cast<int32_t>(std::strlen(value)), static_cast<int32_t>(std::strlen(second))};
  }

  RulParser* context_ = nullptr;
};

// A new rule table meeting the texts: a lookup that runs out of memory is
// made again on the same table, which must then parse the text.
TEST_F(Rules, ParsingUnderEveryRefusal) {
  const char* texts[] = {"A V(3) T([(h8){h2}])", "A T([[(h8){h2}] + [(h12){h1}]] * [(t2){d1}])", "A V(1+2{O>=3}-4)"};
  auto parse = [&] {
    Outcome o;
    RulRecordPool* pool = nullptr;
    RulRuleTable* table = nullptr;
    o.code = RulRecordPoolCreate(&pool, 4096);
    if (o.code == RUL_OK) o.code = RulRuleTableCreate(pool, 8, 2, &table);
    for (const char* text : texts) {
      if (o.code != RUL_OK) break;
      RulRuleEntry* entry = nullptr;
      const int32_t length = static_cast<int32_t>(std::strlen(text));
      o.code = RulRuleTableLookup(text, length, &entry, table);
      if (o.code == RUL_ERR_MEMORY) o.code = RulRuleTableLookup(text, length, &entry, table);
      if (o.code == RUL_OK) o.add(RulRuleEntryRules(entry) != nullptr);
    }
    if (table) RulRuleTableDestroy(table, 1);
    if (pool) RulRecordPoolDestroy(pool);
    return o;
  };
  const Outcome reference = parse();
  ASSERT_EQ(reference.code, RUL_OK);
  EXPECT_GT(underEveryRefusal(RUL_ERR_MEMORY, reference, parse), 0u);
}

TEST_F(Rules, CouplingUnderEveryRefusal) {
  const RulAttr in[] = {attr("A11+", "x", "plain"), attr("A5B+", "w", "[(h8){h2}])\\:CP/[1,0]"),
                        attr("A5B+", "y", "2\\N V([3])"), attr("A5B+", "v", "1\\A T(\\:CP/[0,1]")};
  auto couple = [&] {
    Outcome o;
    char buffer[256] = {};
    RulAttr out[8] = {};
    o.code = RULCoupleAttributes(context_, in, 4, buffer, sizeof buffer, out, 8);
    for (int32_t i = 0; i < o.code; ++i) o.add(out[i].second, static_cast<size_t>(out[i].secondLength));
    return o;
  };
  const Outcome reference = couple();
  ASSERT_EQ(reference.code, 3);
  EXPECT_GT(underEveryRefusal(RUL_ERR_MEMORY, reference, couple), 0u);
}

TEST_F(Rules, ApplicabilityUnderEveryRefusal) {
  RulQueryTime time{};
  time.start.year = 2024 - 1900;
  time.start.month = 2;
  time.start.day = 12;
  time.start.hour = 8;
  time.start.minute = 30;
  time.span = 3600;
  RulQuery query{};
  query.groupCount = 1;
  query.groups[0].entryCount = 2;
  query.groups[0].entries[0] = 3;
  query.groups[0].entries[1] = 4;
  query.groups[0].measure = 75;
  query.time = &time;
  query.qualifier = '+';
  const RulAttr attrs[] = {attr("A7B+", "0001", "1", 4), attr("A5B+", "", "1\\A V(3) T([(h8){h2}])"),
                           attr("A5B+", "", "1\\N V(4{O>70})"), attr("A7B+", "0002", "2", 4),
                           attr("A5B+", "", "2\\A T([(t2h7){h3}])")};
  auto decide = [&] {
    Outcome o;
    RulResult* result = nullptr;
    o.code = RulAttrApplicableDimB(context_, attrs, 5, &query, &result);
    if (o.code < 1) return o;
    for (int32_t e = 0; e < result->groups[0].entryCount; ++e)
      for (int32_t s = 0; s < result->groups[0].entries[e].slotCount; ++s)
        o.add(result->groups[0].entries[e].slots[s].flags);
    return o;
  };
  const Outcome reference = decide();
  ASSERT_EQ(reference.code, 2);
  // The context's rule table remembers parsed texts: a fresh context for
  // every run makes each one parse them again. The context that failed
  // decides again first.
  auto freshContext = [&] {
    RulParserDestroy(context_);
    context_ = RulParserCreate(nullptr);
    EXPECT_NE(context_, nullptr);
  };
  freshContext();
  const uint64_t allocations = underEveryRefusal(RUL_ERR_MEMORY, reference, decide, [&] {
    const Outcome again = decide();
    freshContext();
    return again;
  });
  EXPECT_GT(allocations, 0u);
}

}  // namespace
