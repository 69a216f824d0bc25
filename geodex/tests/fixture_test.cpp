// The golden maps read through the handle and the held-record accessors
// must give what expected.json records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "handle.h"
#include "held_record.h"
#include "index_pages.h"
#include "json_lite.h"
#include "le_bytes.h"
#include "map_source.h"
#include "offset_pages.h"
#include "record_envelope.h"
#include "test_support.h"

namespace {

using geodex_test::fixturePath;
using geodex_test::Handle;
using geodex_test::kArenaBytes;
using jsonlite::Value;

// The JSON is parsed on the first call and kept in a function-local static, so each test reads the
// same tree and references taken into it stay valid until the program ends.
const Value& expected() {
  static const Value root = jsonlite::parse(geodex_test::readText(fixturePath("expected.json")));
  return root;
}

// The fixture stores a rectangle as a four-element array in the order x0, y0, x1, y1.
void expectRect(const Value& want, const BinRect& got) {
  EXPECT_EQ(want[0].i32(), got.x0);
  EXPECT_EQ(want[1].i32(), got.y0);
  EXPECT_EQ(want[2].i32(), got.x1);
  EXPECT_EQ(want[3].i32(), got.y1);
}

// JSON null stands for a null pointer from the accessor, which is not the same as an empty string.
void expectOptionalText(const Value& want, const char* got) {
  if (want.isNull()) {
    EXPECT_EQ(got, nullptr);
  } else {
    // Must be an ASSERT: the next line compares a std::string with got, which is undefined for a
    // null pointer.
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(want.text, got);
  }
}

// Each wanted item is a [code, name, value] triple, and the order counts because items are
// compared by index.
void expectItems(const std::vector<const Value*>& want, const AttributeList& got) {
  // A failed ASSERT returns from this helper only, so the loop never reads items past got.count,
  // while the calling test carries on.
  ASSERT_EQ(static_cast<int32_t>(want.size()), got.count);
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ((*want[i])[0].text, got.items[i].code);
    EXPECT_EQ((*want[i])[1].text, got.items[i].name);
    EXPECT_EQ((*want[i])[2].text, got.items[i].value);
    // codeLength leaves out the terminating zero: a code of "ab" has length 2.
    EXPECT_EQ((*want[i])[0].text.size(), got.items[i].codeLength);
  }
}

// Everything one decoded part must show through the held-record accessors.
void expectPart(Geodexer* h, TgxSource* source, uint32_t key, const Value& want) {
  const uint16_t partNumber = static_cast<uint16_t>(want["part"].i32());
  SCOPED_TRACE("key " + std::to_string(key) + " part " + std::to_string(partNumber));
  HeldRecord* rec = nullptr;
  // Starts at -1, so a call that fails to write it cannot pass for either expected value, 0 or 1.
  int32_t more = -1;
  const RecordRef ref{key, static_cast<uint16_t>(source->number), partNumber};
  ASSERT_EQ(1, TgxRdrGetRecord(h, &ref, &rec, &more));
  EXPECT_EQ(want["more"].boolean ? 1 : 0, more);
  EXPECT_EQ(want["point_size"].i32(), rec->pointSize);

  geodex::PartRead cached;
  // The lookup has to follow TgxRdrGetRecord, since it expects the decoded part to be in the
  // source's caches under the same key and part number.
  ASSERT_TRUE(geodex::findPart(source->caches, key, partNumber, &cached));
  // Compares addresses, not bytes: the held record must point straight at the cached body and not
  // at a copy of it.
  EXPECT_EQ(cached.body, rec->body);
  EXPECT_EQ(want["stored_length"].u32(), cached.storedLength);
  EXPECT_EQ(want["decoded_length"].u32(), cached.length);

  const Value& hdr = want["header"];
  // The body opens with a 16-bit length at offset 0, followed by one byte at offset 2 and the
  // flags byte at offset 3.
  EXPECT_EQ(hdr["length"].u32(), geodex::readU16(rec->body));
  EXPECT_EQ(hdr["record_byte"].u32(), rec->body[2]);
  EXPECT_EQ(hdr["flags"].u32(), rec->body[3]);
  EXPECT_EQ(hdr["base_x"].i32(), rec->baseX);
  EXPECT_EQ(hdr["base_y"].i32(), rec->baseY);
  // Subtracting the body pointer turns an address into an offset, so the expected value does not
  // depend on where the body was loaded.
  EXPECT_EQ(hdr["points_offset"].i64(), rec->points - rec->body);
  EXPECT_EQ(hdr["point_count"].i32(), fTgxRecNPoints(rec));
  EXPECT_EQ(hdr["descriptors_offset"].i64(), rec->descriptors - rec->body);
  EXPECT_EQ(hdr["feature_count"].i32(), fTgxRecNFeatures(rec));
  EXPECT_EQ(hdr["texts_offset"].u32(), rec->textArea);
  EXPECT_EQ(hdr["entries_offset"].u32(), rec->entryArea);

  // The fixture may leave out "points". An empty Value then stands in and the loop runs zero
  // times. The conditional yields a temporary, which the reference keeps alive to the end of the
  // function.
  const Value& points = want.fields.count("points") ? want["points"] : Value{};
  for (size_t i = 0; i < points.size(); ++i) {
    BinPoint p;
    ASSERT_EQ(1, fTgxRecPoint(rec, static_cast<int32_t>(i), &p));
    EXPECT_EQ(points[i][0].i32(), p.x);
    EXPECT_EQ(points[i][1].i32(), p.y);
  }
  BinPoint beyond;
  // Point numbers run from 0 to count - 1, so the count itself is the first one refused. For a
  // part without points this asks for point 0.
  EXPECT_EQ(-1, fTgxRecPoint(rec, fTgxRecNPoints(rec), &beyond));

  for (const Value& text : want["text_area"].items) {
    uint8_t* at = nullptr;
    ASSERT_EQ(1, TgxRecAttr(rec, text["offset"].u32(), &at));
    const char* code = reinterpret_cast<const char*>(at);
    // A text is three zero-terminated strings stored back to back. With a code of "ab" at offset
    // 10, the name starts at 10 + 2 + 1 = 13, and the value one past the name's own terminator.
    const char* name = code + std::strlen(code) + 1;
    const char* value = name + std::strlen(name) + 1;
    EXPECT_EQ(text["text"][0].text, code);
    EXPECT_EQ(text["text"][1].text, name);
    EXPECT_EQ(text["text"][2].text, value);
  }

  // One list is passed to every description call of the part. expectItems compares the exact
  // count, so items left over from an earlier feature or segment would show up as a mismatch.
  auto list = std::make_unique<AttributeList>();
  for (const Value& f : want["features"].items) {
    const uint32_t index = f["index"].u32();
    SCOPED_TRACE("feature " + std::to_string(index));
    // Success is 0 here, unlike the 1 that most of the other accessors return. The call also sets
    // rec->bitSet, so the check below has to come after it.
    ASSERT_EQ(0, fTgxRecFeatureDesc(rec, index, 1, list.get()));
    EXPECT_EQ(f["bit_set"].u32(), rec->bitSet);
    EXPECT_EQ(key, list->head.ref.key);
    EXPECT_EQ(partNumber, list->head.ref.part);
    EXPECT_EQ(index, list->head.feature);
    EXPECT_EQ(f["first_unbroken"].u32(), list->head.firstPoint);
    EXPECT_EQ(f["last_position"].u32(), list->head.lastPoint);
    // A description of the whole feature carries 0x0400, while the segment descriptions further
    // down carry 0x4000.
    EXPECT_EQ(0x0400, list->head.flags);
    std::vector<const Value*> texts;
    for (const Value& t : f["texts"].items) texts.push_back(&t);
    expectItems(texts, *list);

    EXPECT_EQ(f["entry_count"].i32(), fTgxRecFeatureNPointsUnf(rec, index));
    // Position 0xffffffff asks for the feature's text offset instead of an entry, and it comes
    // back with bit 15 set: an offset of 0x0120 is returned as 0x8120.
    EXPECT_EQ(static_cast<int32_t>(f["text_offset"].u32() | 0x8000), fTgxRecFeaturePoint(rec, index, 0xffffffffu));
    // Counts only the entries that are points, so it can fall behind the position. If the entry at
    // position 2 is not a point, the one at position 3 is compared with points[2].
    size_t pointNumber = 0;
    for (const Value& e : f["entries"].items) {
      const int32_t raw = fTgxRecFeaturePoint(rec, index, e["position"].u32());
      EXPECT_EQ(e["raw"].i32(), raw);
      // An entry that is not a point must not reach fTgxRecPoint, because its raw value is no
      // point number.
      if (!fTgxRecFeaturePointIsPoint(static_cast<uint32_t>(raw))) continue;
      BinPoint p;
      ASSERT_EQ(1, fTgxRecPoint(rec, raw, &p));
      EXPECT_EQ(f["points"][pointNumber][0].i32(), p.x);
      EXPECT_EQ(f["points"][pointNumber][1].i32(), p.y);
      ++pointNumber;
    }
    // Catches a fixture that lists more points than the entries produced, which the loop alone
    // would not notice.
    EXPECT_EQ(f["points"].size(), pointNumber);

    // Segments: from the first unbroken position, point to point.
    const Value& segments = f["segments"];
    int32_t position = f["first_unbroken"].i32();
    for (size_t s = 0; s < segments.size(); ++s) {
      int32_t found = -1;
      // Looks for the next point after position, stores it in found and describes the stretch
      // between the two in the list.
      EXPECT_GE(fTgxRecFeatureNextPointSegDesc(rec, index, position, 1, &found, list.get()), 0);
      EXPECT_EQ(segments[s]["first"].i32(), position);
      EXPECT_EQ(segments[s]["last"].i32(), found);
      EXPECT_EQ(position, list->head.firstPoint);
      EXPECT_EQ(found, list->head.lastPoint);
      EXPECT_EQ(0x4000, list->head.flags);
      // A segment shows the feature's own texts first and then those of its run. The copy is made
      // afresh each time, so one segment's run texts do not leak into the next.
      std::vector<const Value*> segmentTexts = texts;
      for (const Value& t : segments[s]["run_texts"].items) segmentTexts.push_back(&t);
      expectItems(segmentTexts, *list);
      // The end of one segment is the start of the next. With segments 1..2 and 2..4, position
      // goes 1, 2, 4.
      position = found;
    }
    int32_t none = -1;
    // From the last point there is no further segment, so the result is -1. The list may be null
    // in this call.
    EXPECT_EQ(-1, fTgxRecFeatureNextPointSegDesc(rec, index, position, 1, &none, nullptr));
  }
  // Ends the hold taken by TgxRdrGetRecord, so it must come after the last use of rec.
  EXPECT_EQ(1, TgxRdrReleaseRecord(rec));
}

void expectRecords(Geodexer* h, TgxSource* source, const Value& file) {
  for (const Value& r : file["records"].items) {
    const uint32_t key = r["key"].u32();
    if (r["empty"].boolean) {
      HeldRecord* rec = nullptr;
      int32_t more = 0;
      const RecordRef ref{key, static_cast<uint16_t>(source->number), 0};
      // An empty record is a valid answer and not an error: the call returns 0, and there is
      // nothing to release.
      EXPECT_EQ(0, TgxRdrGetRecord(h, &ref, &rec, &more)) << "empty record " << key;
      continue;
    }
    for (const Value& part : r["parts"].items) expectPart(h, source, key, part);
  }
  // Looked at after all the records, so it covers every read made in the loop.
  EXPECT_FALSE(source->failed);
}

// The parameter is both the name of the map under the fixture directory and its key under "files"
// in expected.json.
class FixtureFile : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureFile, HeaderAndMetadataMatch) {
  const Value& file = expected()["files"][GetParam()];
  Handle h;
  ASSERT_EQ(1, GeodexerOpen(h, fixturePath(GetParam()).c_str(), kArenaBytes));
  const TgxSource* source = h.h->sources[0];
  const geodex::TgxHeader& got = source->header;
  const Value& want = file["header"];
  EXPECT_EQ(want["version"].u32(), got.version);
  EXPECT_EQ(want["flags"].u32(), got.flags);
  EXPECT_EQ(want["descriptor_size"].u32(), source->descriptorSize);
  EXPECT_EQ(want["compressed"].boolean, got.compressed());
  expectRect(want["rect"], got.rect);
  EXPECT_EQ(want["metadata_offset"].u32(), got.metadataOffset);
  EXPECT_EQ(want["metadata_length"].u32(), got.metadataLength);
  EXPECT_EQ(want["index_offset"].u32(), got.indexOffset);
  EXPECT_EQ(want["index_count"].u32(), got.indexCount);
  EXPECT_EQ(want["offset_table_offset"].u32(), got.offsetTableOffset);
  EXPECT_EQ(want["record_count"].u32(), got.recordCount);
  // Gathers the union of the eight level masks, which fTgxRdrSourceLevelMask must report for the
  // source. Masks of 0x1 and 0x6 would give 0x7.
  uint32_t allMasks = 0;
  for (int level = 0; level < 8; ++level) {
    EXPECT_EQ(want["level_masks"][level].u32(), got.levelMasks[level]);
    allMasks |= got.levelMasks[level];
  }
  const Value& levels = want["levels_present"];
  // Takes the fixture's list to run from low to high, so its first and last elements are the
  // bounds the source keeps.
  EXPECT_EQ(levels[0].i32(), source->lowLevel);
  EXPECT_EQ(levels[levels.size() - 1].i32(), source->highLevel);
  EXPECT_EQ(static_cast<int32_t>(allMasks), fTgxRdrSourceLevelMask(h, 0));
  // A null route rectangle marks a version-0 header, which has no class table either, so asking
  // for a class gives null.
  if (want["route_rect"].isNull()) {
    EXPECT_TRUE(got.isVersion0());
    EXPECT_EQ(nullptr, got.classEntry('1'));
  } else {
    expectRect(want["route_rect"], got.routeRect);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(want["words_78"][i].u32(), got.words78[i]);
    for (const Value& c : want["class_table"].items) {
      // Classes are looked up by character code, so '1' and not the number 1.
      const geodex::ClassPriorities* entry = got.classEntry(static_cast<uint8_t>(c["class"].text[0]));
      ASSERT_NE(entry, nullptr);
      for (int s = 0; s < 7; ++s) EXPECT_EQ(c["priorities"][s].u32(), entry->priorities[s]);
    }
  }
  const Value& meta = file["metadata"];
  // Has to stop the test on a mismatch, because the loop below indexes the source's lines by the
  // fixture's count.
  ASSERT_EQ(meta["lines"].size(), source->metadata.lines.size());
  for (size_t i = 0; i < meta["lines"].size(); ++i) EXPECT_EQ(meta["lines"][i].text, source->metadata.lines[i]);
  // Runs through every metadata key, so keys the map lacks are checked to read as null as well.
  for (int k = 0; k < geodex::kMetaKeyCount; ++k)
    expectOptionalText(meta[geodex::kMetadataKeyNames[k]], source->metadata.value(static_cast<geodex::MetadataKey>(k)));
  // Permanent identifiers of maps opened directly count from one, source numbers from zero.
  EXPECT_EQ(1u, SrcNum2PermID(h, 0));
}

TEST_P(FixtureFile, IndexAndOffsetTableMatch) {
  const Value& file = expected()["files"][GetParam()];
  Handle h;
  ASSERT_EQ(1, GeodexerOpen(h, fixturePath(GetParam()).c_str(), kArenaBytes));
  TgxSource* source = h.h->sources[0];
  const Value& index = file["index"];
  for (size_t i = 0; i < index.size(); ++i) {
    geodex::IndexEntry e;
    ASSERT_TRUE(geodex::readIndexEntry(h, source, static_cast<uint32_t>(i), &e));
    EXPECT_EQ(index[i]["first_key"].u32(), e.firstKey);
    EXPECT_EQ(index[i]["last_key"].u32(), e.lastKey);
    EXPECT_EQ(index[i]["first_record"].u32(), e.firstRecord);
  }
  const Value& offsets = file["offset_table"];
  // Record n lies between offsets n and n + 1, so the table holds one value more than there are
  // records: 100, 140, 200 describes 100..140 and 140..200. Writing n + 1 < size, not n < size -
  // 1, keeps an empty table from wrapping around.
  for (size_t n = 0; n + 1 < offsets.size(); ++n) {
    uint32_t start, end;
    ASSERT_TRUE(geodex::recordSpan(h, source, static_cast<uint32_t>(n), &start, &end));
    EXPECT_EQ(offsets[n].u32(), start);
    EXPECT_EQ(offsets[n + 1].u32(), end);
  }
  // Empty records are included: they still have a key and a record number.
  for (const Value& r : file["records"].items) {
    uint32_t number;
    ASSERT_TRUE(geodex::findRecordNumber(h, source, r["key"].u32(), &number));
    EXPECT_EQ(r["record"].u32(), number);
  }
}

TEST_P(FixtureFile, RecordsMatchThroughHeldRecords) {
  // The results must not depend on the block read setting. Each pass opens a fresh handle, so
  // nothing cached under one setting can answer for another.
  for (int32_t blockRead : {0, 1, 64}) {
    SCOPED_TRACE("block read " + std::to_string(blockRead));
    Handle h;
    GeodexerSetBlockRead(h, blockRead);
    ASSERT_EQ(1, GeodexerOpen(h, fixturePath(GetParam()).c_str(), kArenaBytes));
    expectRecords(h, h.h->sources[0], expected()["files"][GetParam()]);
  }
}

INSTANTIATE_TEST_SUITE_P(GoldenMaps, FixtureFile, ::testing::Values("small.tgx", "small-z.tgx", "old.tgx"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so "small-z.tgx" becomes small_z_tgx. The cast is
                           // needed because isalnum is undefined for negative char values.
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(ContainerFixture, MembersOpenWithTheirIdentifiersAndTexts) {
  const Value& want = expected()["files"]["pair.tgm"];
  Handle h;
  // The container is only associated here. The members are opened by GeodexerAutoOpen, which
  // returns how many it opened.
  ASSERT_EQ(1, GeodexerAssociateDataset(h, fixturePath("pair.tgm").c_str()));
  ASSERT_EQ(want["header"]["member_count"].i32(), GeodexerAutoOpen(h, kArenaBytes));
  EXPECT_EQ(0, GeodexerError(h));
  const geodex::ContainerHeader& c = h.h->container;
  expectRect(want["header"]["rect"], c.rect);
  expectRect(want["header"]["rect"], h.h->rect);
  EXPECT_EQ(want["header"]["first_member_offset"].u32(), c.firstMemberOffset);
  EXPECT_EQ(want["header"]["first_layer_offset"].u32(), c.firstLayerOffset);
  // Given a starting value of its own, so a call that does not write it is unlikely to match the
  // fixture.
  uint32_t layers = 99;
  EXPECT_EQ(want["header"]["layer_count"].i32(), GeodexerGetNumMapLayers(h, &layers));
  EXPECT_EQ(want["header"]["map_layers"].u32(), layers);

  const Value& members = want["members"];
  // Must hold before the loop, which indexes the handle's sources by the fixture's member count.
  ASSERT_EQ(static_cast<int32_t>(members.size()), fTgxRdrNSources(h));
  for (size_t i = 0; i < members.size(); ++i) {
    const Value& m = members[i];
    TgxSource* source = h.h->sources[i];
    // The two lookups must be inverses: source number to permanent identifier and back.
    EXPECT_EQ(m["id"].u32(), SrcNum2PermID(h, static_cast<int32_t>(i)));
    EXPECT_EQ(static_cast<int32_t>(i), SrcPermID2Num(h, m["id"].u32()));
    ASSERT_TRUE(source->member);
    EXPECT_EQ(m["path"].text, source->member->path);
    EXPECT_EQ(m["kind"].u32(), source->member->kind);
    EXPECT_EQ(m["layer_value"].u32(), source->member->layerValue);
    EXPECT_EQ(m["header_length"].u32(), source->member->headerLength);
    EXPECT_STREQ(m["file_name"].text.c_str(), source->metadata.value(geodex::kMetaFileName));
    EXPECT_STREQ(m["compile"].text.c_str(), source->metadata.value(geodex::kMetaCompile));
    // The fixture writes a missing encoding as an empty string, while the source reports it as
    // null, so the two cases need different checks.
    if (m["encoding"].text.empty())
      EXPECT_EQ(nullptr, source->metadata.value(geodex::kMetaEncoding));
    else
      EXPECT_STREQ(m["encoding"].text.c_str(), source->metadata.value(geodex::kMetaEncoding));
    EXPECT_STREQ("FIN", source->metadata.value(geodex::kMetaLanguage));
    // The member's records come from its own file, found beside the container.
    expectRecords(h, source, expected()["files"][m["path"].text]);
  }
  EXPECT_EQ(nullptr, SrcFindSourceByFeatSource(h, 7));
  EXPECT_NE(nullptr, SrcFindSourceByFeatSource(h, 0x10001));
}

}  // namespace
