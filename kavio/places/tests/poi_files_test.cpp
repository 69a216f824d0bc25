// The stored POI files read back: the category list and the found POIs, over bytes from the
// tools' writers and literal stored bytes; one POI's texts and its dialled number.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "places/poi_files.h"
#include "poi_writer.h"

namespace {

using kavio::PoiEntryFields;

// Taking unsigned char lets values above 0x7F stand in the braces without a narrowing error.
std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

// XOR with 0x7F is its own inverse, so the same step encodes and decodes: '|' (0x7C) is stored as
// 0x03 and '*' (0x2A) as 0x55. The top bit is left alone, so 0xE9 becomes 0x96.
std::string Stored(std::string plain) {
  for (char& c : plain) c ^= 0x7F;
  return plain;
}

// "40.1|-75.2|A|B|C||E|F|555-1234|X|1.25*" as stored (every field, one text empty), and the
// "602101|Cash\r\n" list line as stored.
const std::string kExampleRecord = Bytes({0x4B, 0x4F, 0x51, 0x4E, 0x03, 0x52, 0x48, 0x4A, 0x51, 0x4D, 0x03, 0x3E, 0x03,
                                          0x3D, 0x03, 0x3C, 0x03, 0x03, 0x3A, 0x03, 0x39, 0x03, 0x4A, 0x4A, 0x4A, 0x52,
                                          0x4E, 0x4D, 0x4C, 0x4B, 0x03, 0x27, 0x03, 0x4E, 0x51, 0x4D, 0x4A, 0x55});
// Written out as bytes rather than through Stored, so the reader is also held to fixed data that
// no helper produced.
const std::string kCashLine = Bytes({0x49, 0x4F, 0x4D, 0x4E, 0x4F, 0x4E, 0x03, 0x3C, 0x1E, 0x0C, 0x17, 0x72, 0x75});

// The defaulted comparison lets EXPECT_EQ compare whole row vectors, order included.
struct Row {
  std::string code, name;
  UINT icon;
  bool operator==(const Row&) const = default;
};

std::vector<Row> Rows(const std::vector<PoiCategory>& categories) {
  std::vector<Row> rows;
  for (const PoiCategory& c : categories) rows.push_back({c.code.ToUtf8(), c.name.ToUtf8(), c.icon});
  return rows;
}

// The code ends at the first '|' and the name at the CR. The code later becomes a file name, so an
// empty one turns into AllCategories, while one with dots and slashes, a space or non-ASCII
// letters drops its row; letters, as in 733403A, are fine. The icon follows from the code, and
// 123456, A and AllCategories share 363.
TEST(PoiCategoryList, RowsAsStored) {
  const struct {
    const char* name;
    std::string stored;
    std::vector<Row> rows;
  } cases[] = {
      {"the literal stored line", kCashLine, {{"602101", "Cash", 301}}},
      {"the reply's marker line is no row",
       poiwrite::CategoryListFile({{"581208", "Food"}, {"733403A", "Parks"}, {"123456", "Other"}}),
       {{"581208", "Food", 304}, {"733403A", "Parks", 322}, {"123456", "Other", 363}}},
      {"a last line without CR is lost", Stored("602101|Cash\r\n554101|Fuel"), {{"602101", "Cash", 301}}},
      {"an empty code is every category",
       Stored("|(All Categories)\r\n"),
       {{"AllCategories", "(All Categories)", 363}}},
      {"codes that are no file name are not offered",
       Stored("../x|Up\r\n7 1|Space\r\n\xC4\xD6|Wide\r\n701101|Hotel\r\n"),
       {{"701101", "Hotel", 303}}},
      {"a second '|' belongs to the name", Stored("A|B|C\r\n"), {{"A", "B|C", 363}}},
      {"a line without '|' is skipped", Stored("junk\r\n602101|Cash\r\n"), {{"602101", "Cash", 301}}},
      {"names keep their 8-bit characters", Stored("000000|Caf\xE9\r\n"), {{"000000", "Caf\xC3\xA9", 300}}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Rows(kavio::ReadPoiCategoryList(c.stored)), c.rows) << c.name;
}

TEST(PoiCategoryList, KeepsAtMost97Rows) {
  // None, one under the limit, exactly the limit, and well over it.
  for (const int count : {0, 96, 97, 120}) {
    std::vector<poiwrite::CategoryRow> rows;
    for (int i = 0; i < count; ++i) rows.push_back({std::to_string(100000 + i), "Category " + std::to_string(i)});
    const auto categories = kavio::ReadPoiCategoryList(poiwrite::CategoryListFile(rows));
    // The first rows are kept and the surplus dropped: of 120 rows the last one kept is "Category
    // 96".
    const int kept = std::min(count, kMaxPoiCategories);
    ASSERT_EQ(static_cast<int>(categories.size()), kept) << count;
    // back() on an empty vector is undefined, so the run with no rows stops at the size check.
    if (kept > 0) {
      EXPECT_EQ(categories.back().name.ToUtf8(), "Category " + std::to_string(kept - 1)) << count;
    }
  }
}

TEST(PoiFiles, FilePathByCode) {
  EXPECT_EQ(kavio::PoiFilePath(CString(u"602101")).ToUtf8(), "\\My Documents\\602101.POI");
}

TEST(FoundPoiRecord, ParsesOrSkips) {
  const struct {
    const char* record;
    std::optional<kavio::FoundPoi> poi;
  } cases[] = {
      {"40.1|-75.2|A|B", kavio::FoundPoi{29900727, -56073184, CString(u"A|B")}},
      {"40.1|-75.2", kavio::FoundPoi{29900727, -56073184, CString(u"None")}},
      {" 61.5 |+23.75|N", kavio::FoundPoi{45857723, 17709283, CString(u"N")}},
      {"-90|180|", kavio::FoundPoi{-67108864, 134217728, CString(u"")}},
      {"no bar at all", std::nullopt},
      {"1e10|0|far", std::nullopt},
      {"0|-180.5|beyond the date line", std::nullopt},
      {"abc|10|not a number", std::nullopt},
      {"10|nan|not a number", std::nullopt},
      {"|10|empty latitude", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<kavio::FoundPoi> poi = kavio::ParseFoundPoiRecord(c.record);
    ASSERT_EQ(poi.has_value(), c.poi.has_value()) << c.record;
    // Both sides are empty here, and dereferencing either would be undefined.
    if (!poi) continue;
    EXPECT_EQ(poi->latitude, c.poi->latitude) << c.record;
    EXPECT_EQ(poi->longitude, c.poi->longitude) << c.record;
    EXPECT_EQ(poi->name.ToUtf8(), c.poi->name.ToUtf8()) << c.record;
  }
}

TEST(FoundPoiRecord, ExampleRecordTexts) {
  // Names, latitudes and longitudes are parallel lists, so one index reads one POI across all
  // three.
  const PoiList pois = kavio::ReadFoundPois(kExampleRecord);
  ASSERT_EQ(pois.names.size(), 1u);
  const PoiEntryFields fields = kavio::SplitPoiEntry(pois.names[0]);
  // Latitude comes first, in the stored units and not in degrees; the destination and stop texts
  // below end with this text unchanged.
  const CString point = kavio::PoiPointText(pois.latitudes[0], pois.longitudes[0]);
  EXPECT_EQ(point.ToUtf8(), "29900727, -56073184");
  EXPECT_EQ(kavio::PoiListLine(fields, false).ToUtf8(), "1.25mi A/B C, E F");
  EXPECT_EQ(kavio::PoiAddressLine(fields).ToUtf8(), "C, E F");
  EXPECT_EQ(fields.phone.ToUtf8(), "555-1234");
  EXPECT_EQ(fields.extra.ToUtf8(), "X");
  EXPECT_EQ(kavio::PoiDestinationText(fields, point).ToUtf8(), "B!C, E F!!29900727, -56073184");
  EXPECT_EQ(kavio::PoiStopName(fields, point).ToUtf8(), "B!C, E F!!29900727, -56073184");
}

// The fields are two names, two address lines, two place fields, phone, extra and distance. The
// address line always joins its parts with ", " and then a space, so with nothing to show it is
// still ",  ", as in the "None" row. An empty distance shows no unit.
TEST(FoundPoiRecord, EntryFields) {
  const struct {
    const char* text;
    const char* listLine;
    const char* address2;
  } cases[] = {
      {"A|B||D|E|F|p|x|", "A/B D, E F", "D"},             // an empty address 1 takes address 2
      {"A|B|C|D||F|p|x|2.00", "2.00mi A/B C, D F", "D"},  // an empty address 3 takes address 2
      {"A|B|C|D|E|F|p|x|3", "3mi A/B C, E F", "D"},       // address 2 shows nowhere else
      {"A|B||tail", "A/B tail,  ", ""},                   // a last address 2 fills address 1
      {"A|B|C|tail", "A/B C,  ", ""},                     // ... and is dropped after one
      {"None", "None ,  ", ""},
      {"", " ,  ", ""},
  };
  for (const auto& c : cases) {
    const PoiEntryFields fields = kavio::SplitPoiEntry(CString::FromUtf8(c.text));
    EXPECT_EQ(kavio::PoiListLine(fields, false).ToUtf8(), c.listLine) << c.text;
    EXPECT_EQ(fields.address2.ToUtf8(), c.address2) << c.text;
  }
}

// The distance follows the program's units (the record's is in miles), and a name the
// record gives twice shows once.
TEST(FoundPoiRecord, ListLineUnitsAndName) {
  const struct {
    const char* text;
    bool kilometres;
    const char* listLine;
  } cases[] = {
      {"Kahvila Kuusi|Kahvila Kuusi|Pajupolku 3||Lehtola||p|x|0.29", true,
       "0.47km Kahvila Kuusi Pajupolku 3, Lehtola "},
      {"Kahvila Kuusi|Kahvila Kuusi|Pajupolku 3||Lehtola||p|x|0.29", false,
       "0.29mi Kahvila Kuusi Pajupolku 3, Lehtola "},
      {"A|B|C||E|F|p|x|10", true, "16.09km A/B C, E F"},
      {"A||C||E|F|p|x|", true, "A C, E F"},
      {"A|a|C||E|F|p|x|near", true, "nearmi A/a C, E F"},
      // A number beyond any drive is shown as the reply has it, never as hundreds of digits.
      {"A||C||E|F|p|x|1e300", true, "1e300mi A C, E F"},
  };
  for (const auto& c : cases) {
    const PoiEntryFields fields = kavio::SplitPoiEntry(CString::FromUtf8(c.text));
    EXPECT_EQ(kavio::PoiListLine(fields, c.kilometres).ToUtf8(), c.listLine) << c.text;
  }
}

TEST(FoundPoiRecord, StopNameWithoutAddress) {
  const PoiEntryFields fields = kavio::SplitPoiEntry(CString(u"Kiosk||||||555-1234|x|1.00"));
  // The second name is empty, so the stop takes the first, and the empty address is left out
  // entirely.
  EXPECT_EQ(kavio::PoiStopName(fields, CString(u"1, 2")).ToUtf8(), "Kiosk!!!1, 2");
  // The destination text does neither: it keeps the empty second name and the bare ",  " of the
  // empty address.
  EXPECT_EQ(kavio::PoiDestinationText(fields, CString(u"1, 2")).ToUtf8(), "!,  !!1, 2");
}

// A file cut into two chunks at every byte gives the records of the whole file; a record over
// the bound is skipped whole while its neighbours stay.
TEST(PoiRecordSplitter, SameRecordsWhereverCut) {
  // One byte over the bound, while the next text is exactly at it and has to survive.
  const std::string overlong(kavio::kMaxPoiRecordBytes + 1, 'L');
  const std::string longest(kavio::kMaxPoiRecordBytes, 'K');
  const std::vector<std::string> texts = {"1|2|a", "", overlong, "3|4|b", longest, "5|6|tail"};
  std::string plain;
  // No '*' follows the last text, so only Finish can deliver "5|6|tail". The empty text puts two
  // separators side by side.
  for (std::size_t i = 0; i < texts.size(); ++i) plain += texts[i] + (i + 1 < texts.size() ? "*" : "");
  const std::vector<std::string> expected = {"1|2|a", "3|4|b", longest, "5|6|tail"};
  // Runs from 0 to the full size inclusive, so either chunk may be empty. Cuts inside the overlong
  // record check that the skipping carries on into the second chunk.
  for (std::size_t cut = 0; cut <= plain.size(); ++cut) {
    std::vector<std::string> got;
    const auto take = [&got](std::string_view record) {
      // Empty records are ignored here, so the test does not settle whether the splitter reports
      // them. The view is copied into a string to outlast the call.
      if (!record.empty()) got.emplace_back(record);
    };
    // A new splitter for each cut, because it carries an unfinished record from one Feed to the
    // next.
    kavio::PoiRecordSplitter splitter;
    splitter.Feed(std::string_view(plain).substr(0, cut), take);
    splitter.Feed(std::string_view(plain).substr(cut), take);
    splitter.Finish(take);
    ASSERT_EQ(got, expected) << "cut at " << cut;
  }
}

// A round trip through the writer: the reader has to undo its encoding and find the same field
// order. 151.2 degrees is 112742891.5 units and is cut to 112742891.
TEST(FoundPois, FileFromWriter) {
  std::vector<poiwrite::PoiRecord> records = {
      {61.5, 23.75, "Cafe", "Kahvila", "Torikatu 1", "", "Lehtola", "", "555-0100", "", "0.50"},
      {-33.9, 151.2, "Far", "Away", "", "", "", "", "", "", ""},
  };
  const PoiList pois = kavio::ReadFoundPois(poiwrite::PoiFileBytes(records));
  ASSERT_EQ(pois.names.size(), 2u);
  EXPECT_EQ(pois.latitudes[0], 45857723);
  EXPECT_EQ(pois.longitudes[1], 112742891);
  EXPECT_EQ(kavio::PoiListLine(kavio::SplitPoiEntry(pois.names[0]), false).ToUtf8(),
            "0.50mi Cafe/Kahvila Torikatu 1, Lehtola ");
}

// A 1 is put in front and hyphens are removed, while brackets, spaces and dots stay. A letter or a
// semicolon rejects the whole number instead of being stripped, so no partial number is dialled.
TEST(DialableNumber, OnlyPlainNumbers) {
  const struct {
    const char* phone;
    const char* dialled;  // nullptr: no call
  } cases[] = {
      {"555-1234", "15551234"},
      {"(555) 123.4567", "1(555) 123.4567"},
      {"+358-9-123", "1+3589123"},
      {"555-12", nullptr},  // under 7 characters
      {"", nullptr},
      {"555-CALL", nullptr},
      {"555 1234; rm", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<CString> number = kavio::DialableNumber(CString::FromUtf8(c.phone));
    // Stops the test on a mismatch, so the texts are compared only when a number is both expected
    // and present.
    ASSERT_EQ(number.has_value(), c.dialled != nullptr) << c.phone;
    if (number) {
      EXPECT_EQ(number->ToUtf8(), c.dialled) << c.phone;
    }
  }
}

}  // namespace
