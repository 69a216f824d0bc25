// The handle, opening, the index, the record walk and the held records.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "arena.h"
#include "handle.h"
#include "index_pages.h"
#include "index_summary.h"
#include "map_file.h"
#include "map_source.h"
#include "metadata.h"
#include "quadix.h"
#include "record_envelope.h"
#include "record_walk.h"
#include "test_support.h"
#include "tgx_writer.h"

namespace {

using geodex_test::Handle;
using geodex_test::kArenaBytes;
using geodex_test::TempDir;

// The tests rebuild keys from this point instead of storing them: QuadixF4 of {kX, kY} at level 0
// is the key of row()'s first record when dx is 0, and kX + 3 * 4096 leads to the fourth.
constexpr int32_t kX = 18560000, kY = 44880000;

// A row of level-0 records along x, each with one road of two points and a
// shared crossing point in the first; x offsets shift the whole map.
tgxwrite::MapSpec row(int records, int32_t dx = 0, int extraPoints = 0) {
  tgxwrite::MapSpec mapDesc;
  for (int r = 0; r < records; ++r) {
    // A step of 4096 puts each record under a key of its own. The look-ups by key and the counts
    // of records walked rest on that.
    const BinPoint corner{kX + dx + 4096 * r, kY};
    tgxwrite::Record record;
    record.key = QuadixF4(&corner, 0);
    tgxwrite::Feature road{0x402, {"231", "Road " + std::to_string(r), "40"}, {}};
    road.items = {{false, {corner.x + 100, corner.y + 100}, {}}, {false, {corner.x + 900, corner.y + 100}, {}}};
    // x grows by one with each extra point, so no two of them coincide and each one makes the
    // record longer. Tests that need records of a certain size choose the number.
    for (int i = 0; i < extraPoints; ++i)
      road.items.push_back({false, {corner.x + 1000 + i, corner.y + 200 + i % 7}, {}});
    tgxwrite::Feature side{0x201, {"121", "Side", "50"}, {}};
    // The text switch takes position 0 of this feature, so its three points stand at positions 1
    // to 3. Its first and last points are also Road's two points, which leaves the record with
    // three distinct points, not five.
    side.items = {{true, {}, {"151", "7", ""}},
                  {false, {corner.x + 900, corner.y + 100}, {}},
                  {false, {corner.x + 900, corner.y + 800}, {}},
                  {false, {corner.x + 100, corner.y + 100}, {}}};
    record.parts = {tgxwrite::Part{{road, side}}};
    mapDesc.records.push_back(record);
  }
  return mapDesc;
}

// The check is an EXPECT because an ASSERT cannot be used in a function that returns a value. A
// failed build is therefore reported, and the test still goes on with the path it gets.
std::string writeMap(const TempDir& dir, const std::string& name, const tgxwrite::MapSpec& mapDesc) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(tgxwrite::buildTgx(mapDesc, &bytes, &error)) << error;
  return dir.write(name, bytes);
}

TEST(Handle, SettersClampAndStore) {
  Handle h;
  // Pairs of the given and the stored size: a negative size becomes 0, one above 65536 is held at
  // 65536, and those in between are kept.
  const std::pair<int32_t, int32_t> blockReads[] = {{-5, 0}, {0, 0}, {1, 1}, {64, 64}, {70000, 65536}};
  for (auto [given, stored] : blockReads) {
    GeodexerSetBlockRead(h, given);
    EXPECT_EQ(stored, h.h->blockReadKb) << given;
  }
  // The field holds the opposite of the argument: passing 1 stores 0, and passing 0 stores 1.
  GeodexerSetOverlapClip(h, 1);
  EXPECT_EQ(0u, h.h->overlapClip);
  GeodexerSetOverlapClip(h, 0);
  EXPECT_EQ(1u, h.h->overlapClip);
  // The result is the limit now in force, not the one asked for: 0 is raised to 1, while 12 is
  // taken as it is.
  EXPECT_EQ(1, GeodexerResetFileLimit(h, 0));
  EXPECT_EQ(1, h.h->fileLimit);
  EXPECT_EQ(12, GeodexerResetFileLimit(h, 12));

  // Of 0x1234 the bit 0x200 stays, while 0x1000 and the low byte 0x34 are dropped. When nothing is
  // left, as with 0x34 alone, 'r' falls back to 256 but 'S' stores 0. An unknown letter shows only
  // in the handle's error.
  GeodexerChainInd(h, 'r', 0x1234);
  EXPECT_EQ(0x200u, h.h->chainIndicators[4]);
  GeodexerChainInd(h, 'r', 0x34);
  EXPECT_EQ(256u, h.h->chainIndicators[4]);
  GeodexerChainInd(h, 'S', 0x34);
  EXPECT_EQ(0u, h.h->chainIndicators[5]);
  GeodexerChainInd(h, 'x', 0x100);
  EXPECT_EQ(-2, GeodexerError(h));

  // With no interpretation installed the minimum cost is the largest int32_t. With no source open,
  // even source number 0 is out of range and gives -1.
  EXPECT_EQ(0x7fffffff, fTgxRdrMinCost(h));
  EXPECT_EQ(0, fTgxRdrNSources(h));
  EXPECT_EQ(-1, fTgxRdrSourceLevelMask(h, 0));
  EXPECT_EQ(-1, SrcPermID2Num(h, 1));
  EXPECT_EQ(-2, GeodexerRegisterEditFunctions(h, nullptr, nullptr, nullptr, nullptr));
}

TEST(Handle, AHandleWithoutItsMagicIsLeftAlone) {
  Handle h;
  // From here on each call must refuse the handle without writing to it. The fields can be
  // compared once the magic is back.
  h.h->magic = 0x12345678;
  GeodexerSetBlockRead(h, 64);
  GeodexerChainInd(h, 'r', 0x1234);
  EXPECT_EQ(-2, GeodexerResetFileLimit(h, 3));
  EXPECT_EQ(-1, fTgxRdrNSources(h));
  EXPECT_EQ(0, GeodexerOpen(h, "/nonexistent", kArenaBytes));
  EXPECT_EQ(-2, GeodexerError(h));
  GeodexerDestroy(h);  // ignored
  h.h->magic = GEODEX_MAGIC;
  // These are the values of a fresh handle: the block read of 64 was not stored, 'r' kept its 256,
  // the file limit is 10 and not 3, and the refused open made no arena.
  EXPECT_EQ(0, h.h->blockReadKb);
  EXPECT_EQ(256u, h.h->chainIndicators[4]);
  EXPECT_EQ(10, h.h->fileLimit);
  EXPECT_TRUE(h.h->arenaMemory.empty());
  EXPECT_EQ(-2, GeodexerError(nullptr));
}

TEST(Handle, ABufferHandleLeavesTheBufferToTheCaller) {
  TempDir dir;
  // The handle lives inside this vector, which outlives GeodexerDestroy. Only for that reason may
  // the test still read h->magic and pass h to a call afterwards.
  std::vector<uint8_t> buffer(1 << 20);
  Geodexer* h = GeodexerCreateWithBuffer(buffer.data(), static_cast<int32_t>(buffer.size()), nullptr, nullptr);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(1u, h->livesInArena);
  // An arena size of 0 is enough here, since the buffer given at creation already serves as the
  // arena. The record fetched below is still held when the handle is destroyed, and destroying
  // must cope with that.
  ASSERT_EQ(1, GeodexerOpen(h, writeMap(dir, "row.tgx", row(3)).c_str(), 0));
  const BinPoint corner{kX, kY};
  const RecordRef ref{QuadixF4(&corner, 0), 0, 0};
  HeldRecord* rec = nullptr;
  ASSERT_EQ(1, TgxRdrGetRecord(h, &ref, &rec, nullptr));
  GeodexerDestroy(h);
  EXPECT_EQ(0u, h->magic);
  EXPECT_EQ(0, fTgxRdrNSources(h) + 1);  // a stale handle answers -1
  // One byte short of 512 is too little for a handle, and the answer is null.
  EXPECT_EQ(nullptr, GeodexerCreateWithBuffer(buffer.data(), 511, nullptr, nullptr));
}

TEST(Opening, MemoryFilesAndIdentifiers) {
  TempDir dir;
  const std::string first = writeMap(dir, "a.tgx", row(3)), second = writeMap(dir, "b.tgx", row(2, 500000));
  Handle h;
  // A size of 0 means that the arena must already exist, so the first open on a plain handle fails
  // with -3 before any map is added.
  EXPECT_EQ(-3, GeodexerOpen(h, first.c_str(), 0));  // no arena yet
  EXPECT_EQ(-3, GeodexerError(h));
  EXPECT_EQ(0, GeodexerOpen(h, dir.file("missing.tgx").c_str(), kArenaBytes));
  EXPECT_EQ(-4, GeodexerError(h));
  // A pipe, a folder or a device in a map's place is no map, and the open never waits on it.
  ASSERT_EQ(0, mkfifo(dir.file("pipe.tgx").c_str(), 0600));
  std::filesystem::create_directory(dir.file("folder.tgx"));
  std::filesystem::create_symlink("/dev/null", dir.file("device.tgx"));
  for (const char* name : {"pipe.tgx", "folder.tgx", "device.tgx"}) {
    EXPECT_EQ(0, GeodexerOpen(h, dir.file(name).c_str(), kArenaBytes)) << name;
    EXPECT_EQ(-4, GeodexerError(h)) << name;
  }
  EXPECT_EQ(0, GeodexerOpen(h, nullptr, 0));
  EXPECT_EQ(-2, GeodexerError(h));
  // A path longer than a file record holds cannot be opened, though it names
  // the first map.
  std::string longPath = dir.file("");
  while (longPath.size() < 300) longPath += "./";
  longPath += "a.tgx";
  EXPECT_EQ(0, GeodexerOpen(h, longPath.c_str(), 0));
  EXPECT_EQ(-4, GeodexerError(h));
  // Size 0 works now, although no map has been opened yet: the failed opens above passed
  // kArenaBytes, and the arena they made stays with the handle.
  ASSERT_EQ(1, GeodexerOpen(h, first.c_str(), 0));
  ASSERT_EQ(2, GeodexerOpen(h, second.c_str(), kArenaBytes));
  // Permanent identifiers count from 1 and source numbers from 0, so identifier 2 belongs to
  // source 1.
  EXPECT_EQ(1u, SrcNum2PermID(h, 0));
  EXPECT_EQ(2u, SrcNum2PermID(h, 1));
  EXPECT_EQ(1, SrcPermID2Num(h, 2));
  // The second map is shifted by 500000 in x, so neither map's rectangle covers the other's. The
  // handle's rectangle has to be the union of the two.
  const BinRect a = h.h->sources[0]->header.rect, b = h.h->sources[1]->header.rect;
  EXPECT_EQ(std::min(a.x0, b.x0), h.h->rect.x0);
  EXPECT_EQ(std::max(a.x1, b.x1), h.h->rect.x1);
  EXPECT_EQ(std::max(a.y1, b.y1), h.h->rect.y1);
  EXPECT_EQ(&geodex::nextWalkRecord, h.h->recordWalk);
}

TEST(Opening, AtMostTheLimitOfFilesStaysOpen) {
  TempDir dir;
  Handle h;
  std::vector<std::string> paths;
  for (int i = 0; i < 11; ++i) paths.push_back(writeMap(dir, "m" + std::to_string(i) + ".tgx", row(2, 100000 * i)));
  // Each open returns the number of sources so far. The eleventh goes past the default limit of 10
  // files, yet it succeeds and its source counts like the rest, because only a descriptor is given
  // up.
  for (int i = 0; i < 11; ++i) ASSERT_EQ(i + 1, GeodexerOpen(h, paths[i].c_str(), i == 0 ? kArenaBytes : 0));
  EXPECT_EQ(10, h.h->openFiles);
  TgxMapFile* closed = nullptr;
  for (TgxMapFile* f = h.h->files; f; f = f->next)
    if (f->fd < 0) closed = f;
  ASSERT_NE(nullptr, closed);
  EXPECT_EQ(0, closed->sourceNumber);  // the longest idle: the first opened
  // Reading from the closed file reopens it and closes the longest-idle
  // other.
  const BinPoint corner{kX, kY};
  const RecordRef ref{QuadixF4(&corner, 0), 0, 0};
  HeldRecord* rec = nullptr;
  ASSERT_EQ(1, TgxRdrGetRecord(h, &ref, &rec, nullptr));
  EXPECT_GE(closed->fd, 0);
  EXPECT_EQ(10, h.h->openFiles);
  // Ten of the eleven files are open again, so this one is the single closed file.
  EXPECT_LT(h.h->files->next->fd, 0);
  EXPECT_EQ(1, TgxRdrReleaseRecord(rec));
}

TEST(Opening, CallerDataThroughAReadFunction) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(tgxwrite::buildTgx(row(4), &bytes, &error)) << error;
  Handle h;
  // The map is read through the function from bytes, which has to stay in place as long as the
  // handle reads from it. There is no path, and so no file record is made.
  ASSERT_EQ(1, GeodexerOpenIndirect(h, &bytes, tgxwrite::readFromBytes, kArenaBytes));
  EXPECT_EQ(nullptr, h.h->files);
  const BinPoint corner{kX + 3 * 4096, kY};
  const RecordRef ref{QuadixF4(&corner, 0), 0, 0};
  HeldRecord* rec = nullptr;
  ASSERT_EQ(1, TgxRdrGetRecord(h, &ref, &rec, nullptr));
  EXPECT_EQ(2, fTgxRecNFeatures(rec));
  EXPECT_EQ(1, TgxRdrReleaseRecord(rec));
}

TEST(IndexSummary, GroupSizesFollowTheIndexLength) {
  // A group holds 100 entries at first and grows with long indexes, so that the count stays within
  // 200 here: 30000 entries in groups of 151 make 198.7, rounded up to 199, and 39999 in groups of
  // 200 make 200.
  const struct {
    uint32_t entries, size, groups;
  } cases[] = {{1, 100, 1}, {100, 100, 1}, {101, 100, 2}, {250, 100, 3}, {30000, 151, 199}, {39999, 200, 200}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.size, geodex::summaryGroupSize(c.entries)) << c.entries;
    EXPECT_EQ(c.groups, geodex::summaryGroupCount(c.entries)) << c.entries;
  }
}

TEST(IndexSummary, LookupsAcrossManyGroupsAndPages) {
  // 450 separate index entries (keys two apart) span groups and pages.
  tgxwrite::MapSpec mapDesc = row(1);
  mapDesc.widePoints = true;  // the keys lie away from the points
  const tgxwrite::Record model = mapDesc.records[0];
  mapDesc.records.clear();
  const uint32_t first = model.key.value();
  for (uint32_t i = 0; i < 450; ++i) {
    tgxwrite::Record r = model;
    // The gap after each key gives a neighbour that must not be found, first + 2 * i + 1, so an
    // inexact match would show up.
    r.key = first + 2 * i;
    mapDesc.records.push_back(r);
  }
  TempDir dir;
  Handle h;
  ASSERT_EQ(1, GeodexerOpen(h, writeMap(dir, "many.tgx", mapDesc).c_str(), kArenaBytes));
  TgxSource* source = h.h->sources[0];
  ASSERT_EQ(450u, source->header.indexCount);
  // With groups of 100, entries 99 and 100 lie on either side of a group border, and 0 and 449 are
  // the two ends of the index.
  for (uint32_t i : {0u, 99u, 100u, 170u, 339u, 341u, 449u}) {
    uint32_t number = 0;
    EXPECT_TRUE(geodex::findRecordNumber(h, source, first + 2 * i, &number)) << i;
    EXPECT_EQ(i, number);
    EXPECT_FALSE(geodex::findRecordNumber(h, source, first + 2 * i + 1, &number)) << i;
  }
  EXPECT_EQ(5u, source->summary.groupCount);
  // The last argument sets the side to search: 1 gives the next key above, so first + 3 leads to
  // first + 4, and 0 gives the key itself or the nearest below, so first + 3 leads to first + 2
  // and first + 4 to itself. 0xffffffff means there is none on that side.
  EXPECT_EQ(first + 4, TgxSrcF6(source, first + 3, 1));
  EXPECT_EQ(first + 2, TgxSrcF6(source, first + 3, 0));
  EXPECT_EQ(first + 4, TgxSrcF6(source, first + 4, 0));
  EXPECT_EQ(0xffffffffu, TgxSrcF6(source, first - 1, 0));
  EXPECT_EQ(0xffffffffu, TgxSrcF6(source, first + 900, 1));
  // The last key is first + 2 * 449 = first + 898, so a downward search from far above the map
  // ends there, and an upward one from first + 900 finds nothing.
  EXPECT_EQ(first + 898, TgxSrcF6(source, 0xfffffff0u, -1));
  // Keys that are not found are ordinary answers and must not mark the source as failed.
  EXPECT_FALSE(source->failed);
}

TEST(BlockReads, NeighboursComeWithOneRead) {
  // 40 records of about 3 KB: the far end of the file lies outside the block
  // that the index and offset reads leave in the buffer.
  TempDir dir;
  const tgxwrite::MapSpec mapDesc = row(40, 0, 500);
  const std::string path = writeMap(dir, "row.tgx", mapDesc);
  const uint32_t key = *mapDesc.records[35].key;
  for (int32_t blockRead : {0, 1, 8, 64}) {
    SCOPED_TRACE("block read " + std::to_string(blockRead));
    // Every size gets a new handle, so that the cached records counted below all come from this
    // one fetch.
    Handle h;
    GeodexerSetBlockRead(h, blockRead);
    ASSERT_EQ(1, GeodexerOpen(h, path.c_str(), kArenaBytes));
    const RecordRef ref{key, 0, 0};
    HeldRecord* rec = nullptr;
    ASSERT_EQ(1, TgxRdrGetRecord(h, &ref, &rec, nullptr));
    size_t cached = 0;
    for (const auto& r : mapDesc.records) {
      geodex::PartRead part;
      // findPart only looks in the cache and reads nothing, so the sum is the number of records
      // that fetching one of them brought in.
      cached += geodex::findPart(h.h->sources[0]->caches, *r.key, 0, &part);
    }
    // A block-read size of 2 KB or more brings about that many bytes of
    // neighbouring records along.
    if (blockRead < 2)
      EXPECT_EQ(1u, cached);
    else
      EXPECT_NEAR(blockRead / 3.0, static_cast<double>(cached), 2.0);
    EXPECT_EQ(1, TgxRdrReleaseRecord(rec));
  }
}

// The block is filled around the wanted record, so that its neighbours on
// both sides come from that one read.
TEST(BlockReads, OneReadServesTheNeighboursOnBothSides) {
  TempDir dir;
  const tgxwrite::MapSpec mapDesc = row(40, 0, 500);
  const std::string path = writeMap(dir, "row.tgx", mapDesc);
  Handle h;
  GeodexerSetBlockRead(h, 32);
  ASSERT_EQ(1, GeodexerOpen(h, path.c_str(), kArenaBytes));
  // Neighbours are judged in key order, which need not be the order along x in which row() made
  // the records.
  uint32_t keys[40];
  std::transform(mapDesc.records.begin(), mapDesc.records.end(), keys, [](const auto& r) { return *r.key; });
  std::sort(std::begin(keys), std::end(keys));
  // The wanted key's record lies beyond the first block that the open read.
  const RecordRef ref{keys[25], 0, 0};
  // The counters are cleared after the open, so the count below covers only what fetching this one
  // record reads, its look-up in the index included.
  GeodexerResetCacheCnt(h);
  HeldRecord* rec = nullptr;
  ASSERT_EQ(1, TgxRdrGetRecord(h, &ref, &rec, nullptr));
  uint32_t reads = 0;
  GeodexerGetCacheCnt(h, nullptr, &reads);
  EXPECT_EQ(1u, reads);
  // One character per key in key order, x for cached and a dot for not, so that gaps show as dots
  // and a failure prints the whole picture.
  std::string cached;
  for (uint32_t key : keys) {
    geodex::PartRead part;
    cached += geodex::findPart(h.h->sources[0]->caches, key, 0, &part) ? 'x' : '.';
  }
  // About 32 KB of records of 3 KB in a run of keys around the wanted one.
  const size_t first = cached.find('x'), last = cached.rfind('x');
  EXPECT_LT(first, 25u) << cached;
  EXPECT_GT(last, 25u) << cached;
  EXPECT_EQ(std::string(last - first + 1, 'x'), cached.substr(first, last - first + 1));
  // 32 KB of records of about 3 KB is some ten records; 8 leaves room for one cut off at either
  // end of the block.
  EXPECT_GE(last - first + 1, 8u) << cached;
  EXPECT_EQ(1, TgxRdrReleaseRecord(rec));
}

TEST(RecordWalk, CoversEveryRecordInsideTheQueryPolygon) {
  TempDir dir;
  tgxwrite::MapSpec mapDesc = row(5);
  mapDesc.records[2].parts.push_back(mapDesc.records[2].parts[0]);  // a two-part record
  Handle h;
  ASSERT_EQ(1, GeodexerOpen(h, writeMap(dir, "row.tgx", mapDesc).c_str(), kArenaBytes));
  TgxSource* source = h.h->sources[0];
  const BinRect r = source->header.rect;
  // The ring is the map's own rectangle, so every record lies inside it. It is written straight
  // into the source, and the walk must then be reset before its first step.
  source->polygon = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
  geodex::resetRecordWalk(source);
  // The walk returns one body for each part, so the two-part record comes twice under the same
  // key: five records, six bodies. A plain set would hide a part that was missed.
  std::multiset<uint32_t> keys;
  while (const uint8_t* body = h.h->recordWalk(h, source)) {
    (void)body;
    keys.insert(source->walk.key);
  }
  // The loop ends on a null body; this check tells that the walk came to its end and did not stop
  // on a failure.
  EXPECT_FALSE(source->failed);
  EXPECT_EQ(6u, keys.size());
  for (const auto& record : mapDesc.records) EXPECT_EQ(record.parts.size(), keys.count(*record.key));
  // A polygon beside the map finds nothing.
  source->polygon = {{r.x1 + 100000, r.y0}, {r.x1 + 200000, r.y0}, {r.x1 + 200000, r.y1}, {r.x1 + 100000, r.y1}};
  geodex::resetRecordWalk(source);
  EXPECT_EQ(nullptr, h.h->recordWalk(h, source));
}

TEST(RecordWalk, CachedWalkAndListingSeeOnlyCachedParts) {
  TempDir dir;
  const tgxwrite::MapSpec mapDesc = row(5);
  Handle h;
  ASSERT_EQ(1, GeodexerOpen(h, writeMap(dir, "row.tgx", mapDesc).c_str(), kArenaBytes));
  TgxSource* source = h.h->sources[0];
  // Opening a map caches no record parts, so this walk is over at once. The walk after the fetches
  // starts again from the beginning.
  EXPECT_EQ(nullptr, TgxSrcF4(source));
  std::vector<uint32_t> keys;
  for (const auto& r : mapDesc.records) keys.push_back(*r.key);
  std::sort(keys.begin(), keys.end());
  // The records are read out of key order and keys[1] is left out. The walk must still give them
  // by ascending key and skip the one that was never read.
  for (size_t i : {4u, 0u, 2u, 3u}) {
    const RecordRef ref{keys[i], 0, 0};
    HeldRecord* rec = nullptr;
    ASSERT_EQ(1, TgxRdrGetRecord(h, &ref, &rec, nullptr));
    EXPECT_EQ(1, TgxRdrReleaseRecord(rec));
  }
  std::vector<uint32_t> walked;
  while (TgxSrcF4(source)) walked.push_back(source->cachedWalk.key);
  EXPECT_EQ((std::vector<uint32_t>{keys[0], keys[2], keys[3], keys[4]}), walked);
  // Each entry takes two values with the key first, so pairs[4] is the key of the third entry.
  // Four parts are cached and there is room for three, so more is set and first[0] holds the key
  // from which to go on.
  uint32_t pairs[6] = {}, more = 0, first[2] = {};
  EXPECT_EQ(3, listCacheRecords(&source->caches.parts, 0, pairs, 3, &more, first));
  EXPECT_EQ(keys[3], pairs[4]);
  EXPECT_EQ(1u, more);
  EXPECT_EQ(keys[4], first[0]);
  // The start key need not be cached itself: from keys[1] the list begins at keys[2], and the
  // three entries left fit exactly, so more is 0.
  EXPECT_EQ(3, listCacheRecords(&source->caches.parts, keys[1], pairs, 3, &more, first));
  EXPECT_EQ(0u, more);
  EXPECT_EQ(keys[2], pairs[0]);
  EXPECT_EQ(-2, listCacheRecords(&source->caches.parts, 0, pairs, 0, &more, first));
}

TEST(HeldRecords, SlotsCountTheirUsers) {
  TempDir dir;
  Handle h;
  ASSERT_EQ(1, GeodexerOpen(h, writeMap(dir, "row.tgx", row(6)).c_str(), kArenaBytes));
  std::vector<RecordRef> refs;
  for (const auto& r : row(6).records) refs.push_back(RecordRef{*r.key, 0, 0});
  HeldRecord *a = nullptr, *b = nullptr;
  ASSERT_EQ(1, TgxRdrGetRecord(h, &refs[0], &a, nullptr));
  ASSERT_EQ(1, TgxRdrGetRecord(h, &refs[0], &b, nullptr));
  // A second fetch of a held record returns the same slot with a higher use count, so every fetch
  // needs its own release. One release too many gives -1.
  EXPECT_EQ(a, b);
  EXPECT_EQ(2, a->useCount);
  EXPECT_EQ(1, TgxRdrReleaseRecord(a));
  EXPECT_EQ(1, TgxRdrReleaseRecord(a));
  EXPECT_EQ(-1, TgxRdrReleaseRecord(a));

  HeldRecord* held[5] = {};
  for (int i = 0; i < 4; ++i) ASSERT_EQ(1, TgxRdrGetRecord(h, &refs[i], &held[i], nullptr));
  // There are four slots, and a fifth record is refused while all are held. Releasing one is
  // enough, and the next fetch takes over that very slot.
  EXPECT_EQ(-1, TgxRdrGetRecord(h, &refs[4], &held[4], nullptr));
  EXPECT_EQ(-1, GeodexerError(h));
  EXPECT_EQ(1, TgxRdrReleaseRecord(held[1]));
  ASSERT_EQ(1, TgxRdrGetRecord(h, &refs[4], &held[4], nullptr));
  EXPECT_EQ(held[1], held[4]);
  for (HeldRecord* r : {held[0], held[2], held[3], held[4]}) EXPECT_EQ(1, TgxRdrReleaseRecord(r));

  const RecordRef badSource{refs[0].key, 3, 0};
  EXPECT_EQ(-2, TgxRdrGetRecord(h, &badSource, &a, nullptr));
  // A key that the map lacks gives 0, unlike the -2 for a source that does not exist.
  const RecordRef absent{refs[0].key - 1, 0, 0};
  EXPECT_EQ(0, TgxRdrGetRecord(h, &absent, &a, nullptr));
}

// A released slot is taken again without a cache lookup only while its block
// cannot have been freed: after evictions the record is read afresh, locked
// once and with the same bytes.
TEST(HeldRecords, AReleasedSlotIsTakenAgainOnlyWhileItsBlockStays) {
  TempDir dir;
  Handle h;
  ASSERT_EQ(1, GeodexerOpen(h, writeMap(dir, "row.tgx", row(3)).c_str(), kArenaBytes));
  const RecordRef ref{*row(3).records[1].key, 0, 0};
  geodex::Arena* arena = geodex::Arena::fromHandle(h.h->arena);
  HeldRecord* first = nullptr;
  ASSERT_EQ(1, TgxRdrGetRecord(h, &ref, &first, nullptr));
  // The body starts with its own length as a 16-bit number. The bytes are copied now because the
  // block may be freed once the record is released and evicted.
  const std::vector<uint8_t> bytes(first->body, first->body + geodex::readU16(first->body));
  // This leaves feature 0 selected in the slot, so that the check for kNoFeature further down
  // proves that taking the slot again clears the selection.
  ASSERT_EQ(0, fTgxRecFeatureDesc(first, 0, 0, nullptr));
  ASSERT_EQ(0, first->feature);
  EXPECT_EQ(1, TgxRdrReleaseRecord(first));

  const uint32_t accesses = h.h->cacheAccesses;
  HeldRecord* again = nullptr;
  ASSERT_EQ(1, TgxRdrGetRecord(h, &ref, &again, nullptr));
  EXPECT_EQ(first, again);
  EXPECT_EQ(accesses + 1, h.h->cacheAccesses);  // counted as the cache hit it stands for
  EXPECT_EQ(1, arena->lockCountOf(again->block));
  EXPECT_EQ(geodex::kNoFeature, again->feature);
  EXPECT_EQ(1, TgxRdrReleaseRecord(again));
  EXPECT_EQ(0, arena->lockCountOf(again->block));

  // Evicts until this record is gone from the cache. The released slot then still names a block
  // that may have been freed, and must not be trusted.
  geodex::PartRead cached;
  while (geodex::findPart(h.h->sources[0]->caches, ref.key, 0, &cached)) ASSERT_EQ(1, TgxTagT11(h.h->arena));
  HeldRecord* fresh = nullptr;
  ASSERT_EQ(1, TgxRdrGetRecord(h, &ref, &fresh, nullptr));
  ASSERT_TRUE(geodex::findPart(h.h->sources[0]->caches, ref.key, 0, &cached));
  // The slot has to point at the block the cache holds now, with the same bytes as before, and not
  // at the address it remembered.
  EXPECT_EQ(cached.block, fresh->block);
  EXPECT_EQ(1, arena->lockCountOf(fresh->block));
  EXPECT_EQ(bytes, std::vector<uint8_t>(fresh->body, fresh->body + bytes.size()));
  EXPECT_EQ(1, TgxRdrReleaseRecord(fresh));
}

TEST(HeldRecords, AccessorsOfPointsAndFeatures) {
  TempDir dir;
  Handle h;
  const tgxwrite::MapSpec mapDesc = row(1);
  ASSERT_EQ(1, GeodexerOpen(h, writeMap(dir, "row.tgx", mapDesc).c_str(), kArenaBytes));
  const RecordRef ref{*mapDesc.records[0].key, 0, 0};
  HeldRecord* rec = nullptr;
  ASSERT_EQ(1, TgxRdrGetRecord(h, &ref, &rec, nullptr));
  // Road: points 0, 1; side: switch, 1, 2, 0.
  EXPECT_EQ(3, fTgxRecNPoints(rec));
  BinPoint points[3];
  // The result is the record's full number of points, 3, even though there is room for only 2. A
  // caller can compare the two to see that the list was cut.
  EXPECT_EQ(3, fTgxRecPointList(rec, points, 2));
  EXPECT_EQ(kX + 900, points[1].x);
  const BinPoint crossing{kX + 900, kY + 100};
  EXPECT_EQ(1, fTgxRecFindPoint(rec, &crossing));
  const BinPoint nowhere{kX, kY};
  EXPECT_EQ(-1, fTgxRecFindPoint(rec, &nowhere));

  int32_t features[4] = {};
  EXPECT_EQ(2, fTgxRecFeaturesContainingPoint(rec, 1, features, 4));
  EXPECT_EQ(0, features[0]);
  EXPECT_EQ(1, features[1]);
  // Point 1 belongs to both features, but only Side with its flags 0x201 passes these filters;
  // Road has 0x402. The result lists feature indices, so the one left is 1.
  EXPECT_EQ(1, fTgxRecFeaturesContainingPointWithFiltering(rec, 1, 0x200, 0x001, features, 4));
  EXPECT_EQ(1, features[0]);
  int32_t positions[2] = {};
  EXPECT_EQ(1, fTgxRecFindPointInFeature(rec, 1, 0, positions, 2));
  // Point 0 is Side's last point, at position 3, because the text switch at position 0 is counted
  // too.
  EXPECT_EQ(3, positions[0]);
  EXPECT_EQ(-1, fTgxRecFindPointInFeatureNext(rec, 1, 0, 0, -1));
  EXPECT_EQ(3, fTgxRecFindPointInFeatureNext(rec, 1, 0, 0, 1));
  EXPECT_EQ(1, fTgxRecFindPointInFeatureNext(rec, 1, 1, 3, -1));
  // The search leaves out the position it starts from: point 1 stands at position 1 itself, and
  // going backwards from there finds no other.
  EXPECT_EQ(-1, fTgxRecFindPointInFeatureNext(rec, 1, 1, 1, -1));
  // The top bit marks an item that is no point: 0x8005 is refused, while 0x0005 without it is
  // accepted.
  EXPECT_EQ(0, fTgxRecFeaturePointIsPoint(0x8005));
  EXPECT_EQ(1, fTgxRecFeaturePointIsPoint(0x0005));

  auto list = std::make_unique<AttributeList>();
  int32_t found = -1;
  // From the last point backwards: the segment runs against the feature.
  EXPECT_EQ(2, fTgxRecFeatureNextPointSegDesc(rec, 1, 3, -1, &found, list.get()));
  EXPECT_EQ(2, found);
  EXPECT_EQ(3, list->head.firstPoint);
  EXPECT_EQ(2, list->head.lastPoint);
  EXPECT_EQ(2, list->count);
  // From the leading switch no segment starts: the head stays empty.
  EXPECT_EQ(1, fTgxRecFeatureNextPointSegDesc(rec, 1, 0, 1, &found, list.get()));
  EXPECT_EQ(0, list->count);
  EXPECT_EQ(0u, list->head.ref.key);
  EXPECT_EQ(-1, fTgxRecFeatureNextPointSegDesc(rec, 1, 1, 0, &found, nullptr));

  // Feature indices and positions outside the record are refused.
  EXPECT_EQ(-2, fTgxRecFeatureDesc(rec, 2, 0, list.get()));
  EXPECT_EQ(-2, fTgxRecFeatureNPointsUnf(rec, 9));
  // Side has four items, at positions 0 to 3, so 4 is the first position past its end.
  EXPECT_EQ(-1, fTgxRecFeaturePoint(rec, 1, 4));
  uint8_t* text = nullptr;
  EXPECT_EQ(-1, TgxRecAttr(rec, 60000, &text));
  EXPECT_EQ(-1, TgxRecAttr(rec, 0, nullptr));
  EXPECT_EQ(1, TgxRdrReleaseRecord(rec));
  EXPECT_GT(h.h->sources[0]->featureAccesses, 0u);
}

// Reaches the callbacks as a plain number, because lambdas without captures are the only ones that
// turn into function pointers. It counts their calls and holds the count that the segment callback
// is to report.
struct Interp {
  int featureCalls = 0, segmentCalls = 0;
  int32_t againstCount = 0;
};

TEST(HeldRecords, RawRouteAttributesNeedAnInterpretation) {
  Handle h;
  auto in = std::make_unique<AttributeList>();
  in->count = 1;
  uint32_t travel[11];
  std::fill(std::begin(travel), std::end(travel), 0xffffffffu);
  std::vector<uint8_t> restrictions(1932, 0);
  EXPECT_EQ(-31, TgxRouteFeatAttrRaw(h, in.get(), 0, travel));
  EXPECT_EQ(-31, TgxRouteSegAttrRaw(h, in.get(), 0, restrictions.data()));
  Interp interp;
  geodex::setRouteAttrInterp(
      h, [](const AttributeList*, uintptr_t, void*, uintptr_t c) { ++reinterpret_cast<Interp*>(c)->featureCalls; },
      [](const AttributeList*, uintptr_t, void* out, uintptr_t c) {
        auto* i = reinterpret_cast<Interp*>(c);
        ++i->segmentCalls;
        // Offset 1924 is where the caller finds the number of entries for the against direction.
        // Writing it here lets the test report any count it likes.
        std::memcpy(static_cast<uint8_t*>(out) + 1924, &i->againstCount, 4);
      },
      reinterpret_cast<uintptr_t>(&interp), 50);
  EXPECT_EQ(50, fTgxRdrMinCost(h));
  EXPECT_EQ(0, TgxRouteFeatAttrRaw(h, in.get(), 0, travel));
  // The callback writes nothing, so it is the call itself that clears bit 0x80 in words 1 and 6.
  // Word 2 shows that the others are not all touched.
  EXPECT_EQ(0xffffff7fu, travel[1]);
  EXPECT_EQ(0xffffff7fu, travel[6]);
  EXPECT_EQ(0xffffffffu, travel[2]);
  restrictions[0] = 0x04;  // the against direction is wanted
  EXPECT_EQ(0, TgxRouteSegAttrRaw(h, in.get(), 0, restrictions.data()));
  // A count of 81 is too many and turns the result into -31, but only after the callback has run.
  // With 81 in the input list the call is refused with -2 beforehand, so featureCalls stays at 1
  // while segmentCalls reaches 2.
  interp.againstCount = 81;
  EXPECT_EQ(-31, TgxRouteSegAttrRaw(h, in.get(), 0, restrictions.data()));
  in->count = 81;
  EXPECT_EQ(-2, TgxRouteFeatAttrRaw(h, in.get(), 0, travel));
  EXPECT_EQ(1, interp.featureCalls);
  EXPECT_EQ(2, interp.segmentCalls);
}

TEST(Metadata, KeysMatchOnTheirFirstFiveCharacters) {
  // The zero bytes separate the lines, and sizeof minus 1 leaves out the one the compiler adds, so
  // the last line has no end mark. No digit from 0 to 7 may follow a \0 here, or it would become
  // part of the escape.
  const char block[] = "FILENAME: a.tgx\0TGX Cxx: build\0ENCODING\0Default Lang:FIN\0ENCOD: first\0ENCODING: second";
  const geodex::Metadata meta = geodex::parseMetadata(reinterpret_cast<const uint8_t*>(block), sizeof block - 1);
  ASSERT_EQ(6u, meta.lines.size());
  EXPECT_EQ("ENCODING: second", meta.lines[5]);  // unterminated last line
  EXPECT_STREQ("a.tgx", meta.value(geodex::kMetaFileName));
  EXPECT_STREQ("build", meta.value(geodex::kMetaCompile));
  EXPECT_STREQ("FIN", meta.value(geodex::kMetaLanguage));    // no blank after ':'
  // ENCOD and ENCODING agree in their first five characters, so both lines carry the same key. The
  // earlier one wins, and "second" does not replace it.
  EXPECT_STREQ("first", meta.value(geodex::kMetaEncoding));  // a line without ':' sets nothing
}

}  // namespace
