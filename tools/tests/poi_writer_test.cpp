// The point-of-interest writers against the literal bytes of their formats.
#include "poi_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "online_replies.h"

namespace {

std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

// The XOR with 0x7F is its own inverse, so this turns stored bytes back into readable text. It
// does not call replies::Scrambled, which keeps the expectations independent of that function.
std::string Unscrambled(std::string bytes) {
  for (char& c : bytes) c = static_cast<char>(c ^ 0x7F);
  return bytes;
}

const poiwrite::PoiRecord kExample{40.1, -75.2, "A", "B", "C", "", "E", "F", "555-1234", "X", "1.25"};

TEST(PoiWriter, ExampleRecordStoredBytes) {
  EXPECT_EQ(poiwrite::PoiRecordText(kExample), "40.1|-75.2|A|B|C||E|F|555-1234|X|1.25");
  // The stored file has no marker line, and its record closes with a '*' (0x55) instead of CR LF.
  // The empty sixth field still keeps its bar.
  EXPECT_EQ(poiwrite::PoiFileBytes({kExample}),
            Bytes({0x4B, 0x4F, 0x51, 0x4E, 0x03, 0x52, 0x48, 0x4A, 0x51, 0x4D, 0x03, 0x3E, 0x03,
                   0x3D, 0x03, 0x3C, 0x03, 0x03, 0x3A, 0x03, 0x39, 0x03, 0x4A, 0x4A, 0x4A, 0x52,
                   0x4E, 0x4D, 0x4C, 0x4B, 0x03, 0x27, 0x03, 0x4E, 0x51, 0x4D, 0x4A, 0x55}));
}

// Unlike the record file above, the category list keeps both the marker and its CR LF line ends.
TEST(PoiWriter, CategoryListKeepsItsMarkerLine) {
  const std::string cash = Bytes({0x49, 0x4F, 0x4D, 0x4E, 0x4F, 0x4E, 0x03, 0x3C, 0x1E, 0x0C, 0x17, 0x72, 0x75});
  EXPECT_EQ(poiwrite::CategoryListFile({{"602101", "Cash"}}), Unscrambled("$BRISEL\r\n") + cash);
  EXPECT_EQ(poiwrite::CategoryListFile({{"602101", "Cash"}}),
            replies::Scrambled(replies::CategoryListReply({{"602101", "Cash"}})));
}

TEST(PoiWriter, QuickFileSortedByLatitudeWithElevenFields) {
  // The two records at 61.5 must keep their input order after sorting. 1e-7 checks that small
  // numbers are written out in full, without an exponent.
  const poiwrite::QuickRecord north{61.5, 25.5, "d", "Kahvila", "Kulma", "Tie 1", "", "", "", "555 0100", "x"};
  const poiwrite::QuickRecord south{-0.000001, 1e-7, "", "Baari", "", "", "", "", "", "", ""};
  const poiwrite::QuickRecord alsoNorth{61.5, 0, "", "Second", "", "", "", "", "", "", ""};
  EXPECT_EQ(Unscrambled(poiwrite::QuickCategoryFile({north, south, alsoNorth})),
            "-0.000001|0.0000001||Baari|||||||*"
            "61.5|25.5|d|Kahvila|Kulma|Tie 1||||555 0100|x*"
            "61.5|0||Second|||||||*");
}

TEST(PoiWriter, RawRecordsAsTheyAre) {
  // Raw records are neither sorted nor checked for their number of fields; with false the last one
  // gets no closing '*'.
  EXPECT_EQ(Unscrambled(poiwrite::RawRecordFile({"abc|1", "2|1|x"}, false)), "abc|1*2|1|x");
  EXPECT_EQ(Unscrambled(poiwrite::RawRecordFile({})), "");
}

TEST(PoiWriter, ReplyStoresAsThePoiFile) {
  const poiwrite::PoiRecord plain{61.25, 25.75, "Kahvila", "", "", "", "", "", "", "", ""};
  // An empty last field is left out together with its bar: the second record has nine bars, the
  // first ten. The quick file above writes all ten regardless.
  EXPECT_EQ(replies::PoiReply({kExample, plain}),
            "$BRISEL\r\n40.1|-75.2|A|B|C||E|F|555-1234|X|1.25\r\n61.25|25.75|Kahvila|||||||\r\n");
  // Storing the reply drops the marker and turns line ends into stars, which must give exactly
  // what the file writer produces.
  EXPECT_EQ(replies::StoredText(replies::PoiReply({kExample, plain})), poiwrite::PoiFileBytes({kExample, plain}));
}

}  // namespace
