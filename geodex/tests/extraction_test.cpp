// GeodexerGetData: records copied out of an area against what the held
// records give, excluded sources and held ranges, repeated calls with a
// small buffer, absent records and damaged requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../held_record.h"
#include "../le_bytes.h"
#include "quadix.h"
#include "road_grid.h"
#include "test_support.h"

namespace {

using geodex::readU16;
using geodex::readU32;

// 1,048,576 bytes, meant to hold a whole region's answer in one call; the tests that use it with a
// good request expect progress 0.
constexpr int32_t kBigBuffer = 1 << 20;

// A request as the caller builds it; sections in the order excluded list,
// area, held keys, each after the 16-byte head.
struct RequestLayout {
  // Kept apart from the list itself, because an empty list still makes a section: true with no
  // identifiers writes a count of 0, false writes no section and leaves its offset in the head at
  // 0.
  bool withExcluded = false;
  std::vector<uint16_t> excluded;
  // Key levels of the records wanted, both ends included. The defaults take in level 0, where all
  // of the grid's records lie.
  uint8_t lowest = 0, highest = 15;
  std::vector<BinPoint> area;
  // One pair per entry of the held section: a source identifier and its key ranges. An identifier
  // may come more than once, and its entries then add up.
  std::vector<std::pair<uint16_t, std::vector<KeyRange>>> held;
};

// The finished bytes together with where each section begins, so that a test can damage a chosen
// field. An offset of 0 means the section is left out; no section can really begin there, since
// the head fills bytes 0 to 15.
struct Request {
  std::vector<uint8_t> bytes;
  uint32_t excludedAt = 0, areaAt = 0, heldAt = 0;
};

// Overwrites four bytes in place, lowest first; b must already reach at + 4.
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void appendU16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void appendU32(std::vector<uint8_t>& b, uint32_t v) {
  appendU16(b, static_cast<uint16_t>(v));
  appendU16(b, static_cast<uint16_t>(v >> 16));
}

// Lays the sections out one after another and notes each offset as it goes. With excluded {5, 6},
// four area points and one held entry, the excluded list is at 16 (2 + 4 bytes), the area at 22 (4
// + 32 bytes) and the held section at 58.
Request build(const RequestLayout& s) {
  Request r;
  r.bytes.assign(16, 0);
  if (s.withExcluded) {
    r.excludedAt = static_cast<uint32_t>(r.bytes.size());
    appendU16(r.bytes, static_cast<uint16_t>(s.excluded.size()));
    for (uint16_t id : s.excluded) appendU16(r.bytes, id);
  }
  r.areaAt = static_cast<uint32_t>(r.bytes.size());
  r.bytes.push_back(s.lowest);
  r.bytes.push_back(s.highest);
  appendU16(r.bytes, static_cast<uint16_t>(s.area.size()));
  for (const BinPoint& p : s.area) {
    appendU32(r.bytes, static_cast<uint32_t>(p.x));
    appendU32(r.bytes, static_cast<uint32_t>(p.y));
  }
  if (!s.held.empty()) {
    r.heldAt = static_cast<uint32_t>(r.bytes.size());
    appendU16(r.bytes, static_cast<uint16_t>(s.held.size()));
    for (const auto& [id, ranges] : s.held) {
      appendU16(r.bytes, id);
      // Room for a 5-byte start and 8 bytes per range, with 8 to spare; only the n bytes that
      // QuadixF8 reports are appended. An entry without ranges must still give a form of some
      // bytes, which the first call of the small-buffer test relies on.
      std::vector<uint8_t> form(5 + 8 * ranges.size() + 8);
      const int32_t n =
          QuadixF8(ranges.data(), static_cast<int32_t>(ranges.size()), form.data(), static_cast<int32_t>(form.size()));
      EXPECT_GT(n, 0);
      r.bytes.insert(r.bytes.end(), form.begin(), form.begin() + n);
    }
  }
  // The head is filled last, since the total length and the offsets are known only now. Its 16
  // bytes were reserved at the start, so nothing moves.
  putU32(r.bytes, 0, static_cast<uint32_t>(r.bytes.size()));
  putU32(r.bytes, 4, r.excludedAt);
  putU32(r.bytes, 8, r.areaAt);
  putU32(r.bytes, 12, r.heldAt);
  return r;
}

// One record part of an answer. When absent is true, decoded stays empty; otherwise it holds the
// whole decoded part, including its own two length bytes.
struct Entry {
  uint32_t key;
  uint16_t source;  // permanent identifier
  uint16_t part;
  bool absent;
  std::vector<uint8_t> decoded;
};

struct Answer {
  int32_t result = 0;
  uint32_t progress = 0;
  std::vector<uint16_t> sources;
  std::vector<Entry> entries;
};

// Calls GeodexerGetData and reads the answer back, checking that its head
// agrees with the result and that the entries fill it exactly.
Answer extract(Geodexer* h, const Request& r, int32_t bufferBytes = kBigBuffer) {
  // Filled with a nonzero byte, so that a head field which the call leaves unwritten does not pass
  // for a zero.
  std::vector<uint8_t> buffer(static_cast<size_t>(bufferBytes), 0xee);
  Answer a;
  // Neither 0 nor 1, the two values the tests look for, so a call that does not set progress is
  // noticed.
  a.progress = 7;
  a.result =
      GeodexerGetData(h, r.bytes.data(), static_cast<int32_t>(r.bytes.size()), buffer.data(), bufferBytes, &a.progress);
  // After an error the buffer is not read; the caller gets the code with empty lists.
  if (a.result < 0) return a;
  const uint8_t* b = buffer.data();
  EXPECT_EQ(readU32(b), static_cast<uint32_t>(a.result));
  EXPECT_EQ(readU32(b + 4), 0u);
  // The head gives the answer's length, a zero, the offset of the source list (0 if there is none)
  // and the offset of the first entry. The source list is a 2-byte count and 36 bytes per source,
  // beginning with the identifier: for two sources the entries start at 18 + 72 = 90.
  uint32_t at = readU32(b + 12);
  if (readU32(b + 8) != 0) {
    EXPECT_EQ(readU32(b + 8), 16u);
    const uint16_t count = readU16(b + 16);
    for (uint16_t i = 0; i < count; ++i) a.sources.push_back(readU16(b + 18 + 36 * i));
    EXPECT_EQ(at, 18u + 36u * count);
  } else {
    EXPECT_EQ(at, 16u);
  }
  const uint32_t end = static_cast<uint32_t>(a.result);
  while (at < end) {
    EXPECT_LE(at + 10, end);
    // EXPECT_LE notes a failure but goes on, so this break is what keeps the reads below within
    // the answer.
    if (at + 10 > end) break;
    Entry e{readU32(b + at), readU16(b + at + 4), readU16(b + at + 6), false, {}};
    // This length is also the first two bytes of the decoded part, so the part is copied from at +
    // 8, not at + 10. A part of 200 bytes makes an entry of 208; an absent one has just the 10
    // bytes of key, source, part and zero length.
    const uint16_t length = readU16(b + at + 8);
    if (length == 0) {
      e.absent = true;
      at += 10;
    } else {
      EXPECT_LE(at + 8 + length, end);
      // The end is clamped because the check above does not stop the loop when a length runs past
      // the answer.
      e.decoded.assign(b + at + 8, b + std::min(at + 8 + length, end));
      at += 8 + length;
    }
    a.entries.push_back(std::move(e));
  }
  return a;
}

// Corners in order round the rectangle, without repeating the first. The coordinates are narrowed,
// so they must fit in 32 bits.
std::vector<BinPoint> rectangle(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  return {{static_cast<int32_t>(x0), static_cast<int32_t>(y0)},
          {static_cast<int32_t>(x1), static_cast<int32_t>(y0)},
          {static_cast<int32_t>(x1), static_cast<int32_t>(y1)},
          {static_cast<int32_t>(x0), static_cast<int32_t>(y1)}};
}

using RecordParts = std::map<uint32_t, uint16_t>;  // key -> part count

// A road grid over several level-0 cells whose first record holds two parts
// (its features split between them).
struct GridMap {
  road_grid::Grid grid;
  tgxwrite::MapSpec desc;
  // Handed by address to GeodexerOpenIndirect and read through it later, so the GridMap has to
  // outlive its use by the handle. Damage to the file is written here before opening.
  std::vector<uint8_t> bytes;
  RecordParts parts;

  explicit GridMap(bool compressed) {
    grid.nodes = 10;
    grid.spacing = 1000;
    grid.compressed = compressed;
    desc = road_grid::buildMap(grid);
    // A reference into the parts vector: the push_back below may move the elements, so it must not
    // be used after that.
    tgxwrite::Part& first = desc.records[0].parts[0];
    tgxwrite::Part second;
    // The second half is copied before the first is cut down; the other way round those features
    // would be lost. Of five features, the first part keeps two and the second gets three.
    second.features.assign(first.features.begin() + first.features.size() / 2, first.features.end());
    first.features.resize(first.features.size() / 2);
    desc.records[0].parts.push_back(second);
    for (const tgxwrite::Record& r : desc.records) parts[*r.key] = static_cast<uint16_t>(r.parts.size());
    std::string error;
    EXPECT_TRUE(tgxwrite::buildTgx(desc, &bytes, &error)) << error;
  }
  // Spans the grid from its first node to its last, so a request for it is expected to give every
  // record of the grid.
  std::vector<BinPoint> area() const {
    const BinPoint a = grid.node(0, 0), b = grid.node(grid.nodes - 1, grid.nodes - 1);
    return rectangle(a.x, a.y, b.x, b.y);
  }
  // The file offset of the record with key (read from the file's index).
  uint32_t recordOffset(uint32_t key) const {
    // An index entry is 12 bytes: first key, last key and the number of the first record. Keys in
    // an entry have consecutive record numbers, so for an entry 100 to 105 starting at record 7,
    // key 102 is record 9 and its offset is at table + 36.
    const uint8_t* b = bytes.data();
    const uint32_t index = readU32(b + 28), count = readU32(b + 32), table = readU32(b + 36);
    for (uint32_t e = 0; e < count; ++e) {
      const uint8_t* entry = b + index + 12 * e;
      if (readU32(entry) <= key && key <= readU32(entry + 4))
        return readU32(b + table + 4 * (readU32(entry + 8) + key - readU32(entry)));
    }
    ADD_FAILURE() << "no record " << key;
    return 0;
  }
};

// Parts are numbered from 0, so a key with a count of 2 gives {key, 0} and {key, 1}.
std::set<std::pair<uint32_t, uint16_t>> allParts(const RecordParts& parts) {
  std::set<std::pair<uint32_t, uint16_t>> out;
  for (const auto& [key, count] : parts)
    for (uint16_t p = 0; p < count; ++p) out.insert({key, p});
  return out;
}

// Collects one source's parts for comparison with allParts. An absent entry of any source fails
// the test, so this suits only answers from undamaged maps.
std::set<std::pair<uint32_t, uint16_t>> partsOf(const Answer& a, uint16_t source) {
  std::set<std::pair<uint32_t, uint16_t>> out;
  for (const Entry& e : a.entries) {
    EXPECT_FALSE(e.absent);
    if (e.source == source) {
      // A set would silently swallow a part delivered twice; the result of insert shows it.
      EXPECT_TRUE(out.insert({e.key, e.part}).second) << "twice: " << e.key;
    }
  }
  return out;
}

// Every record part of the region, compressed or not, equals the decoded
// part that holding the record gives; both maps give the same entries.
TEST(Extraction, RoundTripAgainstHeldRecords) {
  std::vector<std::vector<Entry>> answers;
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "uncompressed");
    GridMap map(compressed);
    geodex_test::Handle h;
    ASSERT_EQ(GeodexerOpenIndirect(h, &map.bytes, tgxwrite::readFromBytes, geodex_test::kArenaBytes), 1);
    RequestLayout asked;
    asked.area = map.area();
    const Answer a = extract(h, build(asked));
    ASSERT_GT(a.result, 0) << GeodexerError(h);
    EXPECT_EQ(a.progress, 0u);
    EXPECT_EQ(a.sources, std::vector<uint16_t>{1});
    // Guards the comparison below from passing on a map of only a few records.
    EXPECT_GT(map.parts.size(), 8u);
    EXPECT_EQ(partsOf(a, 1), allParts(map.parts));
    for (const Entry& e : a.entries) {
      const RecordRef ref{e.key, 0, e.part};
      HeldRecord* held = nullptr;
      ASSERT_EQ(TgxRdrGetRecord(h, &ref, &held, nullptr), 1);
      // A held body begins with its own length, as the decoded bytes of an entry do. The sizes are
      // compared first, so memcmp stays within both.
      const uint16_t length = readU16(held->body);
      ASSERT_EQ(e.decoded.size(), length);
      EXPECT_EQ(std::memcmp(e.decoded.data(), held->body, length), 0) << e.key << " part " << e.part;
      EXPECT_EQ(fTgxRecNFeatures(held) > 0, true);
      TgxRdrReleaseRecord(held);
    }
    answers.push_back(a.entries);
    // The grid's records are all of key level 0: other levels find none.
    for (const auto& [lowest, highest] : {std::pair{1, 15}, std::pair{1, 0}}) {
      // The first pair leaves out level 0 alone; the second has its lowest above its highest,
      // which must find nothing rather than fail.
      asked.lowest = static_cast<uint8_t>(lowest);
      asked.highest = static_cast<uint8_t>(highest);
      const Answer none = extract(h, build(asked));
      // 54 bytes: head, source count and one descriptor. A source is still listed when none of its
      // records match.
      EXPECT_EQ(none.result, 16 + 2 + 36);
      EXPECT_EQ(none.progress, 0u);
    }
  }
  ASSERT_EQ(answers[0].size(), answers[1].size());
  for (size_t i = 0; i < answers[0].size(); ++i) EXPECT_EQ(answers[0][i].decoded, answers[1][i].decoded);
}

// Two sources of the same map: the excluded ones and the held ranges of each
// (several entries of one source adding up) leave their records out.
TEST(Extraction, ExcludedSourcesAndHeldRanges) {
  // Both sources read the same bytes, so their keys are identical and only the source identifier
  // tells their entries apart.
  GridMap map(false);
  geodex_test::Handle h;
  ASSERT_EQ(GeodexerOpenIndirect(h, &map.bytes, tgxwrite::readFromBytes, geodex_test::kArenaBytes), 1);
  ASSERT_EQ(GeodexerOpenIndirect(h, &map.bytes, tgxwrite::readFromBytes, geodex_test::kArenaBytes), 2);
  const auto all = allParts(map.parts);
  std::vector<uint32_t> keys;
  for (const auto& [key, count] : map.parts) keys.push_back(key);
  // The keys come from an ordered map, so they ascend. Both ends of a range count: with ten keys
  // this one covers six, keys[0] to keys[5].
  const KeyRange firstHalf{keys.front(), keys[keys.size() / 2]};
  const KeyRange last{keys.back(), keys.back()};
  // Works out the expected parts independently of the reader: a key within any of the ranges drops
  // out with all its parts.
  auto without = [&](std::vector<KeyRange> held) {
    std::set<std::pair<uint32_t, uint16_t>> out;
    for (const auto& kp : all)
      if (std::none_of(held.begin(), held.end(),
                       [&](const KeyRange& r) { return r.lo <= kp.first && kp.first <= r.hi; }))
        out.insert(kp);
    return out;
  };
  struct Case {
    const char* name;
    bool withExcluded;
    std::vector<uint16_t> excluded;
    std::vector<std::pair<uint16_t, std::vector<KeyRange>>> held;
    std::vector<uint16_t> sources;
    // Parts expected from source 1 and from source 2.
    std::set<std::pair<uint32_t, uint16_t>> first, second;
  };
  // Identifiers 7 and 9 belong to neither source and must change nothing. Excluding a source also
  // takes it off the source list, whereas held ranges leave it listed.
  const Case cases[] = {
      {"nothing left out", false, {}, {}, {1, 2}, all, all},
      {"an empty excluded list", true, {}, {}, {1, 2}, all, all},
      {"the second excluded", true, {2}, {}, {1}, all, {}},
      {"both excluded", true, {9, 1, 2}, {}, {}, {}, {}},
      {"held ranges of the first", false, {}, {{1, {firstHalf}}}, {1, 2}, without({firstHalf}), all},
      {"two entries of the second",
       true,
       {7},
       {{2, {last}}, {2, {firstHalf}}},
       {1, 2},
       all,
       without({firstHalf, last})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RequestLayout asked;
    asked.area = map.area();
    asked.withExcluded = c.withExcluded;
    asked.excluded = c.excluded;
    asked.held = c.held;
    const Answer a = extract(h, build(asked));
    // Holds even with both sources excluded, because the result counts the 16-byte head.
    ASSERT_GT(a.result, 0);
    EXPECT_EQ(a.progress, 0u);
    EXPECT_EQ(a.sources, c.sources);
    EXPECT_EQ(partsOf(a, 1), c.first);
    EXPECT_EQ(partsOf(a, 2), c.second);
  }
}

// A buffer that holds a record or two: every call but the last reports
// progress 1; a caller that adds what it got to its held ranges gathers
// every record exactly once, each with all of its parts.
TEST(Extraction, ASmallBufferGathersEveryRecordOnce) {
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "uncompressed");
    GridMap map(compressed);
    geodex_test::Handle h;
    ASSERT_EQ(GeodexerOpenIndirect(h, &map.bytes, tgxwrite::readFromBytes, geodex_test::kArenaBytes), 1);
    RequestLayout asked;
    asked.area = map.area();
    std::map<uint32_t, size_t> recordBytes;
    // What a record takes up in an answer: 8 bytes before each part plus the part itself, summed
    // over its parts.
    for (const Entry& e : extract(h, build(asked)).entries) recordBytes[e.key] += 8 + e.decoded.size();
    size_t largest = 0;
    for (const auto& [key, bytes] : recordBytes) largest = std::max(largest, bytes);
    // Any single record fits, but two of the largest do not. If the largest takes 400 bytes, the
    // buffer is 54 + 400 + 200 = 654.
    const int32_t small = static_cast<int32_t>(16 + 2 + 36 + largest + largest / 2);

    std::set<std::pair<uint32_t, uint16_t>> gathered;
    std::vector<KeyRange> held;
    int calls = 0;
    for (uint32_t progress = 1; progress == 1; ++calls) {
      // Ends the test if progress stays at 1, instead of looping for ever.
      ASSERT_LT(calls, 100);
      asked.held = {{1, held}};
      const Answer a = extract(h, build(asked), small);
      ASSERT_GT(a.result, 0);
      progress = a.progress;
      // A call that brought nothing would leave the held ranges unchanged, and the next request
      // would be the same again.
      EXPECT_FALSE(a.entries.empty());
      for (const Entry& e : a.entries) {
        EXPECT_TRUE(gathered.insert({e.key, e.part}).second) << "twice: " << e.key << " part " << e.part;
        // The whole key is marked as held after any one of its parts, so a record split between
        // two calls would lose its later parts; the comparison after the loop would show that. A
        // record of two parts adds the same range twice.
        held.push_back({e.key, e.key});
      }
    }
    // Makes sure the buffer really was too small for one or two calls.
    EXPECT_GT(calls, 2);
    EXPECT_EQ(gathered, allParts(map.parts));
  }
}

// A record whose part cannot be read gets an absent-record entry (a decoded
// length of 0) after the parts before it; an empty record gets nothing.
TEST(Extraction, AbsentRecordEntries) {
  GridMap map(false);
  ASSERT_GT(map.desc.records.size(), 3u);
  const uint32_t twoParts = *map.desc.records[0].key, damaged = *map.desc.records[2].key;
  const BinPoint inside = map.grid.node(3, 3);
  tgxwrite::Record empty;
  // The node lies inside the area asked for, so position is no reason for this record to be
  // missing. It is not added to map.parts, which keeps it out of the expected entries.
  empty.key = QuadixF4(&inside, 1);
  empty.empty = true;
  map.desc.records.push_back(empty);
  std::string error;
  ASSERT_TRUE(tgxwrite::buildTgx(map.desc, &map.bytes, &error)) << error;
  // The second part of the first record and the only part of the third
  // claim more bytes than their records hold.
  const uint32_t first = map.recordOffset(twoParts);
  // Offsets are taken after the rebuild, as the added record may shift them. The parts of an
  // uncompressed record lie back to back, each starting with its length: a first part at 1000 of
  // 300 bytes puts the second at 1300.
  const uint32_t secondPart = first + readU16(map.bytes.data() + first);
  geodex::writeU16(map.bytes.data() + secondPart, 0xfff0);
  geodex::writeU16(map.bytes.data() + map.recordOffset(damaged), 0xfff0);

  geodex_test::Handle h;
  ASSERT_EQ(GeodexerOpenIndirect(h, &map.bytes, tgxwrite::readFromBytes, geodex_test::kArenaBytes), 1);
  RequestLayout asked;
  asked.area = map.area();
  const Answer a = extract(h, build(asked));
  ASSERT_GT(a.result, 0);
  std::map<std::pair<uint32_t, uint16_t>, bool> got;  // absent or not
  for (const Entry& e : a.entries) {
    EXPECT_EQ(e.source, 1);
    got[{e.key, e.part}] = e.absent;
  }
  for (const auto& [key, count] : map.parts)
    for (uint16_t p = 0; p < count; ++p) EXPECT_EQ(got.count({key, p}), 1u) << key << " part " << p;
  // Indexing a missing key would create it as false, that is, not absent. The count check above is
  // what proves that the entry came.
  EXPECT_EQ(got[std::make_pair(twoParts, uint16_t{0})], false);
  EXPECT_EQ(got[std::make_pair(twoParts, uint16_t{1})], true);
  EXPECT_EQ(got[std::make_pair(damaged, uint16_t{0})], true);
  EXPECT_EQ(got.count({*empty.key, 0}), 0u);
  // Counts the entries rather than the map, so a repeated or unexpected entry shows up too.
  EXPECT_EQ(a.entries.size(), allParts(map.parts).size());
}

// Damaged requests, each in a block of exactly its length, give -2 without
// reading past it.
TEST(Extraction, DamagedRequests) {
  GridMap map(false);
  geodex_test::Handle h;
  ASSERT_EQ(GeodexerOpenIndirect(h, &map.bytes, tgxwrite::readFromBytes, geodex_test::kArenaBytes), 1);
  RequestLayout asked;
  asked.withExcluded = true;
  asked.excluded = {5, 6};
  asked.area = map.area();
  asked.held = {{1, {{1, 2}, {10, 20}}}};
  const Request good = build(asked);
  // Skips the entry count and the source identifier, 2 bytes each. The form has a marker byte, a
  // 4-byte count with its highest byte first, and then 8 bytes per range.
  const uint32_t form = good.heldAt + 4;  // the first entry's byte form
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    int32_t bufferBytes = kBigBuffer;
  };
  // The inner lambdas capture by value, because at and v are gone by the time a case runs its
  // damage.
  auto setU32 = [](size_t at, uint32_t v) { return [=](std::vector<uint8_t>& b) { putU32(b, at, v); }; };
  auto setU16 = [](size_t at, uint16_t v) {
    return [=](std::vector<uint8_t>& b) { geodex::writeU16(b.data() + at, v); };
  };
  // The values sit at the edges of the checks. An area offset of 0xfffffffc plus 4 wraps to 0 in
  // 32 bits. The byte form claims three ranges where two are present, and as the last section it
  // then runs past the end. Writing 9 at form + 8 turns the first range into 9 to 2. A buffer of
  // 53 bytes is one short of the 54 that the head and one descriptor need.
  const Case cases[] = {
      {"length field differs", setU32(0, static_cast<uint32_t>(good.bytes.size() + 1))},
      {"excluded list past the end", setU32(4, static_cast<uint32_t>(good.bytes.size() - 1))},
      {"excluded list in the head", setU32(4, 8)},
      {"excluded count too large", setU16(good.excludedAt, 1000)},
      {"no area", setU32(8, 0)},
      {"area offset near 2^32", setU32(8, 0xfffffffc)},
      {"area without points", setU16(good.areaAt + 2, 0)},
      {"point count too large", setU16(good.areaAt + 2, 0xffff)},
      {"held section past the end", setU32(12, static_cast<uint32_t>(good.bytes.size()))},
      {"held count too large", setU16(good.heldAt, 2)},
      {"truncated byte form", [&](std::vector<uint8_t>& b) { b[form + 4] = 3; }},
      {"byte form count near 2^32", [&](std::vector<uint8_t>& b) { b[form + 1] = 0xff; }},
      {"byte form marker", [&](std::vector<uint8_t>& b) { b[form] = 0xff; }},
      {"held range running backwards", [&](std::vector<uint8_t>& b) { b[form + 5 + 3] = 9; }},
      {"descriptors do not fit", [](std::vector<uint8_t>&) {}, 16 + 37},
      {"buffer below its head", [](std::vector<uint8_t>&) {}, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that damage does not add up.
    Request bad = good;
    c.damage(bad.bytes);
    const Answer a = extract(h, bad, c.bufferBytes);
    EXPECT_EQ(a.result, GEODEX_ERR_ARGUMENT);
    EXPECT_EQ(GeodexerError(h), GEODEX_ERR_ARGUMENT);
  }
  uint8_t buffer[64];
  uint32_t progress = 0;
  const auto length = static_cast<int32_t>(good.bytes.size());
  EXPECT_EQ(GeodexerGetData(h, nullptr, length, buffer, 64, &progress), GEODEX_ERR_ARGUMENT);
  EXPECT_EQ(GeodexerGetData(h, good.bytes.data(), length, nullptr, 64, &progress), GEODEX_ERR_ARGUMENT);
  // One byte less than the head, so not even the offsets are all there.
  EXPECT_EQ(GeodexerGetData(h, good.bytes.data(), 15, buffer, 64, &progress), GEODEX_ERR_ARGUMENT);
  EXPECT_EQ(GeodexerGetData(nullptr, good.bytes.data(), length, buffer, 64, &progress), GEODEX_ERR_ARGUMENT);
  // The undamaged request comes last: it shows that the refusals left the handle usable and that a
  // success clears the earlier error.
  EXPECT_GT(extract(h, good).result, 0);
  EXPECT_EQ(GeodexerError(h), 0);
}

}  // namespace
