// Taking a free-text address apart: street lines through the house number, direction and
// street type in the caller's order, the state and ZIP fields, numbers too large for 32 bits,
// the street-type table as its writer writes it, and damaged tables that must leave the line
// whole with their one message.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "address/address_parser.h"
#include "address/suffix_table.h"
#include "frame/tests/fake_message_box.h"
#include "stand_in_files.h"
#include "suffix_table_writer.h"
#include "temp_root.h"

namespace {

constexpr const char* kTablePath = "Program Files/Kavio/Suffix.dat";
const CString kTableNotOpened = u"Failed to open suffix table";
const CString kBucketNotRead = u"Error on reading suffix data.";

// A table laid out by hand: the ten-digit length, '*', 26 fields and the buckets in letter
// order, every byte with its top bit set. `fields` replaces the computed fields of letters.
std::string HandTable(const std::map<char, std::string>& buckets, const std::map<char, std::string>& fields = {}) {
  const std::size_t headerLength = 10 + 1 + 26 * 20;
  std::string header = std::string(7, '0') + std::to_string(headerLength) + "*";
  std::string body;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const auto bucket = buckets.find(letter);
    const std::string records = bucket == buckets.end() ? "" : bucket->second;
    const auto given = fields.find(letter);
    std::string field = given != fields.end()
                            ? given->second
                            : std::to_string(headerLength + body.size()) + "!" + std::to_string(records.size());
    field.resize(20, ' ');
    header += field;
    body += records;
  }
  std::string bytes = header + body;
  for (char& c : bytes) {
    if (c != '\0') c = static_cast<char>(static_cast<unsigned char>(c) | 0x80);
  }
  return bytes;
}

const std::map<char, std::string> kSmallTable = {
    {'A', "AVENUE!AVE*AVE!AVE*"},
    {'S', "STREET!ST*ST!ST*"},
};

std::string Plain(std::string bytes) {
  for (char& c : bytes) c = static_cast<char>(c & 0x7F);
  return bytes;
}

class AddressParserTest : public ::testing::Test {
 protected:
  void SetUp() override { ShownMessages().clear(); }
  void InstallTable(const std::string& bytes) { root_.Put(kTablePath, bytes); }

  TempDataRoot root_;
  CAddressParser parser_;
};

struct LineCase {
  const char16_t* line;
  int32_t house;
  const char16_t* direction;
  const char16_t* suffix;
  const char16_t* rest;
};

TEST_F(AddressParserTest, StreetLinesComeApartInTheCallersOrder) {
  InstallTable(kavio::tools::SuffixTableBytes(kavio::tools::CommonStreetTypes()));
  const LineCase cases[] = {
      {u"123 N MAIN ST", 123, u"N", u"ST", u"MAIN"},
      // A two-letter direction goes in front of the street and is not returned.
      {u"45 NE ELM AVE", 45, u"", u"AVE", u"NE ELM"},
      {u"9 OAK BOULEVARD NORTHWEST", 9, u"", u"BLVD", u"NW OAK"},
      {u"12 ELM STREET SOUTH.", 12, u"S", u"ST", u"ELM"},
      {u"12 ELM AVE N.E", 12, u"", u"AVE", u"NE ELM"},
      // Words behind the street type are passed over and dropped, a unit number among them.
      {u"MAIN ST APT B", 0, u"", u"ST", u"MAIN"},
      {u"MAIN ST 12B", 0, u"", u"ST", u"MAIN"},
      {u"MAIN ST # 12B", 0, u"", u"ST", u"MAIN"},
      {u"  100 FIRST AVE., ", 100, u"", u"AVE", u"FIRST"},
      // Without a street type the line is left with its first word, a number behind the name
      // dropped with the rest when one stands in front.
      {u"77 SUNSET STRIP 4", 77, u"", u"", u"SUNSET"},
      // No number in front: a last word of digits alone is the house number.
      {u"KOIVUKUJA 25", 25, u"", u"", u"KOIVUKUJA"},
      {u"LEPP\u00C4KATU 120, ", 120, u"", u"", u"LEPP\u00C4KATU"},
      {u"ELM STREET 9 SOUTH", 0, u"S", u"ST", u"ELM"},
      {u"OAK AVE 12", 12, u"", u"AVE", u"OAK"},
      {u"KOIVUKUJA 12 B", 0, u"", u"", u"KOIVUKUJA"},
      {u"KOIVUKUJA 0", 0, u"", u"", u"KOIVUKUJA"},
      {u"MAIN ST APT 5", 5, u"", u"ST", u"MAIN"},
      {u"12", 0, u"", u"", u"12"},
      {u"BROADWAY", 0, u"", u"", u"BROADWAY"},
      // No number in front: the line stays.
      {u"0 MAIN ST", 0, u"", u"ST", u"0 MAIN"},
      {u"-5 MAIN ST", 0, u"", u"ST", u"-5 MAIN"},
      {u"", 0, u"", u"", u""},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(CString(c.line).ToUtf8());
    CString line = c.line;
    EXPECT_EQ(parser_.TakeHouseNumber(line), c.house);
    EXPECT_EQ(parser_.TakeDirection(line), CString(c.direction));
    EXPECT_EQ(parser_.TakeStreetSuffix(line), CString(c.suffix));
    EXPECT_EQ(line, CString(c.rest));
  }
  EXPECT_TRUE(ShownMessages().empty());
}

TEST(AddressParser, DirectionsAtEitherEnd) {
  struct Case {
    const char16_t* line;
    const char16_t* direction;
    const char16_t* rest;
  } cases[] = {
      {u"NORTH MAIN ST", u"N", u"MAIN ST"},
      {u"W  ELM AVE", u"W", u"ELM AVE"},
      {u"N.E ELM AVE", u"", u"NE ELM AVE"},
      {u"MAIN ST EAST", u"E", u"MAIN ST"},
      {u"MAIN ST, S.", u"S", u"MAIN ST"},
      {u"ELM AVE SOUTHWEST", u"", u"SW ELM AVE"},
      // Written with a point or a comma, a two-letter direction is one word at the end too.
      {u"ELM AVE N.E", u"", u"NE ELM AVE"},
      {u"ELM AVE S.W.", u"", u"SW ELM AVE"},
      {u"ELM AVE, N.W", u"", u"NW ELM AVE"},
      {u"ELM AVE.S.E", u"", u"SE ELM AVE"},
      {u"ELM AVE S,W", u"", u"SW ELM AVE"},
      {u"ELM AVE X.E", u"E", u"ELM AVE X"},
      // One word, or one that is a direction only in part, gives nothing.
      {u"NORTH", u"", u"NORTH"},
      {u"NORTHERN LIGHTS", u"", u"NORTHERN LIGHTS"},
      {u"n MAIN ST", u"", u"n MAIN ST"},
  };
  for (const Case& c : cases) {
    CString line = c.line;
    EXPECT_EQ(CAddressParser().TakeDirection(line), CString(c.direction)) << CString(c.line).ToUtf8();
    EXPECT_EQ(line, CString(c.rest)) << CString(c.line).ToUtf8();
  }
  EXPECT_EQ(DirectionAbbrev(u" NORTHWEST "), CString(u"NW"));
  EXPECT_EQ(DirectionAbbrev(u"S,W"), CString(u"SW"));
  EXPECT_EQ(DirectionAbbrev(u"NORTH EAST"), CString());
}

TEST(AddressParser, ZipCodes) {
  struct Case {
    const char16_t* zip;
    int32_t code;
    const char16_t* field;
  } cases[] = {
      {u"90731-1234", 90731, u"90731"}, {u"  17100", 17100, u"17100"},
      {u"02134", 2134, u"02134"},       {u"1234", 0, u"1234"},
      {u"00000", 0, u"00000"},          {u"-1234", 0, u"-1234"},
      {u"ABCDEF", 0, u"ABCDE"},         {u"", 0, u""},
  };
  for (const Case& c : cases) {
    CString zip = c.zip;
    EXPECT_EQ(CAddressParser::ParseZipCode(zip), c.code) << CString(c.zip).ToUtf8();
    EXPECT_EQ(zip, CString(c.field)) << CString(c.zip).ToUtf8();
  }
}

TEST(AddressParser, StatesByCodeOrName) {
  struct Case {
    const char16_t* text;
    const char16_t* code;
  } cases[] = {
      {u"CA", u"CA"},
      {u"ca", u"CA"},
      {u" wy ", u"WY"},
      {u"DC", u"DC"},
      {u"California", u"CA"},
      {u"  district of columbia ", u"DC"},
      {u"WEST VIRGINIA", u"WV"},
      {u"ALABAMA", u"AL"},
      {u"WYOMING", u"WY"},
      // Five letters that abbreviate a state but are not its name.
      {u"CALIF", u""},
      {u"XX", u""},
      {u"C", u""},
      {u"CAL", u""},
      {u"", u""},
      {u"Etelä-Suomi", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CAddressParser::ParseState(c.text), CString(c.code)) << CString(c.text).ToUtf8();
  }
}

TEST_F(AddressParserTest, NumbersBeyond32BitsSaturate) {
  CString line = u"99999999999 MAIN ST";
  EXPECT_EQ(parser_.TakeHouseNumber(line), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(line, CString(u"MAIN ST"));
  // 2^32 + 5 read into 32 bits would wrap to 5.
  line = u"4294967301 MAIN ST";
  EXPECT_EQ(parser_.TakeHouseNumber(line), std::numeric_limits<int32_t>::max());
  line = u"-99999999999 MAIN ST";
  EXPECT_EQ(parser_.TakeHouseNumber(line), 0);
  EXPECT_EQ(line, CString(u"-99999999999 MAIN ST"));
  // Fields of the table too: the S bucket lies at 550, and 2^32 + 550 must not wrap to it.
  InstallTable(HandTable(kSmallTable, {{'S', "4294967846!16"}}));
  line = u"MAIN ST";
  EXPECT_EQ(parser_.TakeStreetSuffix(line), CString());
  EXPECT_EQ(ShownMessages(), std::vector<CString>{kBucketNotRead});
}

TEST_F(AddressParserTest, DamagedTablesLeaveTheLineWithOneMessagePerCall) {
  const std::string good = HandTable(kSmallTable);
  std::string noStar = good;
  noStar[10] = ' ';
  const std::string bucketSPastEnd = HandTable(kSmallTable, {{'S', std::to_string(good.size() - 4) + "!16"}});
  const std::string bucketAOverBound = HandTable(kSmallTable, {{'A', "531!70000"}}) + std::string(70000, 'X');
  struct Case {
    const char* name;
    bool present;
    std::string bytes;
    CString message;
  } cases[] = {
      {"missing", false, "", kTableNotOpened},
      {"empty", true, "", kTableNotOpened},
      {"shorter than the length field", true, "00005", kTableNotOpened},
      {"cut inside the header", true, good.substr(0, 300), kTableNotOpened},
      {"header length below 10", true, "0000000009" + good.substr(10), kTableNotOpened},
      {"header length of megabytes", true, "0009999999" + good.substr(10), kTableNotOpened},
      {"header length beyond 32 bits", true, "9999999999" + good.substr(10), kTableNotOpened},
      {"no star", true, noStar, kTableNotOpened},
      // The header says it ends before the last field is whole.
      {"fields cut short", true, "0000000520" + good.substr(10), kTableNotOpened},
      // A zero byte ends the header's text before its fields.
      {"zero byte in the header", true, good.substr(0, 100) + '\0' + good.substr(101), kTableNotOpened},
      {"field without '!'", true, HandTable(kSmallTable, {{'B', "531"}}), kTableNotOpened},
      {"bucket past the end", true, bucketSPastEnd, kBucketNotRead},
      {"bucket over the bound", true, bucketAOverBound, kBucketNotRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(root_.path() / kTablePath);
    if (c.present) InstallTable(c.bytes);
    for (int call = 1; call <= 2; ++call) {
      ShownMessages().clear();
      CString line = u" MAIN ST APT 5 ";
      EXPECT_EQ(parser_.TakeStreetSuffix(line), CString());
      EXPECT_EQ(line, CString(u"MAIN ST APT 5"));
      EXPECT_EQ(ShownMessages(), std::vector<CString>{c.message});
    }
  }
  // What is no file in the table's place is a table that cannot be opened.
  for (const standin::StandIn& standIn : standin::kStandIns) {
    SCOPED_TRACE(standIn.what);
    ASSERT_TRUE(standin::Put(root_.path() / kTablePath, standIn.kind));
    ShownMessages().clear();
    CString line = u"MAIN ST";
    EXPECT_EQ(parser_.TakeStreetSuffix(line), CString());
    EXPECT_EQ(ShownMessages(), std::vector<CString>{kTableNotOpened});
    std::filesystem::remove_all(root_.path() / kTablePath);
  }
}

TEST_F(AddressParserTest, BucketsAreTextUpToTheirFirstZeroByte) {
  struct Case {
    const char* records;
    std::size_t length;
    const char16_t* line;
    const char16_t* suffix;
    const char16_t* rest;
  } cases[] = {
      {"STREET!ST*ST!ST*", 16, u"ELM STREET", u"ST", u"ELM"},
      // Without a match the line is left with its first word.
      {"ST!ST*\0STREET!ST*", 17, u"ELM STREET", u"", u"ELM"},
      // A last record without its '*' and a record without '!' match nothing.
      {"STREET!ST", 9, u"ELM STREET", u"", u"ELM"},
      {"STREET*SQ!SQ*", 13, u"ELM STREET", u"", u"ELM"},
      // A record without an abbreviation is no match either.
      {"STREET!*", 8, u"ELM STREET", u"", u"ELM"},
      // Words are compared whole and exactly.
      {"STREET!ST*", 10, u"ELM STREETS", u"", u"ELM"},
      {"STREET!ST*", 10, u"ELM Street", u"", u"ELM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.line).ToUtf8());
    InstallTable(HandTable({{'S', std::string(c.records, c.length)}}));
    CString line = c.line;
    EXPECT_EQ(parser_.TakeStreetSuffix(line), CString(c.suffix));
    EXPECT_EQ(line, CString(c.rest));
  }
  EXPECT_TRUE(ShownMessages().empty());
}

TEST(SuffixTableWriter, LiteralBytesOfTheHeaderAndOneBucket) {
  const std::string bytes = kavio::tools::SuffixTableBytes(kavio::tools::CommonStreetTypes());
  // The length (10 + title + '*' + 26 fields of 20), then the title with its letters' top bits.
  EXPECT_EQ(bytes.substr(0, 23), std::string("0000000543\xD3\xD4\xD2\xC5\xC5\xD4 \xD4\xD9\xD0\xC5\xD3*"));
  const std::string fieldK = Plain(bytes.substr(23 + ('K' - 'A') * 20, 20));
  const std::size_t offset = std::stoul(fieldK);
  std::string expectedField = std::to_string(offset) + "!18";
  expectedField.resize(20, ' ');
  EXPECT_EQ(fieldK, expectedField);
  EXPECT_EQ(bytes.substr(offset, 18), "\xCB\xCE\xCC!\xCB\xCE\xCC*\xCB\xCE\xCF\xCC\xCC!\xCB\xCE\xCC*");
}

TEST(SuffixTableWriter, EveryTypeAndAbbreviationReadsBack) {
  const std::string bytes = kavio::tools::SuffixTableBytes(kavio::tools::CommonStreetTypes());
  kavio::inx::MemorySource source(bytes);
  kavio::SuffixTable table;
  ASSERT_TRUE(table.Open(source));
  for (const kavio::tools::StreetType& t : kavio::tools::CommonStreetTypes()) {
    for (const std::string& word : {t.word, t.abbreviation}) {
      const auto records = table.ReadSuffixBucket(word[0] - 'A');
      ASSERT_TRUE(records) << word;
      EXPECT_EQ(kavio::FindSuffix(*records, word), t.abbreviation) << word;
    }
  }
}

TEST(SuffixTableWriter, TheBuildInstallsTheWritersTable) {
  std::ifstream in(KAVIO_SUFFIX_TABLE, std::ios::binary);
  ASSERT_TRUE(in) << KAVIO_SUFFIX_TABLE;
  const std::string installed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(installed, kavio::tools::SuffixTableBytes(kavio::tools::CommonStreetTypes()));
}

}  // namespace
