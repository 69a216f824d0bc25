// The local search in a quick category file: the box, the early stop, the keyword, the order
// and the written POI file, over files from the tools' writer; the file shell's messages and
// its keeping of the old file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "frame/tests/fake_message_box.h"
#include "places/poi_files.h"
#include "places/poi_results.h"
#include "poi_writer.h"
#include "temp_root.h"

namespace {

using poiwrite::QuickRecord;

// At the equator this radius reaches about 0.1738 degrees each way, roughly 69.04 miles to a
// degree. The offsets in the tests below are chosen against that edge: 0.17 is just inside, 5 is
// far outside.
constexpr double kRadiusMiles = 12;
constexpr int kLimit = 30;

// Fills the third field with "drop", which the search leaves out, so name 1 moves from field 3 of
// the source record to field 2 of the written one. Address, phone and extra keep their defaults.
QuickRecord At(double latitude, double longitude, std::string name) {
  QuickRecord r;
  r.latitude = latitude;
  r.longitude = longitude;
  r.dropped = "drop";
  r.name1 = std::move(name);
  r.name2 = "n2";
  return r;
}

// XOR with 0x7F undoes itself, so the stored bytes come back as text, '*' and '|' included.
// Splitting has to wait until after this step.
std::string Plain(std::string stored) {
  for (char& c : stored) c ^= 0x7F;
  return stored;
}

// The written records (plain), without their "*".
std::vector<std::string> Written(const std::string& stored) {
  std::vector<std::string> records;
  const std::string plain = Plain(stored);
  std::size_t start = 0;
  for (std::size_t star = plain.find('*'); star != std::string::npos; star = plain.find('*', start)) {
    records.push_back(plain.substr(start, star - start));
    start = star + 1;
  }
  // `start` stands just past the last '*', so any text left behind it fails here. An empty result
  // passes with no records.
  EXPECT_EQ(start, plain.size()) << "every written record ends with '*'";
  return records;
}

// Name 1 (field 2 of a written record) and the distance after the tenth "|".
std::vector<std::string> NamesAndMiles(const std::string& stored) {
  // Fits only records written from the full eleven fields. A shorter record carries its distance
  // earlier, so tests over raw short records read field 2 alone.
  std::vector<std::string> out;
  for (const std::string& r : Written(stored))
    out.push_back(std::string(kavio::PoiRecordField(r, 2)) + " " + std::string(kavio::PoiRecordField(r, 10)));
  return out;
}

std::string Search(const std::string& file, double latitude, double longitude, const char16_t* keyword = u"",
                   int limit = kLimit) {
  return kavio::SearchQuickCategoryBytes(file, kavio::MakePoiSearchBox(latitude, longitude, kRadiusMiles, true), limit,
                                         CString(keyword));
}

TEST(PoiSearch, BoxEdgesAreInclusive) {
  const kavio::PoiSearchBox box = kavio::MakePoiSearchBox(0, 0, kRadiusMiles, true);
  // 12 miles are 129601 map units, at the equator the same both ways.
  EXPECT_DOUBLE_EQ(box.latitudeMax, 129601 * 180.0 / 134217728.0);
  EXPECT_DOUBLE_EQ(box.longitudeMin, -box.latitudeMax);
  // Moves a value away from zero by one representable double, the smallest step that leaves the
  // box.
  const auto beyond = [](double v) { return std::nextafter(v, v < 0 ? -1.0 : 1.0); };
  // The out-north record comes last because a latitude above the box ends the search and would
  // hide whatever follows. The out-east record stands before "west" on purpose: a longitude
  // outside the box must skip just that record.
  const std::string file = poiwrite::QuickCategoryFile({
      At(box.latitudeMin, 0, "south"),
      At(beyond(box.latitudeMin), 0, "out-south"),
      At(0, box.longitudeMax, "east"),
      At(0, beyond(box.longitudeMax), "out-east"),
      At(0, box.longitudeMin, "west"),
      At(0, beyond(box.longitudeMin), "out-west"),
      At(box.latitudeMax, 0, "north"),
      At(beyond(box.latitudeMax), 0, "out-north"),
  });
  std::vector<std::string> names;
  for (const std::string& r : Written(Search(file, 0, 0))) names.emplace_back(kavio::PoiRecordField(r, 2));
  // The four edge distances are practically equal, so their written order is no part of this test.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"east", "north", "south", "west"}));
}

// At the equator the distances are the plain ones; at 61 degrees north a degree of longitude is
// half as long, and the box and the distances follow.
TEST(PoiSearch, DistancesCorrectedForLatitude) {
  // Worked from 69.04 miles a degree: 0.1 north gives 6.90, and 0.05 both ways gives 0.0707
  // degrees or 4.88. At 61 degrees the cosine is 0.4848, so 0.1 east gives 3.35. The box there
  // widens to about 0.36 degrees of longitude: it takes in east11 at 0.329, which an uncorrected
  // 0.174 would lose, and leaves out east13 at 0.388.
  const struct {
    double centreLatitude, centreLongitude;
    std::vector<QuickRecord> records;
    std::vector<std::string> written;
  } cases[] = {
      {0,
       0,
       {At(0.1, 0, "north"), At(0.05, 0.05, "northeast"), At(0, -0.17, "west")},
       {"northeast 4.88", "north 6.90", "west 11.74"}},
      {61,
       23,
       {At(61, 23.32863427074538, "east11"), At(61, 23.38838595633545, "east13"), At(61.159325056, 23, "north11"),
        At(61, 23.1, "east")},
       {"east 3.35", "east11 11.00", "north11 11.00"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NamesAndMiles(Search(poiwrite::QuickCategoryFile(c.records), c.centreLatitude, c.centreLongitude)),
              c.written)
        << c.centreLatitude;
}

TEST(PoiSearch, WrittenLayout) {
  // Address 2 stays unset and must still be written as an empty field, hence "C||E"; otherwise the
  // later fields would shift. The centre is the record's own position, so the distance is 0.00.
  QuickRecord example = At(40.1, -75.2, "A");
  example.name2 = "B";
  example.address1 = "C";
  example.address3 = "E";
  example.address4 = "F";
  example.phone = "555-1234";
  example.extra = "X";
  const struct {
    const char* name;
    std::string file;
    std::vector<std::string> written;
  } cases[] = {
      {"eleven fields", poiwrite::QuickCategoryFile({example}), {"40.1|-75.2|A|B|C||E|F|555-1234|X|0.00"}},
      {"two fields", poiwrite::RawRecordFile({"40.1|-75.2"}), {"40.1|-75.2|0.00"}},
      {"five fields", poiwrite::RawRecordFile({"40.1|-75.2|d|n|m"}), {"40.1|-75.2|n|m|0.00"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(Search(c.file, 40.1, -75.2)), c.written) << c.name;
}

TEST(PoiSearch, DamagedAndUnsortedFiles) {
  const std::string longName(3000, 'N');
  // The name alone is one byte over the limit, before the "0|0|d|" in front of it is counted.
  const std::string overlong(kavio::kMaxPoiRecordBytes + 1, 'L');
  const struct {
    const char* name;
    // Raw record texts in file order. "0.01|0" lies inside the box and is missed only because
    // "5|0" before it ends the search. 1e10 is also above the box, yet being no latitude on earth
    // it is skipped and the search goes on.
    std::vector<std::string> texts;
    bool finalStar;
    std::vector<std::string> found;
  } cases[] = {
      {"a record north of the box ends the search", {"0|0|d|first", "5|0|d|north", "0.01|0|d|after"}, true, {"first"}},
      {"unreadable and unworldly latitudes are skipped", {"abc|0|d|bad", "1e10|0|d|far", "0|0|d|good"}, true, {"good"}},
      {"a record without '|' is skipped", {"0", "0|0|d|good"}, true, {"good"}},
      {"a long record is kept", {"0|0|d|" + longName}, true, {longName}},
      {"an overlong record is skipped whole", {"0|0|d|" + overlong, "0|0|d|next"}, true, {"next"}},
      {"the text after the last '*' is no record", {"0|0|d|whole", "0|0|d|cut"}, false, {"whole"}},
      {"binary noise", {std::string("\0\xFF|\x7F", 4), "0|0|d|ok"}, true, {"ok"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    for (const std::string& r : Written(Search(poiwrite::RawRecordFile(c.texts, c.finalStar), 0, 0)))
      names.emplace_back(kavio::PoiRecordField(r, 2));
    EXPECT_EQ(names, c.found) << c.name;
  }
}

TEST(PoiSearch, KeywordOnNameOne) {
  // Holds the keyword in name 2 only, so it must be missing from the results for "alpha".
  QuickRecord inName2 = At(0, 0.01, "Beta");
  inName2.name2 = "alpha";
  // Rising longitudes fix the order of the results. The blanks around the first name are gone when
  // it is written, and its byte E9 must match U+00E9 in the keyword.
  const std::string file =
      poiwrite::QuickCategoryFile({At(0, 0, "  Caf\xE9 Alpha "), inName2, At(0, 0.02, "ALPHABET")});
  const struct {
    const char16_t* keyword;
    std::vector<std::string> found;
  } cases[] = {
      {u"", {"Caf\xE9 Alpha", "Beta", "ALPHABET"}},
      {u"alpha", {"Caf\xE9 Alpha", "ALPHABET"}},
      {u"caf\u00E9 a", {"Caf\xE9 Alpha"}},
      {u" alpha", {"Caf\xE9 Alpha"}},  // the keyword is not trimmed
      {u"gamma", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    for (const std::string& r : Written(Search(file, 0, 0, c.keyword))) names.emplace_back(kavio::PoiRecordField(r, 2));
    EXPECT_EQ(names, c.found) << CString(c.keyword).ToUtf8();
  }
}

TEST(PoiSearch, NearestUpToTheLimit) {
  std::vector<QuickRecord> records;
  // The nearest records come last in the file and all forty lie inside the box. A search that
  // stopped after reading thirty would keep p40 to p11 instead of p1 to p30.
  for (int i = 40; i > 0; --i) records.push_back(At(0.001 * i, 0, "p" + std::to_string(i)));
  const std::vector<std::string> written = Written(Search(poiwrite::QuickCategoryFile(records), 0, 0));
  ASSERT_EQ(written.size(), 30u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(kavio::PoiRecordField(written[i], 2), "p" + std::to_string(i + 1));
}

// Equal distances are never exchanged: 2, 2, 1 as read are written third, second, first.
TEST(PoiSearch, ExchangeOrderOfEqualDistances) {
  // The first pass leaves "second" alone, since 2 is not below 2, then exchanges "first" with
  // "third". The next pass finds 2 and 2 again and changes nothing. A stable sort would put
  // "first" before "second".
  const std::string file =
      poiwrite::QuickCategoryFile({At(-0.02, 0, "first"), At(0, 0.02, "second"), At(0, -0.01, "third")});
  std::vector<std::string> names;
  for (const std::string& r : Written(Search(file, 0, 0))) names.emplace_back(kavio::PoiRecordField(r, 2));
  EXPECT_EQ(names, (std::vector<std::string>{"third", "second", "first"}));
}

// The exchange sort as written, all passes.
std::vector<std::size_t> FullExchangeSort(const std::vector<double>& d) {
  std::vector<std::size_t> order(d.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // After pass i, place i is final, because later passes touch only the places behind it. That is
  // why stopping after `limit` passes can give the same leading entries.
  for (std::size_t i = 0; i < order.size(); ++i)
    for (std::size_t j = i + 1; j < order.size(); ++j)
      if (d[order[j]] < d[order[i]]) std::swap(order[i], order[j]);
  return order;
}

TEST(PoiSearch, LimitedPassesGiveTheFullSortsFirstEntries) {
  // The fixed seed repeats the same rounds on every run, so a reported round number can be
  // reproduced.
  std::mt19937 random(40);
  for (int round = 0; round < 2000; ++round) {
    std::vector<double> d(random() % 12);
    // Four possible values over up to eleven entries make ties frequent. Without ties, any correct
    // sort would give the same order and the test would prove little.
    for (double& v : d) v = static_cast<double>(random() % 4);
    const std::vector<std::size_t> full = FullExchangeSort(d);
    // Runs from 0 to 13, so it covers no passes at all as well as limits beyond the number of
    // distances. Only the first n entries are compared.
    const std::size_t limit = random() % 14;
    const std::vector<std::size_t> partial = kavio::PoiDistanceOrder(d, limit);
    const std::size_t n = std::min(limit, d.size());
    ASSERT_TRUE(std::equal(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n), partial.begin()))
        << "round " << round;
  }
}

class PoiResultsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root.Put("My Documents/lehtola.food",
             poiwrite::QuickCategoryFile({At(61.5, 23.75, "Kahvila"), At(61.501, 23.75, "Grilli")}));
    root.Put("My Documents/581208.POI", "old file");
    // A folder bearing the target's name makes creating that file fail.
    std::filesystem::create_directories(root.path() / "My Documents" / "Folder.POI");
    ShownMessages().clear();
  }
  // Inside the fixture's tests this hides the free Search above. It goes through real files and
  // returns 1 on success and 0 on failure; only the latitude of the centre varies.
  int Search(const char16_t* source, const char16_t* target, double latitude) {
    CPoiResults results;
    return results.SearchCategoryFile(CString(source), CString(target), latitude, 23.75, kRadiusMiles, kLimit,
                                      CString(u""), 1);
  }
  std::string Target() const { return ReadFile(root.path() / "My Documents" / "581208.POI"); }

  TempDataRoot root;
};

TEST_F(PoiResultsFiles, WritesTheNearestFirst) {
  EXPECT_EQ(Search(u"\\My Documents\\lehtola.food", u"\\My Documents\\581208.POI", 61.501), 1);
  EXPECT_TRUE(ShownMessages().empty());
  // Grilli stands second in the source but at the search centre, so it comes first. Kahvila is
  // 0.001 degrees away: 0.069 miles, written as 0.07.
  EXPECT_EQ(NamesAndMiles(Target()), (std::vector<std::string>{"Grilli 0.00", "Kahvila 0.07"}));
}

TEST_F(PoiResultsFiles, FailuresKeepTheOldFile) {
  // Each case fails at a different stage: opening the source, finding a record, creating the
  // target. Latitude 10 leaves both places far outside the box although the source itself opens.
  const struct {
    const char* name;
    const char16_t* source;
    const char16_t* target;
    double latitude;
    std::string message;
  } cases[] = {
      {"no source", u"\\My Documents\\lehtola.cash", u"\\My Documents\\581208.POI", 61.5,
       "Error to open:\r\n\r\n\\My Documents\\lehtola.cash"},
      {"nothing within the radius", u"\\My Documents\\lehtola.food", u"\\My Documents\\581208.POI", 10,
       "No POI found.\r\n\r\nPlease download POI from server first."},
      {"a target that cannot be written", u"\\My Documents\\lehtola.food", u"\\My Documents\\Folder.POI", 61.5,
       "Create File Error"},
  };
  for (const auto& c : cases) {
    ShownMessages().clear();
    EXPECT_EQ(Search(c.source, c.target, c.latitude), 0) << c.name;
    // Stops the test before the index below could read an empty list. Exactly one message is
    // expected, which is why the list is cleared for each case.
    ASSERT_EQ(ShownMessages().size(), 1u) << c.name;
    EXPECT_EQ(ShownMessages()[0].ToUtf8(), c.message) << c.name;
    EXPECT_EQ(Target(), "old file") << c.name;
  }
}

}  // namespace
