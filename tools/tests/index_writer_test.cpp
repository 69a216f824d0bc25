// The address index writer: files written out by hand rebuilt byte for byte,
// its refusals, its switches, the sample town's index and the generated country.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "index_writer.h"
#include "inx_fixtures.h"
#include "town_index.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes stored(const std::string& literal) { return Bytes(literal.begin(), literal.end()); }

Bytes slice(const Bytes& file, size_t offset, size_t length) {
  return Bytes(file.begin() + static_cast<long>(offset), file.begin() + static_cast<long>(offset + length));
}

inxwrite::Index described(const std::string& text) {
  std::istringstream in(text);
  inxwrite::Index index;
  std::string error;
  EXPECT_TRUE(inxwrite::parseIndexDescription(in, &index, &error)) << error;
  return index;
}

Bytes built(const inxwrite::Index& index, inxwrite::Layout* layout = nullptr) {
  Bytes bytes;
  std::string error;
  EXPECT_TRUE(inxwrite::buildIndexFile(index, &bytes, &error, layout)) << error;
  return bytes;
}

// Given in lower case and out of order: the writer upper-cases and sorts.
constexpr const char* kSpringTown = R"(version 1.00
centre 45484900 19014177
area CA
entry springfield
city 3 Springfield | Main St | Elm St
county Orange | 3
entry spring
city 3 springfield | main st | elm st
city 2 springdale
blank 9 spring lake
county orange | 2 3
zip 92801 -117.9 33.8 -117.8 33.9
zip 90001 -118.3 33.9 -118.2 34.0
)";

// The stored bytes, each text byte plus 0x80 and each offset digit XORed with 0x9D before that.
// The street records "ELM ST!" and "MAIN ST!" lie at 63 and 70, behind the 63-byte header, and
// the street lists of SPRINGDALE, SPRINGFIELD and SPRING LAKE at 78, 80 and 88.
//   00000000000000000063!1.00!45484900 19014177!CA!!(x)90!(x)154!(x)331!(x)454!
const std::string kHeader =
    "\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB6\xB3\xA1\xB1\xAE\xB0\xB0\xA1\xB4\xB5"
    "\xB4\xB8\xB4\xB9\xB0\xB0\xA0\xB1\xB9\xB0\xB1\xB4\xB1\xB7\xB7\xA1\xC3\xC1\xA1\xA1\x24\x2D\xA1\x2C\x28\x29\xA1\x2E"
    "\x2E\x2C\xA1\x29\x28\x29\xA1";
// At 90: 00000000000000000026!2!19!  SPRING!(x)154!42 + 6 blanks  SPRINGFIELD!(x)263!40 + filler
const std::string kCityTable =
    "\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB2\xB6\xA1\xB2\xA1\xB1\xB9\xA1\xD3\xD0"
    "\xD2\xC9\xCE\xC7\xA1\x2C\x28\x29\xA1\xB4\xB2\xA0\xA0\xA0\xA0\xA0\xA0\xD3\xD0\xD2\xC9\xCE\xC7\xC6\xC9\xC5\xCC\xC4"
    "\xA1\x2F\x2B\x2E\xA1\xB4\xB0\xA0";
// At 154, SPRING's block and behind it its CITY, Blank CITY and County sub-blocks:
//   00000000000000000042!(x)196!(x)37!(x)233!(x)19!(x)252!(x)11!
//   2!SPRINGDALE!(x)78!(x)2#3!SPRINGFIELD!(x)80!(x)8#  9!SPRING LAKE!(x)88!(x)2#  ORANGE!2!3#
const std::string kSpringBlock =
    "\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB4\xB2\xA1\x2C\x24\x2B\xA1\x2E\x2A\xA1"
    "\x2F\x2E\x2E\xA1\x2C\x24\xA1\x2F\x28\x2F\xA1\x2C\x2C\xA1\xB2\xA1\xD3\xD0\xD2\xC9\xCE\xC7\xC4\xC1\xCC\xC5\xA1\x2A"
    "\x25\xA1\x2F\xA3\xB3\xA1\xD3\xD0\xD2\xC9\xCE\xC7\xC6\xC9\xC5\xCC\xC4\xA1\x25\x2D\xA1\x25\xA3\xB9\xA1\xD3\xD0\xD2"
    "\xC9\xCE\xC7\xA0\xCC\xC1\xCB\xC5\xA1\x25\x25\xA1\x2F\xA3\xCF\xD2\xC1\xCE\xC7\xC5\xA1\xB2\xA1\xB3\xA3";
// At 331: 00000000000000000023!2!
//   90001!-118.300000!33.900000!-118.200000!34.000000#92801!-117.900000!33.800000!-117.800000!33.900000#
const std::string kZipTable =
    "\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB2\xB3\xA1\xB2\xA1\xB9\xB0\xB0\xB0\xB1"
    "\xA1\xAD\xB1\xB1\xB8\xAE\xB3\xB0\xB0\xB0\xB0\xB0\xA1\xB3\xB3\xAE\xB9\xB0\xB0\xB0\xB0\xB0\xA1\xAD\xB1\xB1\xB8\xAE"
    "\xB2\xB0\xB0\xB0\xB0\xB0\xA1\xB3\xB4\xAE\xB0\xB0\xB0\xB0\xB0\xB0\xA3\xB9\xB2\xB8\xB0\xB1\xA1\xAD\xB1\xB1\xB7\xAE"
    "\xB9\xB0\xB0\xB0\xB0\xB0\xA1\xB3\xB3\xAE\xB8\xB0\xB0\xB0\xB0\xB0\xA1\xAD\xB1\xB1\xB7\xAE\xB8\xB0\xB0\xB0\xB0\xB0"
    "\xA1\xB3\xB3\xAE\xB9\xB0\xB0\xB0\xB0\xB0\xA3";
// A header alone with a blank-padded length, empty tables at 46:
//   (18 blanks)46!100!0 0!CAN!!(x)46!(x)46!(x)46!(x)46!
const std::string kBlankPaddedHeader =
    "\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xB4\xB6\xA1\xB1\xB0\xB0\xA1\xB0\xA0\xB0"
    "\xA1\xC3\xC1\xCE\xA1\xA1\x29\x2B\xA1\x29\x2B\xA1\x29\x2B\xA1\x29\x2B\xA1";

TEST(IndexWriter, RebuildsTheFilesWrittenOutByHand) {
  inxwrite::Layout layout;
  const Bytes file = built(described(kSpringTown), &layout);
  ASSERT_EQ(454u, file.size());
  EXPECT_EQ(stored(kHeader), slice(file, 0, kHeader.size()));
  EXPECT_EQ(stored(kCityTable), slice(file, layout.cityTable.offset, layout.cityTable.length));
  const inxwrite::BlockLayout& spring = layout.blocks.at(0);
  EXPECT_EQ(stored(kSpringBlock), slice(file, spring.block.offset, kSpringBlock.size()));
  EXPECT_EQ(stored(kZipTable), slice(file, layout.zipTable.offset, layout.zipTable.length));
  // The street records are stored raw, and so are the 3-byte offsets behind a list's opening.
  EXPECT_EQ(stored("ELM ST!MAIN ST!"), slice(file, layout.streetRecords.offset, layout.streetRecords.length));
  EXPECT_EQ((Bytes{0xB3, 0xA1, 0x3F, 0x00, 0x00, 0x46, 0x00, 0x00}), slice(file, 80, 8));

  EXPECT_EQ(stored(kBlankPaddedHeader), built(described("version 100\narea CAN\npad blank\ncentre 0 0\n")));
}

// Text as stored: each byte plus 0x80; an offset field XORed with 0x9D first.
Bytes text(const std::string& t) {
  Bytes b;
  for (char c : t) b.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) + 0x80));
  return b;
}
Bytes offsetField(const std::string& digits) {
  Bytes b;
  for (char c : digits) b.push_back(static_cast<uint8_t>((static_cast<uint8_t>(c) ^ 0x9D) + 0x80));
  return b;
}
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes raw24(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)}; }

// MAIN ST in two cities (two features in SPRINGFIELD, one in RIVERSIDE) and ELM.
inxwrite::Index twoMainStreets() {
  inxwrite::Index index;
  index.header = {"1.00", 0, 0, "CA"};
  index.entries = {{"SPRINGFIELD", {{1, "SPRINGFIELD", {"MAIN ST", "ELM"}}}, {}, {}},
                   {"RIVERSIDE", {{2, "RIVERSIDE", {"MAIN ST"}}}, {}, {}}};
  index.streets = {
      {1, "Main St", 0x20, 7}, {1, "main st", 0x18, 0x01000003}, {2, "MAIN ST", 0x30, 2}, {1, "Elm", 5, 2}};
  return index;
}

// Worked out by hand: the 54-byte header; the street records from 54, a city's
// holding its own features, the directory's every feature of the name; the
// lists at 196; the street table at 209 (header field 9), its directory at 241
// and the first-character blocks of 'E' at 263 and 'M' at 381.
TEST(IndexWriter, WritesStreetRecordsAndTheStreetDirectory) {
  inxwrite::Layout layout;
  const Bytes file = built(twoMainStreets(), &layout);
  const std::string nul(1, '\0');
  const Bytes records =
      stored("ELM!5!1!2#1!0!0" + nul + "MAIN ST!24!2!16777219#2!0!0!-8!-16777212" + nul + "MAIN ST!48!1!2#1!0!0" + nul +
             "ELM!5!1!2#1!0!0" + nul + "MAIN ST!24!3!16777219#3!0!0!-8!-16777212!-16!-5" + nul);
  EXPECT_EQ(records, slice(file, 54, records.size()));
  const Bytes lists = text("2!") + raw24(111) + text("1!") + raw24(54) + raw24(70);
  EXPECT_EQ(lists, slice(file, 196, lists.size()));
  EXPECT_EQ(offsetField("209") + text("!"), slice(file, 50, 4));  // header field 9
  const Bytes table = text("00000000000000000032!2!0!CA!") + offsetField("241") + text("!");
  EXPECT_EQ(table, slice(file, 209, table.size()));
  const Bytes directory = text("69!") + offsetField("263") + text("!118#77!") + offsetField("381") + text("!118#");
  EXPECT_EQ(directory, slice(file, 241, directory.size()));
  // MAIN ST's second letter A: sub-block 4 holds its directory record; 0 to 3 are empty.
  Bytes block = text("77#");
  for (int i = 0; i < 28; ++i) block = block + offsetField(i <= 4 ? "496" : "499") + text("!");
  block = block + raw24(148);
  EXPECT_EQ(block, slice(file, 381, block.size()));

  EXPECT_EQ(209u, layout.streetTable.offset);
  ASSERT_EQ(2u, layout.firstChars.size());
  EXPECT_EQ(378u, layout.firstChars[0].subBlocks[15].offset);  // ELM: L is sub-block 15
  EXPECT_EQ(3u, layout.firstChars[0].subBlocks[15].length);
  EXPECT_EQ(layout.cityTable.offset, 499u);
}

TEST(IndexWriter, SortsStreetNamesIntoSubBlocksBySecondByte) {
  const struct {
    const char* name;
    int bucket;
  } cases[] = {{"M", 0},  {"M ", 0}, {"M0", 0}, {"M\xC4", 0}, {"M1", 1},  {"M2", 1},  {"M3", 2},
               {"M5", 2}, {"M6", 3}, {"M@", 3}, {"MA", 4},    {"MW", 26}, {"MX", 27}, {"M\x7F", 27}};
  for (const auto& c : cases) EXPECT_EQ(c.bucket, inxwrite::secondCharBucket(c.name)) << c.name;
}

// A street of more features than 500 bytes hold keeps whole pairs; a city's
// street with no features of its own is refused.
TEST(IndexWriter, CutsLongStreetsAndRefusesStreetsWithoutFeatures) {
  inxwrite::Index index = twoMainStreets();
  for (uint32_t i = 0; i < 100; ++i) index.streets.push_back({2, "MAIN ST", 0x100000 + 977 * i, i * 1013});
  inxwrite::Layout layout;
  const Bytes file = built(index, &layout);
  size_t cut = 0;
  for (const inxwrite::StreetRecordLayout& r : layout.streets) {
    EXPECT_LE(r.record.length, 500u) << r.name;
    if (!r.cut) continue;
    ++cut;
    const std::string record(file.begin() + long(r.record.offset),
                             file.begin() + long(r.record.offset + r.record.length));
    EXPECT_EQ('\0', record.back());
    EXPECT_EQ(static_cast<size_t>(std::count(record.begin(), record.end(), '!')), 3 + 2 * r.pairs) << record;
    EXPECT_GT(r.record.length + 12, 500u);  // no room left for another pair
  }
  EXPECT_EQ(2u, cut);  // RIVERSIDE's MAIN ST and the directory's

  index = twoMainStreets();
  index.streets.pop_back();  // ELM
  Bytes bytes;
  std::string error;
  EXPECT_FALSE(inxwrite::buildIndexFile(index, &bytes, &error));
  EXPECT_NE(std::string::npos, error.find("ELM")) << error;
}

TEST(IndexWriter, RefusesWhatCannotBeStoredOrRead) {
  const struct {
    const char* what;
    const char* line;  // added to a description that is otherwise fine
  } cases[] = {
      {"'!' in an entry", "entry A!B"},
      {"'#' in a city", "entry A\ncity 1 A#B"},
      {"'!' in a street", "entry A\ncity 1 A | B!C"},
      {"'#' in a county", "entry A\ncounty A#B | 1"},
      {"'!' in a blank city", "entry A\nblank 1 A!"},
      {"'#' in a postal code", "zip 1#2 0 0 1 1"},
      {"'!' in the area", "area A!B"},
      {"'!' in the version", "version 1!0"},
      {"text byte 0x80 in a street", "entry A\ncity 1 A | \x80"},
      {"text byte 0x80 in the area", "area \x80"},
      {"record longer than the width", "width 8\nentry ABCDEFG\ncity 1 A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(std::string("area X\n") + c.line + "\n");
    inxwrite::Index index;
    std::string error;
    ASSERT_TRUE(inxwrite::parseIndexDescription(in, &index, &error)) << error;
    Bytes bytes;
    EXPECT_FALSE(inxwrite::buildIndexFile(index, &bytes, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(IndexWriter, SwitchesForDamagedFiles) {
  inxwrite::Index index = described(kSpringTown);
  index.keepOrder = true;
  inxwrite::Layout layout;
  const Bytes unsorted = built(index, &layout);
  // SPRINGFIELD stays ahead of SPRING, SPRINGFIELD ahead of SPRINGDALE in SPRING's block.
  auto text = [&](size_t at, size_t n) {
    std::string s;
    for (uint8_t b : slice(unsorted, at, n)) s += static_cast<char>(b + 0x80);
    return s;
  };
  EXPECT_EQ("SPRINGFIELD!", text(layout.cityTable.offset + 26, 12));
  EXPECT_EQ("3!SPRINGFIELD!", text(layout.blocks.at(1).cities.offset, 14));

  index.keepOrder = false;
  index.cutAt = 100;
  EXPECT_EQ(100u, built(index).size());
  index.cutAt = 0;
  index.width = 30;
  built(index, &layout);
  EXPECT_EQ(30, layout.width);
}

// The POI section read back by hand: text bytes less 0x80, numbers of the newer form XOR 0x9D.
std::string restored(const Bytes& file, inxwrite::Span span) {
  std::string s;
  for (uint8_t b : slice(file, span.offset, span.length)) s += static_cast<char>(b - 0x80);
  return s;
}
std::string unscrambled(std::string digits) {
  for (char& c : digits) c = static_cast<char>(c ^ 0x9D);
  return digits;
}
std::vector<std::string> fields(const std::string& text, char separator) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == separator)
      out.emplace_back();
    else
      out.back().push_back(c);
  }
  return out;
}

inxwrite::Index withPois(const std::string& version) {
  inxwrite::Index index = described(kSpringTown);
  index.header.version = version;
  index.poiCategories = {{"Food", {{"Kahvila \xC4ij\xE4", 120, 3u << 24 | 42}, {"Baari", 100, 7}}},
                         {"Hotel", {{"Majatalo", 5000, 1}}}};
  return index;
}

TEST(IndexWriter, PoiSectionInBothForms) {
  for (const char* version : {"100", "1.00"}) {
    SCOPED_TRACE(version);
    const bool newer = std::string(version) == "100";
    inxwrite::Layout layout;
    const Bytes file = built(withPois(version), &layout);
    const std::vector<std::string> header = fields(restored(file, layout.header), '!');
    const size_t r = layout.poiTableHeader.offset;
    EXPECT_EQ(r, layout.zipTable.offset + layout.zipTable.length);
    EXPECT_EQ(newer ? unscrambled(header.at(8)) : header.at(3), std::to_string(r));
    if (newer) {
      EXPECT_EQ(header.at(3), "CA");
    }

    const std::vector<std::string> table = fields(restored(file, layout.poiTableHeader), '!');
    const size_t e = static_cast<size_t>(layout.poiEntryLength);
    EXPECT_EQ(std::stoul(table.at(0)), layout.poiTableHeader.length);
    EXPECT_EQ(std::stoul(table.at(1)), layout.poiEntries.offset - r);
    EXPECT_EQ(std::stoul(table.at(2)), 2 * e);
    EXPECT_EQ(std::stoul(table.at(3)), e);
    ASSERT_EQ(layout.poiEntry.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const std::string entry = restored(file, layout.poiEntry[i]);
      EXPECT_EQ(entry.back(), '\0');
      const std::vector<std::string> parts = fields(entry.substr(0, entry.find('\0')), '!');
      ASSERT_EQ(parts.size(), 3u);
      EXPECT_EQ(parts[0], i == 0 ? "Food" : "Hotel");
      EXPECT_EQ(newer ? unscrambled(parts[1]) : parts[1], std::to_string(layout.poiBlocks[i].offset));
      EXPECT_EQ(newer ? unscrambled(parts[2]) : parts[2], std::to_string(layout.poiBlocks[i].length));
    }
    const auto raw = [&](inxwrite::Span span) {
      return std::string(file.begin() + static_cast<long>(span.offset),
                         file.begin() + static_cast<long>(span.offset + span.length));
    };
    EXPECT_EQ(raw(layout.poiBlocks[0]), "1!100!2#Kahvila \xC4ij\xE4!20!50331690#Baari!0!7#");
    EXPECT_EQ(raw(layout.poiBlocks[1]), "2!5000!1#Majatalo!0!1#");
    EXPECT_EQ(layout.poiBlocks[1].offset + layout.poiBlocks[1].length, file.size());
  }
}

TEST(IndexWriter, PoiSectionRefusalsAndAbsence) {
  inxwrite::Layout layout;
  const Bytes plain = built(described(kSpringTown), &layout);
  EXPECT_EQ(layout.zipTable.offset + layout.zipTable.length, plain.size());
  EXPECT_TRUE(layout.poiEntry.empty());

  inxwrite::Index index = withPois("100");
  index.poiEntryLength = 40;
  built(index, &layout);
  EXPECT_EQ(layout.poiEntryLength, 40);
  EXPECT_EQ(layout.poiEntries.length, 80u);
  for (auto damage :
       {+[](inxwrite::Index& i) { i.poiEntryLength = 8; }, +[](inxwrite::Index& i) { i.poiCategories[0].name = "A!B"; },
        +[](inxwrite::Index& i) { i.poiCategories[0].pois[0].name = "A#"; },
        +[](inxwrite::Index& i) { i.poiCategories[0].pois[0].name = std::string("A\0B", 3); }}) {
    index = withPois("100");
    damage(index);
    Bytes bytes;
    std::string error;
    EXPECT_FALSE(inxwrite::buildIndexFile(index, &bytes, &error));
    EXPECT_FALSE(error.empty());
  }
}

// Every road's street is in its city's list, and every postal code's box holds its roads.
TEST(SampleTownIndex, HoldsTheTownsStreetsCountyHamletsAndBoxes) {
  const townmap::GeneratedMap map = townmap::lehtola();
  inxwrite::Index index;
  std::string error;
  ASSERT_TRUE(townmap::townIndex(map, &index, &error)) << error;
  EXPECT_EQ("Etel\xE4-Suomi", index.header.areaName);
  EXPECT_EQ("1.00", index.header.version);

  std::set<std::string> names, blanks;
  for (const inxwrite::CityEntry& e : index.entries) {
    names.insert(e.name);
    ASSERT_EQ(1u, e.counties.size());
    EXPECT_EQ(townmap::kSampleCounty, e.counties[0].name);
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5}), e.counties[0].cities);
    for (const inxwrite::CityRecord& b : e.blanks) {
      blanks.insert(b.name);
      EXPECT_TRUE(b.streets.empty());
    }
  }
  EXPECT_EQ((std::set<std::string>{"Koskela", "Lehtola", "LEHTOMAA", "M\xE4kel\xE4", "Niemi", "Rantala"}), names);
  EXPECT_EQ((std::set<std::string>{"Harjula", "Myllykyl\xE4", "Peltola"}), blanks);

  const inxwrite::CityEntry& lehtola = index.entries.at(0);
  ASSERT_EQ("Lehtola", lehtola.cities.at(0).name);
  const std::vector<std::string>& streets = lehtola.cities[0].streets;
  for (const char* s : {"Keskuskatu", "Torikierto", "I-75", "US-23"})
    EXPECT_NE(streets.end(), std::find(streets.begin(), streets.end(), s)) << s;
  EXPECT_EQ(streets.end(), std::find(streets.begin(), streets.end(), ":EX/Lehtola"));

  ASSERT_EQ(5u, index.codes.size());
  for (size_t i = 0; i < map.places.size(); ++i) {
    SCOPED_TRACE(map.places[i].zip);
    const inxwrite::PostalCode& p = index.codes[i];
    EXPECT_EQ(map.places[i].zip, p.code);
    EXPECT_LT(p.west, p.east);
    EXPECT_LT(p.south, p.north);
  }
  // Koskela lies 9.5 km west of the centre (25.50 E, 61.00 N).
  EXPECT_LT(index.codes[1].east, 25.5);
  EXPECT_NEAR(61.0, (index.codes[1].south + index.codes[1].north) / 2, 0.01);
  Bytes bytes;
  EXPECT_TRUE(inxwrite::buildIndexFile(index, &bytes, &error)) << error;
}

TEST(IndexFixtures, ThreeMapsOfTwoAreasAreWritten) {
  const std::vector<inxwrite::Index> maps = inxfixtures::threeMaps();
  ASSERT_EQ(3u, maps.size());
  EXPECT_EQ(maps[0].header.areaName, maps[1].header.areaName);
  for (const inxwrite::Index& m : maps) built(m);
}

uint64_t fnv1a(const Bytes& bytes) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
  return h;
}

// The generated country is the same on every platform and run: its bytes are pinned.
TEST(GeneratedCountry, SameBytesForTheSameSeedAndNamesForTheBenchmark) {
  inxfixtures::CountryPlan plan;
  plan.cities = 300;
  plan.counties = 12;
  plan.bigCounty = 60;
  plan.postalCodes = 400;
  plan.streets = 6000;
  plan.files = 3;
  const inxfixtures::Country country = inxfixtures::generateCountry(plan);
  ASSERT_EQ(3u, country.files.size());
  std::vector<uint64_t> hashes;
  size_t streets = 0, codes = 0;
  std::set<int> filesWithShared;
  for (size_t f = 0; f < country.files.size(); ++f) {
    hashes.push_back(fnv1a(built(country.files[f])));
    codes += country.files[f].codes.size();
    for (const inxwrite::CityEntry& e : country.files[f].entries) {
      if (inxwrite::upperLatin1(e.name) == country.sharedCity) filesWithShared.insert(static_cast<int>(f));
      if (inxwrite::upperLatin1(e.name) == country.bigCounty) {
        EXPECT_EQ(60u, e.cities.size());
      }
      // Each city lies once in its county's block, whose name no city has.
      for (const inxwrite::CityRecord& c : e.cities)
        if (inxwrite::upperLatin1(e.name) != inxwrite::upperLatin1(c.name)) streets += c.streets.size();
    }
  }
  EXPECT_EQ(6000u, streets);  // each city once, in its county's block
  EXPECT_EQ(400u, codes);
  EXPECT_EQ(3u, filesWithShared.size());
  EXPECT_FALSE(country.onceCity.empty());
  EXPECT_EQ((std::vector<uint64_t>{8842629979186393332ull, 14415320510127952611ull, 10566381220732701905ull}), hashes);
}

}  // namespace
