// Maps written by the writer, in every form the format allows, read back
// through the handle and the held-record accessors.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "handle.h"
#include "map_source.h"
#include "quadix.h"
#include "record_envelope.h"
#include "test_support.h"
#include "tgx_writer.h"

namespace {

using geodex_test::Handle;
using geodex_test::kArenaBytes;
using geodex_test::TempDir;

// A small town: level-0 records of a few features each, one of them split
// into two parts, texts switching inside features.
tgxwrite::MapSpec town(int records) {
  tgxwrite::MapSpec mapDesc;
  mapDesc.metadata = {"FILENAME: town.tgx", "TGX Compile: test", "ENCODING: ISO-8859-1", "Default Language: FIN"};
  for (int r = 0; r < records; ++r) {
    tgxwrite::Record record;
    record.level = 0;
    // Records lie seven to a row, 5000 units apart: r = 9 is column 2, row 1, at 18570000,
    // 44885000. A record spans at most 1540 by 807 units, so neighbours never overlap.
    const int32_t x0 = 18560000 + 5000 * (r % 7), y0 = 44880000 + 5000 * (r / 7);
    // Records 3, 8, 13 and so on get two parts, which exercises the flag for further parts.
    const int parts = r % 5 == 3 ? 2 : 1;
    for (int p = 0; p < parts; ++p) {
      tgxwrite::Part part;
      // A part has 3 to 5 features and feature f has f + 2 points, so counts differ within a part
      // and between parts.
      for (int f = 0; f < 3 + (r + p) % 3; ++f) {
        tgxwrite::Feature feature;
        feature.bitSet = 1u << ((r + f) % 20);
        feature.text = {std::to_string(1 + f % 3) + "71", "Street " + std::to_string(r) + "-" + std::to_string(f),
                        "30"};
        // This text comes before any point of its feature, whereas the one for f == 2 falls
        // between the second and third points, so both positions are tested.
        if (f == 1) feature.items.push_back({true, {}, {"151", "E" + std::to_string(r), ""}});
        for (int k = 0; k < 2 + f; ++k) {
          // The 7 * p offset keeps the two parts of a record distinguishable, so reading the wrong
          // part fails on coordinates.
          feature.items.push_back({false, {x0 + 300 * k + 10 * f, y0 + 200 * f + 7 * p}, {}});
          if (f == 2 && k == 1) feature.items.push_back({true, {}, {"371", "Street", "2-10"}});
        }
        part.features.push_back(feature);
      }
      record.parts.push_back(part);
    }
    mapDesc.records.push_back(record);
  }
  return mapDesc;
}

// town() leaves the key unset, so this works it out from the rectangle around the points of all
// parts. One key serves the whole record, so a single part's rectangle would not do.
uint32_t keyOf(const tgxwrite::Record& record) {
  // Starts inside out so that the first point sets all four sides. A record without points would
  // keep this inverted rectangle.
  BinRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const auto& part : record.parts)
    for (const auto& f : part.features)
      for (const auto& item : f.items)
        if (!item.isText) {
          r.x0 = std::min(r.x0, item.point.x);
          r.y0 = std::min(r.y0, item.point.y);
          r.x1 = std::max(r.x1, item.point.x);
          r.y1 = std::max(r.y1, item.point.y);
        }
  return QuadixF16(&r, record.level);
}

// A failed ASSERT returns only from this helper, so the caller still gets to release the record.
void expectPartMatches(HeldRecord* rec, const tgxwrite::Part& part) {
  ASSERT_EQ(static_cast<int32_t>(part.features.size()), fTgxRecNFeatures(rec));
  auto list = std::make_unique<AttributeList>();
  for (uint32_t f = 0; f < part.features.size(); ++f) {
    const tgxwrite::Feature& want = part.features[f];
    // Describing a feature also sets rec->bitSet, so that field must be compared before the next
    // feature is described.
    ASSERT_EQ(0, fTgxRecFeatureDesc(rec, f, 0, list.get()));
    EXPECT_EQ(want.bitSet, rec->bitSet);
    EXPECT_EQ(want.text.code, list->items[0].code);
    EXPECT_EQ(want.text.name, list->items[0].name);
    // The count includes text switches as well as points, matching the items list one to one.
    ASSERT_EQ(static_cast<int32_t>(want.items.size()), fTgxRecFeatureNPointsUnf(rec, f));
    for (uint32_t pos = 0; pos < want.items.size(); ++pos) {
      // The entry tells by its own value whether it is a point or a text. For a text, the low 15
      // bits are what TgxRecAttr takes to find it.
      const int32_t entry = fTgxRecFeaturePoint(rec, f, pos);
      ASSERT_EQ(want.items[pos].isText ? 0 : 1, fTgxRecFeaturePointIsPoint(static_cast<uint32_t>(entry)));
      if (want.items[pos].isText) {
        uint8_t* text = nullptr;
        ASSERT_EQ(1, TgxRecAttr(rec, static_cast<uint32_t>(entry) & 0x7fff, &text));
        // Compares as a C string, so only the code, up to its terminating zero, is checked here.
        EXPECT_EQ(want.items[pos].text.code, reinterpret_cast<const char*>(text));
        continue;
      }
      BinPoint p;
      ASSERT_EQ(1, fTgxRecPoint(rec, entry, &p));
      EXPECT_EQ(want.items[pos].point.x, p.x);
      EXPECT_EQ(want.items[pos].point.y, p.y);
    }
  }
}

void expectMapMatches(Geodexer* h, int32_t source, const tgxwrite::MapSpec& mapDesc) {
  for (const tgxwrite::Record& record : mapDesc.records) {
    const uint32_t key = keyOf(record);
    for (uint16_t p = 0; p < record.parts.size(); ++p) {
      HeldRecord* rec = nullptr;
      // Neither valid answer is -1, so a call that left it untouched would fail the check.
      int32_t more = -1;
      const RecordRef ref{key, static_cast<uint16_t>(source), p};
      ASSERT_EQ(1, TgxRdrGetRecord(h, &ref, &rec, &more)) << "key " << key << " part " << p;
      // With two parts, part 0 must report 1 and part 1 must report 0.
      EXPECT_EQ(p + 1u < record.parts.size() ? 1 : 0, more);
      expectPartMatches(rec, record.parts[p]);
      // Each part is released before the next is fetched, so that no held record stays locked in
      // the arena.
      EXPECT_EQ(1, TgxRdrReleaseRecord(rec));
    }
    HeldRecord* rec = nullptr;
    // The index one past the last part must give 0 rather than a record, so there is nothing to
    // release.
    const RecordRef beyond{key, static_cast<uint16_t>(source), static_cast<uint16_t>(record.parts.size())};
    EXPECT_EQ(0, TgxRdrGetRecord(h, &beyond, &rec, nullptr));
  }
}

// The Values list below fills these fields by position, so their order must match it.
struct Form {
  const char* name;
  bool version0, compressed, wideDescriptors, widePoints, reverse;
};

class WriterForms : public ::testing::TestWithParam<Form> {};

TEST_P(WriterForms, EveryRecordReadsBackAsWritten) {
  const Form form = GetParam();
  tgxwrite::MapSpec mapDesc = town(40);
  mapDesc.version0 = form.version0;
  mapDesc.compressed = form.compressed;
  mapDesc.wideDescriptors = form.wideDescriptors;
  mapDesc.widePoints = form.widePoints;
  mapDesc.reverseEntryLists = form.reverse;
  // Reversal also moves the sections out of their usual order, so a reader that assumed a fixed
  // layout would fail here.
  if (form.reverse)
    mapDesc.order = {tgxwrite::Section::kTexts, tgxwrite::Section::kEntries, tgxwrite::Section::kPoints,
                     tgxwrite::Section::kDescriptors};
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(tgxwrite::buildTgx(mapDesc, &bytes, &error)) << error;
  TempDir dir;
  // Each setting gets a fresh handle, so its first pass starts with empty caches. The block size
  // is set before opening, and the results must not depend on it.
  for (int32_t blockRead : {0, 1, 2, 64}) {
    SCOPED_TRACE("block read " + std::to_string(blockRead));
    Handle h;
    GeodexerSetBlockRead(h, blockRead);
    ASSERT_EQ(1, GeodexerOpen(h, dir.write("town.tgx", bytes).c_str(), kArenaBytes));
    EXPECT_EQ(form.version0, h.h->sources[0]->header.isVersion0());
    expectMapMatches(h, 0, mapDesc);
    // A second pass is served from the cache.
    uint32_t reads = 0, readsAfter = 0;
    // The read counter is taken between the passes. It can stay still only if the arena holds
    // everything the first pass loaded, so a larger town or a smaller arena could break this
    // check.
    GeodexerGetCacheCnt(h, nullptr, &reads);
    expectMapMatches(h, 0, mapDesc);
    GeodexerGetCacheCnt(h, nullptr, &readsAfter);
    EXPECT_EQ(reads, readsAfter);
    EXPECT_FALSE(h.h->sources[0]->failed);
  }
}

// The form's name becomes part of the test name, where gtest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Forms, WriterForms,
                         ::testing::Values(Form{"plain", false, false, false, false, false},
                                           Form{"compressed", false, true, false, false, false},
                                           Form{"wide", false, false, true, true, false},
                                           Form{"compressedWideReordered", false, true, true, true, true},
                                           Form{"version0", true, false, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Compressed bytes may differ between zlib builds, so records are compared after decoding and only
// the part of the file before them is compared raw.
TEST(WriterRoundTrip, CompressedGoldenMapDecodesToTheSameParts) {
  std::ifstream in(std::string(TGX_TEST_DATA) + "/small-z.txt");
  tgxwrite::Description d;
  std::string error;
  ASSERT_TRUE(tgxwrite::parseDescription(in, &d, &error)) << error;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(tgxwrite::buildTgx(d.map, &bytes, &error)) << error;
  TempDir dir;
  Handle ours, golden;
  ASSERT_EQ(1, GeodexerOpen(ours, dir.write("z.tgx", bytes).c_str(), kArenaBytes));
  ASSERT_EQ(1, GeodexerOpen(golden, geodex_test::fixturePath("small-z.tgx").c_str(), kArenaBytes));
  const std::vector<uint8_t> goldenBytes = geodex_test::readBytes(geodex_test::fixturePath("small-z.tgx"));
  // Everything before the records (header, metadata, index) is identical;
  // each decoded part is identical byte for byte.
  const uint32_t recordsStart = golden.h->sources[0]->header.offsetTableOffset;
  // The three-iterator form does not check the second range, so the built file must be at least
  // recordsStart bytes long.
  EXPECT_TRUE(std::equal(goldenBytes.begin(), goldenBytes.begin() + recordsStart, bytes.begin()));
  for (const auto& record : d.map.records) {
    if (record.empty) continue;
    for (uint16_t p = 0; p < record.parts.size(); ++p) {
      // The parts come from separate handles, so reading the second does not disturb the first
      // one's body.
      geodex::PartRead a, b;
      uint32_t offset, end;
      ASSERT_EQ(geodex::PartResult::kRead,
                geodex::readRecordPart(ours, ours.h->sources[0], *record.key, p, 0, &a, &offset, &end));
      ASSERT_EQ(geodex::PartResult::kRead,
                geodex::readRecordPart(golden, golden.h->sources[0], *record.key, p, 0, &b, &offset, &end));
      // Equal lengths are required before memcmp, which would otherwise read past the shorter
      // body.
      ASSERT_EQ(a.length, b.length);
      EXPECT_EQ(0, std::memcmp(a.body, b.body, a.length));
    }
  }
}

TEST(WriterRoundTrip, ContainerMembersReadBackAsWritten) {
  TempDir dir;
  tgxwrite::MapSpec a = town(10), b = town(12);
  // Without the shift, the first ten records of b would have the same places and keys as those of
  // a, and mixing up the sources could go unnoticed.
  for (auto& r : b.records)
    for (auto& part : r.parts)
      for (auto& f : part.features)
        for (auto& item : f.items) item.point.x += 400000;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(tgxwrite::buildTgx(a, &bytes, &error)) << error;
  dir.write("a.tgx", bytes);
  ASSERT_TRUE(tgxwrite::buildTgx(b, &bytes, &error)) << error;
  dir.write("b.tgx", bytes);
  tgxwrite::ContainerSpec box;
  // b.tgx is listed twice, as an ordinary member and as a layer of kind 7 with resolution 5, under
  // different permanent IDs.
  box.members = {{"a.tgx", 21, 0, 0, false}, {"b.tgx", 22, 0, 0, false}, {"b.tgx", 23, 7, 5, true}};
  // Fetches members by name from the temporary folder. A missing file reads as empty and so
  // returns false.
  const auto load = [&](const std::string& p, std::vector<uint8_t>* out) {
    *out = geodex_test::readBytes(dir.file(p));
    return !out->empty();
  };
  ASSERT_TRUE(tgxwrite::buildTgm(box, load, &bytes, &error)) << error;
  const std::string container = dir.write("box.tgm", bytes);

  Handle h;
  ASSERT_EQ(1, GeodexerAssociateDataset(h, container.c_str()));
  // Only the two members of kind 0 open here. They become sources 0 and 1 in member order, which
  // the ID checks confirm.
  ASSERT_EQ(2, GeodexerAutoOpen(h, kArenaBytes));
  EXPECT_EQ(21u, SrcNum2PermID(h, 0));
  EXPECT_EQ(22u, SrcNum2PermID(h, 1));
  expectMapMatches(h, 0, a);
  expectMapMatches(h, 1, b);

  // The layer of kind 7 goes into a second handle, its header read from the
  // member's own file.
  Handle layers;
  EXPECT_EQ(1, GeodexerAutoOpenCarto(h, layers, 7, kArenaBytes));
  ASSERT_EQ(1, fTgxRdrNSources(layers));
  uint32_t resolution = 0;
  EXPECT_EQ(1, GeodexerGetResolution(layers, 0, &resolution));
  EXPECT_EQ(5u, resolution);
  expectMapMatches(layers, 0, b);
  // This handle has no dataset associated, so there is no layer to find and the count is 0.
  Handle none;
  EXPECT_EQ(0, GeodexerAutoOpenCarto(none, layers, 7, kArenaBytes));
}

}  // namespace
