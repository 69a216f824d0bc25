// The point-of-interest section on hand-made index files in both forms, and on the damaged
// sections a reader meets: nothing may be read outside the file, and a section that does
// not fit gives nothing rather than garbage.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "address/poi_section.h"
#include "index_test_files.h"

using namespace kavio::inx;
using index_files::Block;
using index_files::Stored;
using index_files::X;

namespace {

// Lays out index sections byte by byte, damages one number at a time, and checks what the section
// reader makes of them. A Section turns its fields into file bytes: a header, the category table
// and one block at fixed offsets from the section's start. ReadPoiCategories finds the table and
// lists the categories; the x and y of a category then lead ReadPoiBlock to its records, and
// PoiRecordFeature turns a record into a key, part and feature. The offsets are part of the
// layout, so a change to one must keep the parts from overlapping.
constexpr std::size_t kTableAt = 200;
// The entries begin right after these 40 bytes, at 240 from the section's start, and must end
// before 400, where the block stands. That leaves room for six entries of 24 bytes.
constexpr std::size_t kTableHeaderLength = 40;
constexpr std::size_t kBlocksAt = 400;
// The second number of the default block. A record's own number is added to it, so record 5 has
// the key 1005.
constexpr std::int32_t kBaseKey = 1000;
// Part 3, feature 42.
constexpr const char* kPartThreeFeature42 = "50331690";

// One section at `start` of a file; every number the reader takes from the file is here to
// be damaged.
struct Section {
  // Selects the form: the newer one keeps the table's offset in a later header field and passes
  // its numbers through X, the older one has plain decimals and takes the offset from field 3.
  bool newer = true;
  std::string field3 = "LEHTOLA";  // the older form names the table's offset here
  std::string r;                   // empty: the table's offset as laid out
  std::string tableLengthField;    // empty: the table header's true length
  // The three numbers of the table header: a is where the entries begin within the table, l their
  // total length and e the length of one entry. An empty l stands for the true length.
  std::string a = std::to_string(kTableHeaderLength), l, e = "24";
  std::vector<std::string> entries = {"CAFE!400!0", "FUEL!400!0"};
  std::string block = "1!1000!2#KAHVILA!5!" + std::string(kPartThreeFeature42) + "#PUMPPU!6!7#";
  std::size_t start = 0;

  // An entry "name!x!y" with its numbers stored as this form stores them.
  std::string EntryText(const std::string& entry) const {
    const std::size_t first = entry.find('!'), second = entry.find('!', first + 1);
    // A text without two bangs has no numbers to convert and goes in as it is, which lets a case
    // write an incomplete entry.
    if (second == std::string::npos) return entry;
    const std::string x = entry.substr(first + 1, second - first - 1), y = entry.substr(second + 1);
    return entry.substr(0, first + 1) + (newer ? X(x) : x) + "!" + (newer ? X(y) : y);
  }

  std::string Bytes() const {
    const std::size_t tableAt = start + kTableAt;
    const std::string rText = r.empty() ? std::to_string(kTableAt) : r;
    std::string header = newer ? "!100!0 0!LEHTOLA!!" + X(0) + "!" + X(0) + "!" + X(0) + "!" + X(rText) + "!"
                               : "!1.00!0 0!" + field3 + "!!";
    std::string bytes(start, 'p');
    bytes += Stored(Block(header));
    // Padding puts the table at its fixed offset whatever the header's length. The header must
    // stay shorter than 200 bytes, or this resize would cut it.
    bytes.resize(tableAt, static_cast<char>(' ' + 0x80));
    std::string tableHeader = Block("!" + a + "!" + (l.empty() ? std::to_string(EntriesLength()) : l) + "!" + e + "!");
    // The first 20 characters of the table header are its length field, so a replacement must have
    // 20 characters to leave the numbers after it in place.
    if (!tableLengthField.empty()) tableHeader.replace(0, 20, tableLengthField);
    tableHeader.resize(kTableHeaderLength, ' ');
    bytes += Stored(tableHeader);
    // The missing-length case leaves e empty, and std::stoi would throw on an empty string; 0
    // simply means no padding.
    const std::size_t width = static_cast<std::size_t>(std::stoi(e.empty() ? "0" : e));
    for (const std::string& entry : entries) {
      std::string text = EntryText(entry);
      // Zero bytes fill the entry up to its width. A longer text is not cut, so the cases with a
      // width of 0 or 1 still contain whole entries for a careless reader to find.
      if (width > text.size()) text.resize(width, '\0');
      bytes += Stored(text);
    }
    bytes.resize(start + kBlocksAt, static_cast<char>(' ' + 0x80));
    // The block goes in as plain text, while the header and table pass through Stored.
    bytes += block;
    return bytes;
  }
  // Counts 24 bytes an entry whatever e says, so a damaged e does not change the stated length:
  // two entries give 48, and an e of 49 is just above it.
  std::size_t EntriesLength() const { return entries.size() * 24; }
};

Section Older() {
  Section s;
  s.newer = false;
  s.field3 = std::to_string(kTableAt);
  return s;
}

std::vector<std::string> Names(const std::vector<PoiCategory>& categories) {
  std::vector<std::string> names;
  for (const PoiCategory& c : categories) names.push_back(c.name);
  return names;
}

// The start of 64 is not zero, so a reader that forgot to add it would miss the table at 264 and
// the block at 464. The record's last number packs part and feature: 50331690 is 3 times 16777216
// plus 42. Both forms must give the same plain decimals, so the entry text reads "CAFE!400!" and
// the block's length in either case.
TEST(PoiSection, BothFormsGiveTheCategoriesTheirBlocksAndFeatures) {
  for (Section section : {Section{}, Older()}) {
    section.start = 64;
    const std::string blockText = section.block;
    // The second number of an entry is the length of its block, taken from the text so that the
    // two agree.
    const std::string y = std::to_string(blockText.size());
    section.entries = {"CAFE!" + std::to_string(kBlocksAt) + "!" + y, "FUEL!0!0"};
    const std::string bytes = section.Bytes();
    MemorySource source(bytes);
    const std::vector<PoiCategory> categories = ReadPoiCategories(source, 64);
    ASSERT_EQ(categories.size(), 2u) << section.newer;
    EXPECT_EQ(categories[0].name, "CAFE");
    EXPECT_EQ(categories[0].x, static_cast<std::int32_t>(kBlocksAt));
    EXPECT_EQ(PoiCategoryEntryText(categories[0]), "CAFE!400!" + y);
    const std::optional<PoiBlock> block = ReadPoiBlock(source, 64, categories[0].x, categories[0].y);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->baseKey, kBaseKey);
    EXPECT_EQ(block->records, (std::vector<std::string>{"KAHVILA!5!50331690", "PUMPPU!6!7"}));
    const std::optional<PoiFeature> feature = PoiRecordFeature(block->baseKey, block->records[0]);
    ASSERT_TRUE(feature);
    EXPECT_EQ(feature->recordKey, 1005);
    EXPECT_EQ(feature->part, 3);
    EXPECT_EQ(feature->feature, 42);
  }
}

// Zero is a valid start, so -1 marks failure. The number ends at the next bang, and one too large,
// such as 99999999999, is refused instead of being cut down.
TEST(PoiSection, SectionStartIsTheNumberAfterTheFirstBang) {
  EXPECT_EQ(PoiSectionStart("LEHTOLA!0"), 0);
  EXPECT_EQ(PoiSectionStart("LEHTOLA!4096!x"), 4096);
  EXPECT_EQ(PoiSectionStart(""), -1);
  EXPECT_EQ(PoiSectionStart("LEHTOLA"), -1);
  EXPECT_EQ(PoiSectionStart("LEHTOLA!-5"), -1);
  EXPECT_EQ(PoiSectionStart("LEHTOLA!99999999999"), -1);
}

// The older form's field 3 is an area name in every index written without POIs.
TEST(PoiSection, OlderFormReadsFieldThreeOnlyWhenItIsADecimal) {
  // The table really lies at 200, so a parser that accepted "200x" or " 200" in part would find it
  // and return categories.
  for (const char* field3 : {"LEHTOLA", "", "200x", "-200", " 200"}) {
    Section s = Older();
    s.field3 = field3;
    const std::string bytes = s.Bytes();
    MemorySource source(bytes);
    EXPECT_EQ(PoiCategoryTableOffset(source, 0), std::nullopt) << field3;
    EXPECT_TRUE(ReadPoiCategories(source, 0).empty()) << field3;
  }
}

TEST(PoiSection, DamagedCategoryTablesGiveNoCategories) {
  // The length is the same for each damaged header, because padding fixes the offsets and the
  // block comes last. It is passed as an argument since a lambda that captured it could not become
  // the plain function pointer of the table.
  const std::string fileLength = std::to_string(Section{}.Bytes().size());
  const struct {
    const char* what;
    void (*damage)(Section&, const std::string& fileLength);
    std::vector<std::string> names;
  } cases[] = {
      {"sound", [](Section&, const std::string&) {}, {"CAFE", "FUEL"}},
      {"R at the file's end", [](Section& s, const std::string& n) { s.r = n; }, {}},
      {"R beyond the file", [](Section& s, const std::string&) { s.r = "99999"; }, {}},
      {"R negative", [](Section& s, const std::string&) { s.r = "-20"; }, {}},
      {"R not a number", [](Section& s, const std::string&) { s.r = "99999999999"; }, {}},
      {"N below 20", [](Section& s, const std::string&) { s.tableLengthField = "00000000000000000019"; }, {}},
      {"N beyond the file", [](Section& s, const std::string&) { s.tableLengthField = "00000000000000099999"; }, {}},
      {"A beyond the file", [](Section& s, const std::string&) { s.a = "99999"; }, {}},
      {"A negative", [](Section& s, const std::string&) { s.a = "-40"; }, {}},
      {"L beyond the file", [](Section& s, const std::string&) { s.l = "99999"; }, {}},
      {"L negative", [](Section& s, const std::string&) { s.l = "-48"; }, {}},
      {"E of 0", [](Section& s, const std::string&) { s.e = "0"; }, {}},
      {"E of 1", [](Section& s, const std::string&) { s.e = "1"; }, {}},
      {"E above L", [](Section& s, const std::string&) { s.e = "49"; }, {}},
      {"E missing", [](Section& s, const std::string&) { s.e = ""; }, {}},
      {"L not a multiple of E: the partial entry is ignored",
       [](Section& s, const std::string&) { s.l = "40"; },
       {"CAFE"}},
      {"an entry beginning with a zero ends the table",
       [](Section& s, const std::string&) {
         // The empty text becomes 24 zero bytes. Reading stops there, so FUEL behind it is not
         // listed.
         s.entries = {"CAFE!400!0", "", "FUEL!400!0"};
       },
       {"CAFE"}},
      {"an entry without its numbers is passed over",
       [](Section& s, const std::string&) {
         // Here the first byte is not zero, so the entry is skipped and reading goes on with the
         // next one.
         s.entries = {"CAFE", "FUEL!400!0"};
       },
       {"FUEL"}},
  };
  for (const auto& c : cases) {
    Section section;
    c.damage(section, fileLength);
    const std::string bytes = section.Bytes();
    MemorySource source(bytes);
    EXPECT_EQ(Names(ReadPoiCategories(source, 0)), c.names) << c.what;
  }
}

TEST(PoiSection, SectionStartBeyondTheFileGivesNothing) {
  const std::string bytes = Section{}.Bytes();
  MemorySource source(bytes);
  EXPECT_TRUE(ReadPoiCategories(source, static_cast<std::int64_t>(bytes.size()) + 10).empty());
  // Adding the table's offset of 200 to this start would overflow 64 bits, so the bounds check
  // must not rely on the plain sum.
  EXPECT_TRUE(ReadPoiCategories(source, INT64_MAX - 10).empty());
}

TEST(PoiSection, DamagedBlocksGiveNoRecordsOutsideThem) {
  const std::string bytes = Section{}.Bytes();
  MemorySource source(bytes);
  const auto size = static_cast<std::int32_t>(bytes.size());
  // The block is the last part of the file, so this length reaches exactly to the end: it must be
  // accepted, and one byte more refused.
  const std::int32_t y = size - static_cast<std::int32_t>(kBlocksAt);
  EXPECT_TRUE(ReadPoiBlock(source, 0, kBlocksAt, y));
  EXPECT_FALSE(ReadPoiBlock(source, 0, kBlocksAt, y + 1)) << "Y beyond the file";
  EXPECT_FALSE(ReadPoiBlock(source, 0, size, 1)) << "X beyond the file";
  EXPECT_FALSE(ReadPoiBlock(source, 0, -1, 5)) << "X negative";
  EXPECT_FALSE(ReadPoiBlock(source, 0, kBlocksAt, 0)) << "Y of 0";
  // The sum would be 4294967294, which a 32-bit addition turns into a small negative number that
  // passes a simple comparison with the file's size.
  EXPECT_FALSE(ReadPoiBlock(source, 0, INT32_MAX, INT32_MAX)) << "X + Y past 32 bits";
  EXPECT_FALSE(ReadPoiBlock(source, INT64_MAX - 4, 5, 5)) << "S + X past 64 bits";
}

// A bad record is dropped alone and its neighbours are kept. In the overflow case 1000 plus
// 2147483000 is 2147484000, above the largest 32-bit value of 2147483647, yet record B with key
// 1001 still comes through. The count in the header is not binding: the block that states 2 but
// closes only one record gives that one.
TEST(PoiSection, BlockRecordsEndWithHashAndNameAUsableFeature) {
  using namespace std::string_literals;
  // The string literal suffix is needed for the last case: without it the text would end at the
  // zero byte and record B would not be in the block at all.
  const struct {
    std::string block;
    std::optional<std::vector<std::string>> records;
  } cases[] = {
      {"1!1000!1", std::nullopt},                       // no '#' at all
      {"1!1000!2#A!1!2#B!3!4", {{"A!1!2"}}},            // text after the last '#'
      {"1!!1#A!1!2#", {{"A!1!2"}}},                     // an empty base reads 0
      {"1!1000!1#A!1!-5#B!1!2#", {{"B!1!2"}}},          // P negative
      {"1!1000!1#A!1!4278190080#", {{}}},               // P beyond 32 bits
      {"1!1000!1#A!2147483000!1#B!1!1#", {{"B!1!1"}}},  // key B + K overflows
      {"1!1000!1#A!1#B#C!1!1#", {{"C!1!1"}}},           // records short of their numbers
      {"1!1000!1#A!1!1#\0B!1!1#"s, {{"A!1!1"}}},        // a zero byte ends the block
  };
  for (const auto& c : cases) {
    MemorySource source(c.block);
    const std::optional<PoiBlock> block = ReadPoiBlock(source, 0, 0, static_cast<std::int32_t>(c.block.size()));
    // Stops the test on a mismatch, so that the expected records are read below only when both
    // sides have a value.
    ASSERT_EQ(block.has_value(), c.records.has_value()) << c.block;
    if (block) {
      EXPECT_EQ(block->records, *c.records) << c.block;
    }
  }
}

// The sample town's index, written by the tools' writer: its places of interest as four
// categories whose every record names a feature.
TEST(PoiSection, SampleTownIndexOffersItsCategories) {
  // Binary mode keeps each byte as stored, because a changed line end would shift the offsets. If
  // the file cannot be opened, the bytes stay empty and the comparison of names fails.
  std::ifstream in(KAVIO_SAMPLE_INDEX, std::ios::binary);
  std::stringstream stored;
  stored << in.rdbuf();
  const std::string bytes = stored.str();
  MemorySource source(bytes);
  // The text gives a start of 0, and the block reads below must use the same start, since x counts
  // from there.
  const std::vector<PoiCategory> categories = ReadPoiCategories(source, PoiSectionStart("LEHTOLA!0"));
  EXPECT_EQ(Names(categories), (std::vector<std::string>{"Cash", "Food", "Fuel", "Hotel"}));
  for (const PoiCategory& category : categories) {
    const std::optional<PoiBlock> block = ReadPoiBlock(source, 0, category.x, category.y);
    ASSERT_TRUE(block) << category.name;
    EXPECT_FALSE(block->records.empty()) << category.name;
  }
}

}  // namespace
