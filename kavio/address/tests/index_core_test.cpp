// The address index reader on bytes in memory: numbers, blocks, the header, the country list,
// the city and postal-code tables and the street lists, on sound and damaged files.
#include <gtest/gtest.h>

#include <array>

#include "address/index_core.h"
#include "index_test_files.h"

using namespace kavio::inx;
using namespace index_files;

namespace {

// Builds small index files in memory and gives them to the index reader, from single numbers and
// blocks up to whole loads of countries, cities, postal codes and streets. Helpers write clear
// text and turn it into the stored byte form, so a case can damage one field and keep the rest
// sound. The city and postal-code loaders take one base text for each map, in the form that the
// country list returns. Many cases also check how far the reader reached, so a right answer got by
// reading past the end still fails.
constexpr const char* kTwentyNines = "99999999999999999999";

TEST(IndexNumbers, SignedDecimalsThatFit32Bits) {
  const struct {
    const char* text;
    // No value means that the number does not fit 32 bits. Text without leading digits is no
    // error: both "nan" and the empty text read as 0, and "12x" stops at 12.
    std::optional<std::int32_t> value;
  } cases[] = {{"-1", -1},
               {"0", 0},
               {"19", 19},
               {"   +42!", 42},
               {"00000000000000000069", 69},
               {"12x", 12},
               {"", 0},
               {"nan", 0},
               {"2147483647", 2147483647},
               {"-2147483648", INT32_MIN},
               {"2147483648", std::nullopt},
               {kTwentyNines, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ReadNumber(c.text), c.value) << c.text;
  // A round trip: X writes the scrambled form, and the reader has to give back the same number,
  // sign included.
  EXPECT_EQ(ReadScrambledNumber(X(-70000)), -70000);
}

// Fields are counted from 0 and parted by '!'. Two separators in a row enclose an empty field,
// while an index past the last field gives no value, so empty and absent stay distinct. Text
// without a separator is field 0 as a whole.
TEST(IndexFields, FieldsAsViewsOfTheText) {
  EXPECT_EQ(Field("a!bc!!d", 1), "bc");
  EXPECT_EQ(Field("a!bc!!d", 2), "");
  EXPECT_EQ(Field("a!bc!!d", 3), "d");
  EXPECT_EQ(Field("a!bc!!d", 4), std::nullopt);
  EXPECT_EQ(Field("no separator", 0), "no separator");
}

// A block of 40 bytes at offset 0 with its length field set to each value, in a file of 60.
TEST(IndexBlocks, LengthsOutsideTheFileOrBelowTheFieldAreRefused) {
  // The length counts its own 20-character field, so 20 is the smallest one accepted. A length of
  // 60 ends exactly at the end of this file, and 61 would run one byte past it.
  constexpr std::size_t kFileSize = 60;
  const struct {
    std::string length;
    bool read;
  } cases[] = {{"00000000000000000040", true},  {"                  40", true},
               {"00000000000000000020", true},  {"00000000000000000060", true},
               {"00000000000000000061", false}, {"-0000000000000000001", false},
               {"00000000000000000000", false}, {"00000000000000000019", false},
               {"00000000002147483648", false}, {kTwentyNines, false}};
  for (const auto& c : cases) {
    Image image(kFileSize);
    image.Put(0, c.length + "!text!");
    CountingSource source(image.Bytes());
    std::string text;
    EXPECT_EQ(ReadBlock(source, 0, text), c.read) << c.length;
    // Holds for the refused lengths too, so the length has to be tested before that many bytes are
    // read.
    EXPECT_LE(source.furthestEnd, kFileSize) << c.length;
  }
}

TEST(IndexBlocks, AStoredZeroInsideTheBlockIsDamage) {
  std::string bytes = Stored(Block("!1.00!@!CA!"));
  std::string text;
  // The unchanged bytes are read first, so the later refusal can come only from the one byte
  // altered.
  MemorySource sound(bytes);
  EXPECT_TRUE(ReadBlock(sound, 0, text));
  // The length takes bytes 0 to 19, so byte 25 is the '!' after "1.00", inside the text. A NUL in
  // the text is stored as 0x80, so a raw zero is not the stored form of one.
  bytes[25] = '\0';
  MemorySource damaged(bytes);
  EXPECT_FALSE(ReadBlock(damaged, 0, text));
}

TEST(IndexBlocks, BlocksPastTheFileAndNegativeOffsetsAreRefused) {
  const std::string bytes = Stored(Block("!1.00!"));
  MemorySource source(bytes);
  std::string text;
  // The block is 20 + 6 = 26 bytes long and fills the file. At offset 1 the length still reads as
  // 26, so the block would end at 27, one byte too far; at offset 26 nothing is left to read.
  for (std::int64_t offset :
       {std::int64_t{-1}, std::int64_t{1}, static_cast<std::int64_t>(bytes.size()), std::int64_t{1} << 31})
    EXPECT_FALSE(ReadBlock(source, offset, text)) << offset;
}

// The header of the sample town's index, byte for byte as stored.
TEST(IndexHeader, TheSampleTownsHeader) {
  const std::string bytes =
      Stored("00000000000000000069!1.00!45484900 19014177!Etel\xE4-Suomi!!\xAB\xA4!\xAB\xA4!\xAB\xA4!\xAB\xA4!");
  // Guards the literal itself: its length field says 69, so a mistyped character would make the
  // header disagree with its own size.
  ASSERT_EQ(bytes.size(), 69u);
  MemorySource source(bytes);
  IndexHeader header;
  ASSERT_TRUE(ReadIndexHeader(source, 0, header));
  EXPECT_EQ(header.Area(), "Etel\xE4-Suomi");
  // In the files built further down, fields 5 and 6 frame the city table and fields 7 and 8 the
  // postal codes. All four are 69 here, the length of the header, so both tables are empty and lie
  // right behind it.
  for (std::size_t field : {5, 6, 7, 8}) EXPECT_EQ(header.Offset(field), 69) << field;
  ASSERT_TRUE(ParseVersion(header.text));
  EXPECT_EQ(ParseVersion(header.text)->value, 1.0);
}

// A version without a point is read as hundredths: 120 gives 1.20, 95 gives 0.95 and 9 gives 0.09.
// With a point the number stands as written. The closing '!' may be absent, but an empty field, a
// word or too long a number gives no version.
TEST(IndexHeader, VersionFields) {
  const struct {
    const char* header;
    std::optional<double> version;
  } cases[] = {{"x!1.20!", 1.20},
               {"x!120!", 1.20},
               {"x!895!", 8.95},
               {"x!95!", 0.95},
               {"x! 8.96!", 8.96},
               {"x!9", 0.09},
               {"x!nan!", std::nullopt},
               {"x!1.0000000001!", std::nullopt},
               {"x!123456789!", std::nullopt},
               {"x!!", std::nullopt},
               {"no field", std::nullopt}};
  for (const auto& c : cases) {
    const std::optional<Version> v = ParseVersion(c.header);
    ASSERT_EQ(v.has_value(), c.version.has_value()) << c.header;
    if (v) {
      // Compared exactly, so the hundredths must give the very double of the literal, as 120 / 100
      // does for 1.20.
      EXPECT_EQ(v->value, *c.version) << c.header;
    }
  }
}

// --- The country list.

const std::string kCa = Stored("00000000000000000031!1.00!@!CA!");
// One letter more than CA, so the length rises from 31 to 32; a length that did not match would
// test something else.
const std::string kCan = Stored("00000000000000000032!1.00!@!CAN!");
// Blanks in place of the leading zeros; the length still reads as 31.
const std::string kCaPadded = Stored("                  31!1.00!@!CA!");
const std::string kEmptyArea = Stored("00000000000000000029!1.00!@!!");
// Ends before the area field begins, while the header above has that field but leaves it empty.
// Both have to fail the list in the same way.
const std::string kNoArea = Stored("00000000000000000027!1.00!@");

// The report's ok says that some map's area begins with the typed text, but an entry is filled
// only where the names are equal. Typing CA with only a CAN map is therefore ok with one empty
// entry, and the empty text is ok with no entry filled. NY begins no area, so the list fails
// without any message.
TEST(IndexCountryList, AreaNamesOfTheMaps) {
  const struct {
    std::vector<std::string> files;
    const char* area;
    bool ok;
    // One result for each map, in map order; a map that does not match keeps its place with an
    // empty text, so the index still names the map.
    std::vector<std::string> results;
    // One damaged file fails the whole list even beside a sound one: no results remain and one
    // message is given. The files cut to 19 and 20 bytes end just inside and just behind the
    // length field.
    std::vector<Damage> messages;
  } cases[] = {
      {{kCa}, "CA", true, {"CA!0"}, {}},
      {{kCaPadded}, "CA", true, {"CA!0"}, {}},
      {{kCan, kCa}, "CA", true, {"", "CA!0"}, {}},
      {{kCa, kCan}, "CAN", true, {"", "CAN!0"}, {}},
      {{kCan}, "CA", true, {""}, {}},
      {{kCa, kCa}, "CA", true, {"CA!0", "CA!0"}, {}},
      {{kCa, kCan}, "", true, {"", ""}, {}},
      {{kCa, kCan}, "NY", false, {}, {}},
      {{kCa, kEmptyArea}, "CA", false, {}, {Damage::ImproperIndex}},
      {{kNoArea, kCa}, "CA", false, {}, {Damage::ImproperIndex}},
      {{"", kCa}, "CA", false, {}, {Damage::ImproperIndex}},
      {{kCa.substr(0, 19)}, "CA", false, {}, {Damage::ImproperIndex}},
      {{kCa.substr(0, 20)}, "CA", false, {}, {Damage::ImproperIndex}},
  };
  for (const auto& c : cases) {
    Maps maps(c.files);
    const LoadReport report = LoadCountryList(maps.pointers, c.area);
    EXPECT_EQ(report.ok, c.ok) << c.area << " " << c.files.size();
    EXPECT_EQ(report.entries, c.results) << c.area << " " << c.files.size();
    EXPECT_EQ(report.messages, c.messages) << c.area << " " << c.files.size();
    // Some of these files are cut short, so the reads are checked against the ends of the files as
    // well as the results.
    maps.ExpectReadsInside(c.area);
  }
}

// The key is the text before the '!'. B is held by all three lists and comes out for maps 0, 1 and
// 2 in turn.
TEST(IndexMerge, SmallestKeyFirstLowestMapOnTies) {
  const std::vector<std::vector<std::string>> lists = {{"B!x", "D!x"}, {"A!y", "B!y"}, {"B!z"}};
  std::vector<std::string> order;
  // The map number is put in front of the text, so "1A!y" is the entry "A!y" of map 1 and one
  // comparison covers both the order and the origin.
  for (const MergedEntry& e : MergeByKey(lists)) order.push_back(std::to_string(e.map) + std::string(e.text));
  EXPECT_EQ(order, (std::vector<std::string>{"1A!y", "0B!x", "1B!y", "2B!z", "0D!x"}));
  // Lists out of order still merge every entry once.
  EXPECT_EQ(MergeByKey(std::vector<std::vector<std::string>>{{"Z!", "A!"}, {"M!"}}).size(), 3u);
}

// --- The city loader.

constexpr int kWidth = 24;
// Leaves the postal codes out of the city files, so a failure there can come only from the city
// table.
const std::vector<std::string> kNoZips;

TEST(IndexCityLoader, EntriesOfTheTypedCity) {
  const std::string springfield = MapFile("CA", {City("SPRINGFIELD", 600)}, kWidth, kNoZips);
  const std::string twoCities = MapFile("CA", {City("", 500), City("RIVERSIDE", 700, "44!7")}, kWidth, kNoZips);
  // RIVERSIDE has its block at 800 here and at 700 in the file above, so the offset in an entry
  // shows which map it came from.
  const std::string riverside = MapFile("CA", {City("RIVERSIDE", 800)}, kWidth, kNoZips);
  const std::string noTable = MapFile("CA", {}, kWidth, kNoZips);
  // Records padded to their width with NUL bytes (stored 0x80), alone or mixed with blanks.
  const auto padded = [](std::string record, std::string_view pad) {
    while (record.size() < kWidth - 1) record += pad[record.size() % pad.size()];
    // Stops at 23 characters for a width of 24, because the width also counts one filler byte that
    // closes the record.
    return record;
  };
  // The second pad is given its length of 2, because a string made from the literal alone would
  // end at the NUL and pad with blanks only.
  const std::string nulPadded = MapFile(
      "CA", {padded(City("OAK", 600), std::string(1, '\0')), padded(City("OAKDALE", 700), std::string(" \0", 2))},
      kWidth, kNoZips);
  const struct {
    const char* name;
    std::vector<std::string> files;
    // One base for each map, in the same order. An empty base takes its map out of the search, but
    // the others keep their numbers, so the second map's entry still begins with 1.
    std::vector<std::string> bases;
    const char* typed;
    // True as soon as some city begins with the typed text: SPRING succeeds without an entry,
    // while OAK fails on the same map.
    bool ok;
    // An entry holds the map number right-aligned in four places, the name with its area, the
    // block offset in clear digits and the rest of the record. City("RIVERSIDE", 700, "44!7") in
    // map 1 gives "   1!RIVERSIDE, CA!700!44!7".
    std::vector<std::string> entries;
  } cases[] = {
      {"a prefix counts but only equal names are written", {springfield}, {"CA!0"}, "SPRING", true, {}},
      {"the whole name", {springfield}, {"CA!0"}, "SPRINGFIELD", true, {"   0!SPRINGFIELD, CA!600!40"}},
      {"nothing begins with the text", {springfield}, {"CA!0"}, "OAK", false, {}},
      {"an empty name is the area", {twoCities}, {"CA!0"}, "CA", true, {"   0!CA!500!40"}},
      {"the rest of the record is kept", {twoCities}, {"CA!0"}, "RIVERSIDE", true, {"   0!RIVERSIDE, CA!700!44!7"}},
      {"equal names, the lower map first",
       {riverside, twoCities},
       {"CA!0", "CA!0"},
       "RIVERSIDE",
       true,
       {"   0!RIVERSIDE, CA!800!40", "   1!RIVERSIDE, CA!700!44!7"}},
      {"a map outside the area is skipped",
       {riverside, twoCities},
       {"", "CA!0"},
       "RIVERSIDE",
       true,
       {"   1!RIVERSIDE, CA!700!44!7"}},
      {"NUL padding is no part of the record", {nulPadded}, {"CA!0"}, "OAK", true, {"   0!OAK, CA!600!40"}},
      {"NUL and blank padding mixed", {nulPadded}, {"CA!0"}, "OAKDALE", true, {"   0!OAKDALE, CA!700!40"}},
      {"a map without a table is skipped",
       {noTable, riverside},
       {"CA!0", "CA!0"},
       "RIVERSIDE",
       true,
       {"   1!RIVERSIDE, CA!800!40"}},
  };
  for (const auto& c : cases) {
    Maps maps(c.files);
    const LoadReport report = LoadCities(maps.pointers, c.bases, c.typed);
    EXPECT_EQ(report.ok, c.ok) << c.name;
    EXPECT_EQ(report.entries, c.entries) << c.name;
    EXPECT_TRUE(report.messages.empty()) << c.name;
    maps.ExpectReadsInside(c.name);
  }
}

// Damaged tables fail the whole load with the map team's message, whatever the other maps hold.
TEST(IndexCityLoader, DamagedTablesFailTheLoad) {
  const std::string sound = MapFile("CA", {City("RIVERSIDE", 800)}, kWidth, kNoZips);
  // Puts a chosen table header at 100 in front of one sound record, so only the count or the width
  // can be at fault.
  const auto withTable = [](std::string_view header) {
    Image image(kMapFileSize);
    image.Put(0, Block("!1.00!@!CA!!" + X(100) + "!" + X(200) + "!" + X(100) + "!" + X(100) + "!"));
    image.Put(100, Block(header) + City("RIVERSIDE", 800));
    return image.Bytes();
  };
  // Varies the block offset alone. An offset equal to the file size is the first one outside the
  // file, and 2^31 is the first that no longer fits a signed 32-bit number.
  const auto cityAt = [](long long block) { return MapFile("CA", {City("RIVERSIDE", block)}, kWidth, kNoZips); };
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"count 0", withTable("!0!24!")},
      {"width 0", withTable("!1!0!")},
      {"count 10^9", withTable("!1000000000!24!")},
      {"width 10^9", withTable("!1!1000000000!")},
      {"count and width 10^9", withTable("!1000000000!1000000000!")},
      {"width 1: the filler alone", withTable("!1!1!")},
      {"a record without '!'", MapFile("CA", {"RIVERSIDE"}, kWidth, kNoZips)},
      {"a record without its offset's '!'", MapFile("CA", {"RIVERSIDE!" + X(800)}, kWidth, kNoZips)},
      {"a block past the file", cityAt(kMapFileSize)},
      {"a negative block", cityAt(-1)},
      {"a block offset of 2^31", cityAt(std::int64_t{1} << 31)},
      {"a block offset of twenty nines", MapFile("CA", {"R!" + X(kTwentyNines) + "!40"}, 32, kNoZips)},
      {"a cut file", sound.substr(0, 130)},
  };
  for (const auto& c : cases) {
    // The sound map goes first and does hold RIVERSIDE, so a load that kept its entry in spite of
    // the damage in the second map would be caught.
    Maps maps({sound, c.file});
    const LoadReport report = LoadCities(maps.pointers, std::vector<std::string>{"CA!0", "CA!0"}, "RIVERSIDE");
    EXPECT_FALSE(report.ok) << c.name;
    EXPECT_TRUE(report.entries.empty()) << c.name;
    EXPECT_EQ(report.messages, std::vector<Damage>{Damage::NotifyMapTeam}) << c.name;
    maps.ExpectReadsInside(c.name);
  }
}

TEST(IndexCityLoader, BaseListsThatDoNotFitTheMaps) {
  const std::string file = MapFile("CA", {City("RIVERSIDE", 800)}, kWidth, kNoZips);
  const std::vector<std::vector<std::string>> bases = {
      {"CA!0"}, {"CA!0", "CA"}, {"CA!0", "CA!99999999999"}, {"CA!0", "CA!1024"}, {"CA!0", "CA!-5"}};
  // The refused lists have too few bases, a base without a number, a number past 32 bits and the
  // number 1024. A negative number is accepted, as the last list shows.
  const bool ok[] = {false, false, false, false, true};
  for (std::size_t i = 0; i < bases.size(); ++i) {
    Maps maps({file, file});
    EXPECT_EQ(LoadCities(maps.pointers, bases[i], "RIVERSIDE").ok, ok[i]) << i;
    maps.ExpectReadsInside(std::to_string(i));
  }
}

// --- The postal-code loader.

TEST(IndexZipLoader, EntriesOfTheTypedCode) {
  const std::string a = MapFile("CA", {}, kWidth, {"90210!1!2!3!4", "90211!5!6!7!8"});
  // The same code as in the first file, but with another area and other numbers, so entries from
  // the two files cannot be confused.
  const std::string b = MapFile("NV", {}, kWidth, {"90210!9!9!9!9"});
  const std::string none = MapFile("CA", {}, kWidth, {});
  const struct {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> bases;
    const char* typed;
    bool ok;
    // Unlike a city entry, this one carries no map number. With the maps CA, NV and CA, both CA
    // entries come before the NV one, so the order follows the text and not the position of the
    // map.
    std::vector<std::string> entries;
  } cases[] = {
      {"one map", {a}, {"CA!0"}, "90210", true, {"90210, CA!1!2!3!4"}},
      {"three maps",
       {a, b, a},
       {"CA!0", "NV!0", "CA!0"},
       "90210",
       true,
       {"90210, CA!1!2!3!4", "90210, CA!1!2!3!4", "90210, NV!9!9!9!9"}},
      {"a prefix counts but writes nothing", {a}, {"CA!0"}, "9021", true, {}},
      {"no code begins with the text", {a}, {"CA!0"}, "1", false, {}},
      {"a map without codes is skipped", {none, b}, {"CA!0", "NV!0"}, "90210", true, {"90210, NV!9!9!9!9"}},
  };
  for (const auto& c : cases) {
    Maps maps(c.files);
    const LoadReport report = LoadPostalCodes(maps.pointers, c.bases, c.typed);
    EXPECT_EQ(report.ok, c.ok) << c.name;
    EXPECT_EQ(report.entries, c.entries) << c.name;
    EXPECT_TRUE(report.messages.empty()) << c.name;
    maps.ExpectReadsInside(c.name);
  }
}

TEST(IndexZipLoader, DamagedTables) {
  const std::string sound = MapFile("CA", {}, kWidth, {"90210!1!2!3!4"});
  // The ZIP table's fields in the header replaced, the rest of the file kept.
  const auto withZipFields = [&](std::string_view start, std::string_view end) {
    // The table stays at 100 with two good records, and only its two offsets in the header vary.
    // From 100 to 110 there are 10 bytes, fewer than the 20 of the length field.
    Image image(kMapFileSize);
    image.Put(0,
              Block("!1.00!@!CA!!" + X(100) + "!" + X(100) + "!" + std::string(start) + "!" + std::string(end) + "!"));
    image.Put(100, Block("!2!") + "90210!1#90211!2#");
    return image.Bytes();
  };
  const auto withRecords = [](std::string_view count, std::string_view records) {
    Image image(kMapFileSize);
    // The end offset is worked out from the real table size: a header of 23 bytes and two records
    // of 8 bytes end at 139. The span is therefore right, and only the count or a record can be
    // wrong.
    const std::string table = Block("!" + std::string(count) + "!") + std::string(records);
    image.Put(0, Block("!1.00!@!CA!!" + X(100) + "!" + X(100) + "!" + X(100) + "!" + X(100 + table.size()) + "!"));
    image.Put(100, table);
    return image.Bytes();
  };
  const std::vector<Damage> notify = {Damage::NotifyMapTeam};
  const struct {
    const char* name;
    std::string file;
    bool ok;
    // Messages and success are separate. A start of 0 fails in silence, a stray text behind the
    // counted records gives a message but still loads, and a stray text with too low a number of
    // complete records gives two messages.
    std::vector<Damage> messages;
  } cases[] = {
      {"start and end 0: no message, yet the load fails", withZipFields(X(0), X(0)), false, {}},
      {"start -1", withZipFields(X(-1), X(132)), false, {}},
      {"the span shorter than the table header", withZipFields(X(100), X(110)), false, notify},
      {"the end past the file", withZipFields(X(100), X(kMapFileSize + 1)), false, notify},
      {"the end at twenty nines", withZipFields(X(100), X(kTwentyNines)), false, notify},
      {"the end at 2^31", withZipFields(X(100), X(std::int64_t{1} << 31)), false, notify},
      {"a count above the records", withRecords("3", "90210!1#90211!2#"), false, notify},
      {"a count below the records", withRecords("1", "90210!1#90211!2#"), false, notify},
      {"a record without '!'", withRecords("2", "90210!1#90211#"), false, notify},
      {"a text without '#' behind the counted records", withRecords("1", "90210!1#90211!2"), true, notify},
      {"a text without '#' and the count short",
       withRecords("2", "90210!1#90211!2"),
       false,
       {Damage::NotifyMapTeam, Damage::NotifyMapTeam}},
  };
  for (const auto& c : cases) {
    Maps maps({sound, c.file});
    const LoadReport report = LoadPostalCodes(maps.pointers, std::vector<std::string>{"CA!0", "CA!0"}, "90210");
    EXPECT_EQ(report.ok, c.ok) << c.name;
    EXPECT_EQ(report.messages, c.messages) << c.name;
    maps.ExpectReadsInside(c.name);
  }
}

// A code held several times in one map gives one entry each, however many maps are open.
TEST(IndexZipLoader, RepeatsInOneMapAreAllReturned) {
  // Twelve equal codes in one map, so there are far more entries than maps and the result cannot
  // be sized by the number of maps.
  std::vector<std::string> zips(12, "00100!1!1!2!2");
  const std::string file = MapFile("FI", {}, kWidth, zips);
  Maps maps({file});
  const LoadReport report = LoadPostalCodes(maps.pointers, std::vector<std::string>{"FI!0"}, "00100");
  EXPECT_TRUE(report.ok);
  EXPECT_EQ(report.entries.size(), 12u);
}

// --- Street lists and records.

// A list at 100: "7!" stored with the transform, then raw 3-byte offsets; records at 300+.
std::string StreetFile(const std::vector<std::uint32_t>& offsets, std::size_t size = 1024) {
  Image image(size);
  image.Put(0, Block("!1.00!@!CA!"));
  // The offsets and the records are stored without the transform, so they are written into the
  // finished bytes instead of through the image.
  std::string bytes = image.Bytes();
  const std::string opening = Stored("7!");
  bytes.replace(100, opening.size(), opening);
  std::size_t at = 100 + opening.size();
  for (std::uint32_t o : offsets) {
    // The low byte goes first: 300 is 0x00012C and is written as 2C 01 00.
    for (int b = 0; b < 3; ++b) bytes[at++] = static_cast<char>((o >> (8 * b)) & 0xFF);
  }
  // The counts 11 and 9 equal the lengths of the texts, so nothing behind them shifts and the file
  // keeps its size.
  bytes.replace(300, 11, "MAIN ST!raw");
  bytes.replace(400, 9, "NO BANG..");
  return bytes;
}

TEST(IndexStreetLists, OffsetsUpToTheLengthOrADescent) {
  const struct {
    const char* name;
    std::vector<std::uint32_t> stored;
    // Counted in bytes with the opening included: 2 for "7!" and 3 for each offset. A length of 2
    // + 6 therefore admits two offsets, and the third one stored behind them is not returned.
    std::int64_t length;
    // Offsets found before the damage are kept: 0x00FFFF lies past the 1024-byte file, yet the 300
    // before it still comes back. A bad length yields no offsets at all.
    std::vector<std::uint32_t> offsets;
    Damage damage;
  } cases[] = {
      {"to the stated length", {300, 400, 0x000100}, 2 + 6, {300, 400}, Damage::None},
      {"a smaller value ends the list", {300, 400, 256, 500}, 2 + 12, {300, 400}, Damage::None},
      {"equal values go on", {300, 300}, 2 + 6, {300, 300}, Damage::None},
      {"an offset past the file ends it as damage", {300, 0x00FFFF}, 2 + 6, {300}, Damage::NotifyMapTeam},
      {"a length past the file", {300}, 2000, {}, Damage::NotifyMapTeam},
      {"a negative length", {300}, -1, {}, Damage::NotifyMapTeam},
      {"no '!' in the opening", {}, 1, {}, Damage::NotifyMapTeam},
  };
  for (const auto& c : cases) {
    CountingSource source(StreetFile(c.stored));
    const StreetList list = ReadStreetList(source, 0, 100, c.length);
    EXPECT_EQ(list.recordOffsets, c.offsets) << c.name;
    EXPECT_EQ(list.damage, c.damage) << c.name;
    // The opening is compared only for sound lists, as a damaged one may have been given up before
    // its number was read.
    if (c.damage == Damage::None) {
      EXPECT_EQ(list.opening, 7) << c.name;
    }
    EXPECT_LE(source.furthestEnd, source.Size()) << c.name;
  }
}

TEST(IndexStreetLists, TheOpeningMustEndWithin20Bytes) {
  std::string bytes = StreetFile({});
  // Leading zeros push the '!' past the 20th byte while the number itself stays 7. The length of
  // 40 leaves room for the whole opening, so only the limit on its size can refuse it.
  const std::string longOpening = Stored("000000000000000000007!");
  bytes.replace(100, longOpening.size(), longOpening);
  MemorySource source(bytes);
  EXPECT_EQ(ReadStreetList(source, 0, 100, 40).damage, Damage::NotifyMapTeam);
}

TEST(IndexStreetRecords, NameUpToTheBangAndRecordsNearTheEnd) {
  // The extra record begins at 1024 and is the last thing in the file, so a read of the full
  // record limit would run past the end.
  const std::string bytes = StreetFile({}, 1024) + "LAST RD!x";
  CountingSource source(bytes);
  const StreetRecord main = ReadStreetRecord(source, 0, 300);
  EXPECT_EQ(main.damage, Damage::None);
  EXPECT_EQ(main.name, "MAIN ST");
  // A record read well inside the file brings the full limit of bytes, whatever the length of its
  // name; the name is then cut at the first '!'.
  EXPECT_EQ(main.bytes.size(), kStreetRecordLimit);
  const StreetRecord last = ReadStreetRecord(source, 0, 1024);
  EXPECT_EQ(last.name, "LAST RD");
  // Only 9 bytes are left at this offset, so the read is shortened to them and the record still
  // counts as sound.
  EXPECT_EQ(last.bytes, "LAST RD!x");
  EXPECT_EQ(ReadStreetRecord(source, 0, 400).damage, Damage::MissingBang);
  // An offset equal to the file size leaves no byte to read, which is damage and not an empty
  // record.
  EXPECT_EQ(ReadStreetRecord(source, 0, static_cast<std::uint32_t>(bytes.size())).damage, Damage::NotifyMapTeam);
  // With a base of -2000 the place works out as 300 - 2000 = -1700, before the start of the file.
  EXPECT_EQ(ReadStreetRecord(source, -2000, 300).damage, Damage::NotifyMapTeam);
  EXPECT_LE(source.furthestEnd, bytes.size());
  EXPECT_STREQ(DamageMessage(Damage::MissingBang), "Missing ! - Notify Ordwell for this index file error!");
}

}  // namespace
