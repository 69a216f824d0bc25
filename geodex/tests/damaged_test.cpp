// Damaged map files: every one gives its error, never a crash (these tests
// run under the address and undefined-behaviour sanitizers).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "handle.h"
#include "map_source.h"
#include "quadix.h"
#include "record_walk.h"
#include "test_support.h"
#include "tgx_writer.h"

namespace {

using geodex_test::Handle;
using geodex_test::kArenaBytes;
using geodex_test::TempDir;
using Bytes = std::vector<uint8_t>;

uint32_t get16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t get32(const Bytes& b, size_t at) { return get16(b, at) | (get16(b, at + 2) << 16); }
void put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xffff);
  put16(b, at + 2, v >> 16);
}

constexpr int32_t kX = 18560000, kY = 44880000;
const BinPoint kCells[2] = {{kX, kY}, {kX + 20000, kY}};

// The record that the cases damage is the one with the greater key, the
// last in the file, so that changing its end leaves the other alone.
int damagedCell() { return QuadixF4(&kCells[0], 0) > QuadixF4(&kCells[1], 0) ? 0 : 1; }
uint32_t damagedKey() { return QuadixF4(&kCells[damagedCell()], 0); }
uint32_t goodKey() { return QuadixF4(&kCells[1 - damagedCell()], 0); }

tgxwrite::Feature road(int cell) {
  const int32_t x = kCells[cell].x, y = kCells[cell].y;
  tgxwrite::Feature f{0x402, {"231", "Rantatie", "40"}, {}};
  f.items = {{false, {x + 10, y + 10}, {}}, {true, {}, {"151", "120", ""}}, {false, {x + 900, y + 10}, {}}};
  return f;
}

// Two level-0 records: the damaged one in two parts (a road with a text
// switch; a cafe), the good one a single road.
Bytes baseMap(bool compressed) {
  tgxwrite::MapSpec mapDesc;
  mapDesc.compressed = compressed;
  tgxwrite::Record a, b;
  const int d = damagedCell();
  a.key = damagedKey();
  b.key = goodKey();
  tgxwrite::Feature cafe{0x1002, {"250", "Kahvila", ""}, {{false, {kCells[d].x + 50, kCells[d].y + 60}, {}}}};
  a.parts = {tgxwrite::Part{{road(d)}}, tgxwrite::Part{{cafe}}};
  b.parts = {tgxwrite::Part{{road(1 - d)}}};
  mapDesc.records = {a, b};
  Bytes bytes;
  std::string error;
  EXPECT_TRUE(tgxwrite::buildTgx(mapDesc, &bytes, &error)) << error;
  return bytes;
}

// Positions inside the written file.
size_t offsetTable(const Bytes& b) { return get32(b, 36); }
size_t recordA(const Bytes& b) { return get32(b, offsetTable(b) + 4); }
size_t recordEndAt(const Bytes& b) { return offsetTable(b) + 8; }

struct HeaderCase {
  const char* what;
  std::function<void(Bytes&)> damage;
  int32_t result;  // of GeodexerOpen
  int32_t lastError;
};

TEST(DamagedFiles, BadHeadersAreRefused) {
  const HeaderCase cases[] = {
      // A short header leaves the source count as it was (one good map).
      {"a file of 100 bytes", [](Bytes& b) { b.resize(100); }, 1, 0},
      {"a header of 125 bytes", [](Bytes& b) { b.resize(125); }, 1, 0},
      {"index end not at the offset table", [](Bytes& b) { put32(b, 36, get32(b, 36) + 4); }, -5, -5},
      {"index position, count and offset table all 0",
       [](Bytes& b) {
         put32(b, 28, 0);
         put32(b, 32, 0);
         put32(b, 36, 0);
       },
       -5, -5},
      {"an index count that wraps 32-bit arithmetic",
       [](Bytes& b) {
         put32(b, 32, 0x15555556);  // 12 x count = 2^32 + 8
         put32(b, 36, get32(b, 28) + 8);
       },
       -5, -5},
      {"a record count whose offset table runs past the file", [](Bytes& b) { put32(b, 40, 0x40000000); }, -5, -5},
      {"metadata past the end of the file",
       [](Bytes& b) {
         put16(b, 24, 126);
         put16(b, 26, 0xffff);
       },
       -5, -5},
      // The tables are whole, the records they give are not all there.
      {"a file cut inside its last record", [](Bytes& b) { b.resize(b.size() - 1); }, -5, -5},
      {"a last record past the end of the file", [](Bytes& b) { put32(b, recordEndAt(b), 1u << 30); }, -5, -5},
  };
  TempDir dir;
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = baseMap(false);
    c.damage(bytes);
    Handle h;
    ASSERT_EQ(1, GeodexerOpen(h, dir.write("good.tgx", baseMap(false)).c_str(), kArenaBytes));
    EXPECT_EQ(c.result, GeodexerOpen(h, dir.write("bad.tgx", bytes).c_str(), 0));
    EXPECT_EQ(c.lastError, GeodexerError(h));
    EXPECT_EQ(1, fTgxRdrNSources(h));
  }
}

struct RecordCase {
  const char* what;
  bool compressed;
  std::function<void(Bytes&)> damage;
  uint16_t part;  // the part of record A that is damaged
};

// Offsets of a decoded field of part 0 of record A (uncompressed: decoded
// bytes are the stored bytes).
size_t fieldA(const Bytes& b, size_t field) { return recordA(b) + field; }

TEST(DamagedFiles, TheUndamagedMapsReadWhole) {
  TempDir dir;
  for (bool compressed : {false, true}) {
    Handle h;
    ASSERT_EQ(1, GeodexerOpen(h, dir.write("good.tgx", baseMap(compressed)).c_str(), kArenaBytes));
    for (uint16_t part : {0, 1}) {
      const RecordRef a{damagedKey(), 0, part};
      HeldRecord* rec = nullptr;
      int32_t more = -1;
      ASSERT_EQ(1, TgxRdrGetRecord(h, &a, &rec, &more));
      EXPECT_EQ(part == 0 ? 1 : 0, more);
      EXPECT_EQ(1, TgxRdrReleaseRecord(rec));
    }
    EXPECT_FALSE(h.h->sources[0]->failed);
  }
}

TEST(DamagedFiles, BadRecordsReadAsMissingAndMarkTheSourceFailed) {
  const RecordCase cases[] = {
      {"offsets running backwards", false,
       [](Bytes& b) { put32(b, recordEndAt(b), static_cast<uint32_t>(recordA(b) - 1)); }, 0},
      {"a part longer than its record", false, [](Bytes& b) { put16(b, fieldA(b, 0), 0xfff0); }, 0},
      {"a part shorter than its header", false, [](Bytes& b) { put16(b, fieldA(b, 0), 40); }, 0},
      {"a point array past the part", false, [](Bytes& b) { put16(b, fieldA(b, 30), 5000); }, 0},
      {"descriptors past the part", false, [](Bytes& b) { put16(b, fieldA(b, 34), 900); }, 0},
      {"an entry area past the part", false, [](Bytes& b) { put16(b, fieldA(b, 42), 0xff00); }, 0},
      {"a text area past the part", false, [](Bytes& b) { put16(b, fieldA(b, 36), 0xff00); }, 0},
      {"an entry naming a point that is not there", false,
       [](Bytes& b) { put16(b, recordA(b) + get16(b, fieldA(b, 42)), 77); }, 0},
      {"a text switch outside the text area", false,
       [](Bytes& b) { put16(b, recordA(b) + get16(b, fieldA(b, 42)) + 2, 0x8000 | 0x7000); }, 0},
      {"an unterminated last text", false,
       [](Bytes& b) {
         const size_t end = recordA(b) + get16(b, fieldA(b, 0));
         b[end - 1] = 'x';
       },
       0},
      {"a further part announced but missing", false,
       [](Bytes& b) {
         const size_t part0 = get16(b, recordA(b));
         put32(b, recordEndAt(b), static_cast<uint32_t>(recordA(b) + part0 + 1));
       },
       1},
      {"a compressed part with S below 6", true, [](Bytes& b) { put16(b, recordA(b), 5); }, 0},
      {"a compressed part longer than its record", true, [](Bytes& b) { put16(b, recordA(b), 0xfff0); }, 0},
      {"a corrupt zlib stream", true, [](Bytes& b) { b[recordA(b) + 8] ^= 0x5a; }, 0},
      {"a zlib stream giving fewer bytes than U - 2", true,
       [](Bytes& b) { put16(b, recordA(b) + 2, get16(b, recordA(b) + 2) + 1); }, 0},
      {"a zlib stream giving more bytes than U - 2", true,
       [](Bytes& b) { put16(b, recordA(b) + 2, get16(b, recordA(b) + 2) - 1); }, 0},
  };
  TempDir dir;
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = baseMap(c.compressed);
    c.damage(bytes);
    for (int32_t blockRead : {0, 1, 8}) {
      SCOPED_TRACE("block read " + std::to_string(blockRead));
      Handle h;
      GeodexerSetBlockRead(h, blockRead);
      ASSERT_EQ(1, GeodexerOpen(h, dir.write("bad.tgx", bytes).c_str(), kArenaBytes));
      const RecordRef a{damagedKey(), 0, c.part};
      const RecordRef b{goodKey(), 0, 0};
      HeldRecord* rec = nullptr;
      EXPECT_EQ(0, TgxRdrGetRecord(h, &a, &rec, nullptr));
      EXPECT_TRUE(h.h->sources[0]->failed);
      // The undamaged record still reads.
      ASSERT_EQ(1, TgxRdrGetRecord(h, &b, &rec, nullptr));
      EXPECT_EQ(2, fTgxRecNPoints(rec));
      EXPECT_EQ(1, TgxRdrReleaseRecord(rec));
    }
  }
}

TEST(DamagedFiles, DamagedContainersOpenWhatTheirEntriesHold) {
  TempDir dir;
  dir.write("a.tgx", baseMap(false));
  tgxwrite::ContainerSpec box;
  box.members = {{"a.tgx", 31, 0, 0, false}, {"a.tgx", 32, 0, 0, false}};
  Bytes good;
  std::string error;
  const auto load = [&](const std::string& p, Bytes* out) {
    *out = geodex_test::readBytes(dir.file(p));
    return !out->empty();
  };
  ASSERT_TRUE(tgxwrite::buildTgm(box, load, &good, &error)) << error;
  constexpr size_t kEntry = 96, kEntryBytes = 647 + 126;
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    int32_t members;  // GeodexerAutoOpen's result: the header's count
    int32_t sources;
  } cases[] = {
      {"intact", [](Bytes&) {}, 2, 2},
      {"cut inside the second entry", [](Bytes& b) { b.resize(kEntry + kEntryBytes + 300); }, 2, 1},
      {"cut inside the header", [](Bytes& b) { b.resize(60); }, 0, 0},
      {"more members announced than written", [](Bytes& b) { put16(b, 65, 1000); }, 1000, 2},
      {"a header copy longer than the entry read", [](Bytes& b) { put16(b, kEntry + 645, 400); }, 2,
       1},  // the second entry is then misplaced
      {"a path without its NUL", [](Bytes& b) { std::fill(b.begin() + kEntry + 5, b.begin() + kEntry + 5 + 256, 'a'); },
       2, 1},
      {"a header copy shorter than a header", [](Bytes& b) { put16(b, kEntry + 645, 20); }, 2,
       1},  // read from the file instead, then misplaced
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = good;
    c.damage(bytes);
    Handle h;
    ASSERT_EQ(1, GeodexerAssociateDataset(h, dir.write("box.tgm", bytes).c_str()));
    EXPECT_EQ(c.members, GeodexerAutoOpen(h, kArenaBytes));
    EXPECT_EQ(c.sources, fTgxRdrNSources(h));
  }
  Handle h;
  EXPECT_EQ(-9, GeodexerAutoOpen(h, kArenaBytes));  // no dataset associated
  EXPECT_EQ(-2, GeodexerAssociateDataset(h, nullptr));
  ASSERT_EQ(1, GeodexerAssociateDataset(h, dir.file("missing.tgm").c_str()));
  EXPECT_EQ(-9, GeodexerAutoOpen(h, 0));
  EXPECT_EQ(-9, GeodexerError(h));
}

TEST(DamagedFiles, IndexEntriesThatPointNowhereFindNothing) {
  TempDir dir;
  Bytes bytes = baseMap(false);
  const size_t index = get32(bytes, 28);
  ASSERT_EQ(2u, get32(bytes, 32));
  put32(bytes, index + 12 + 8, 7);  // first record number of entry 1 beyond N = 2
  Handle h;
  ASSERT_EQ(1, GeodexerOpen(h, dir.write("bad.tgx", bytes).c_str(), kArenaBytes));
  HeldRecord* rec = nullptr;
  const RecordRef a{damagedKey(), 0, 0};
  EXPECT_EQ(0, TgxRdrGetRecord(h, &a, &rec, nullptr));
  EXPECT_TRUE(h.h->sources[0]->failed);
  const RecordRef absent{a.key + 100, 0, 0};
  EXPECT_EQ(0, TgxRdrGetRecord(h, &absent, &rec, nullptr));
}

TEST(DamagedFiles, AnIndexOutOfOrderEndsTheWalk) {
  TempDir dir;
  Bytes bytes = baseMap(false);
  const size_t index = get32(bytes, 28);
  std::swap_ranges(bytes.begin() + index, bytes.begin() + index + 12, bytes.begin() + index + 12);
  Handle h;
  ASSERT_EQ(1, GeodexerOpen(h, dir.write("unsorted.tgx", bytes).c_str(), kArenaBytes));
  TgxSource* source = h.h->sources[0];
  const BinRect r = source->header.rect;
  source->polygon = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
  geodex::resetRecordWalk(source);
  int parts = 0;
  while (h.h->recordWalk(h, source) && parts < 100) ++parts;
  EXPECT_LT(parts, 100);
  HeldRecord* rec = nullptr;
  for (uint32_t key : {damagedKey(), goodKey()}) {
    const RecordRef ref{key, 0, 0};
    if (TgxRdrGetRecord(h, &ref, &rec, nullptr) == 1) {
      EXPECT_EQ(1, TgxRdrReleaseRecord(rec));
    }
  }
}

// The caller's data behind GeodexerOpenIndirect: its size is unknown to the
// reader, so a header's counts cannot be checked against it on open.
int32_t readBytesAt(void* context, uint32_t offset, uint32_t length, void* buffer, uint32_t) {
  const Bytes& b = *static_cast<const Bytes*>(context);
  if (offset >= b.size()) return 0;
  const size_t n = std::min<size_t>(length, b.size() - offset);
  std::copy_n(b.begin() + offset, n, static_cast<uint8_t*>(buffer));
  return static_cast<int32_t>(n);
}

// Keys of an index entry whose record numbers reach past N, or whose offsets
// lie past the data, name no record: the scan over every feature and the
// held-key steps skip them instead of visiting each of billions of keys.
TEST(DamagedFiles, KeysPastTheRecordsAreNotHeld) {
  struct Case {
    const char* what;
    uint32_t recordCount;   // 0: as written (2)
    int32_t features;       // the scan's
    uint32_t heldBelowTop;  // TgxSrcF6(0xfffffff0, -1) after the scan
  } cases[] = {
      {"the last entry's range reaching past the record count", 0, 3, damagedKey()},
      {"a record count whose offset table runs past the data", 0x40000000, 0, 0xffffffffu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = baseMap(false);
    const size_t index = get32(bytes, 28);
    ASSERT_EQ(2u, get32(bytes, 32));
    ASSERT_EQ(damagedKey(), get32(bytes, index + 12));
    put32(bytes, index + 12 + 4, 0xfffffff0u);  // last key of entry 1
    if (c.recordCount) put32(bytes, 40, c.recordCount);
    Handle h;
    ASSERT_EQ(1, GeodexerOpenIndirect(h, &bytes, readBytesAt, kArenaBytes));
    TgxSource* source = h.h->sources[0];
    const RecordRef good{goodKey(), 0, 0};
    HeldRecord* rec = nullptr;
    const int32_t held = TgxRdrGetRecord(h, &good, &rec, nullptr);
    EXPECT_EQ(c.features > 0 ? 1 : 0, held);
    if (held == 1) {
      EXPECT_EQ(1, TgxRdrReleaseRecord(rec));
    }
    ASSERT_EQ(0xffffffffu, TgxSrcF6(source, damagedKey() + 1, 1));
    EXPECT_EQ(c.heldBelowTop, TgxSrcF6(source, 0xfffffff0u, -1));
    GeodexerScanAllIDs(h);
    RouteRecord whole{};
    int32_t features = 0;
    while (features < 10 && GeodexerNextID(h, &whole) == 1) ++features;
    EXPECT_EQ(c.features, features);
  }
}

// A feature whose entries are all text switches has no point: no
// whole-feature record can name it (its first unbroken position would lie
// past its last, a record running backwards), so import refuses it and the
// scan passes over it.
TEST(DamagedFiles, AFeatureWithoutPointsHasNoWholeRecord) {
  tgxwrite::MapSpec mapDesc;
  tgxwrite::Record a;
  a.key = goodKey();
  tgxwrite::Feature texts{0x402, {"231", "Rantatie", "40"}, {{true, {}, {"151", "120", ""}}}};
  a.parts = {tgxwrite::Part{{texts, road(1 - damagedCell())}}};
  mapDesc.records = {a};
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(tgxwrite::buildTgx(mapDesc, &bytes, &error)) << error;
  TempDir dir;
  Handle h;
  ASSERT_EQ(1, GeodexerOpen(h, dir.write("switches.tgx", bytes).c_str(), kArenaBytes));
  RouteRecord whole{};
  EXPECT_EQ(-13, TgxFeatureIDImport(h, 1, goodKey(), 0, 0, &whole));
  ASSERT_EQ(1, TgxFeatureIDImport(h, 1, goodKey(), 0, 1, &whole));
  EXPECT_TRUE(RouteRecordIsForward(&whole));
  GeodexerScanAllIDs(h);
  ASSERT_EQ(1, GeodexerNextID(h, &whole));
  EXPECT_EQ(1, whole.feature);
  EXPECT_EQ(0, GeodexerNextID(h, &whole));
}

}  // namespace
