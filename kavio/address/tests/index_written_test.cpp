// The index reader on files of the index writer: the sample town's index and the three-map
// fixtures read back whole, and writer output with one field or byte changed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "address/city_search.h"
#include "address/index_file.h"
#include "index_readback.h"
#include "index_test_files.h"
#include "inx_fixtures.h"
#include "temp_root.h"
#include "town_index.h"

using namespace kavio::inx;
using index_files::CountingSource;

namespace {

// Builds the file in memory and returns it as a string, since the sources read strings. When a
// layout is passed in, the writer fills it with the places of the spans, which later tests use to
// aim a change at one field. The check inside is EXPECT because ASSERT needs a function returning
// void, so a failed build is reported here and the test still goes on with whatever bytes there
// are.
std::string Written(const inxwrite::Index& index, inxwrite::Layout* layout = nullptr) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(inxwrite::buildIndexFile(index, &bytes, &error, layout)) << error;
  return std::string(bytes.begin(), bytes.end());
}

TEST(WrittenIndex, TheSampleTownsIndexGivesItsDescription) {
  std::ifstream in(KAVIO_SAMPLE_INDEX, std::ios::binary);
  ASSERT_TRUE(in) << KAVIO_SAMPLE_INDEX;
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function named bytes.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  inxwrite::Index description;
  std::string error;
  ASSERT_TRUE(townmap::townIndex(townmap::lehtola(), &description, &error)) << error;
  // The source remembers the furthest byte any read reached, so one check after the comparison
  // covers all of its reads.
  CountingSource source(bytes);
  EXPECT_EQ(index_readback::CompareWithDescription(description, source), "");
  EXPECT_LE(source.furthestEnd, bytes.size());

  // The county's own entry leads to every city of the town.
  ByteSource* maps[] = {&source};
  // One base per map, in the order of the maps: the area's name, then "!0". The loaders take a
  // list of this form throughout the tests.
  const std::vector<std::string> bases = {description.header.areaName + "!0"};
  const LoadReport county = LoadCities(maps, bases, townmap::kSampleCounty);
  // Fatal, because the entry at index 0 is used on the next line.
  ASSERT_EQ(county.entries.size(), 1u);
  const index_readback::WalkedBlock block =
      index_readback::WalkBlock(source, 0, *index_readback::EntryBlock(county.entries[0]));
  std::vector<std::string> names;
  for (const auto& c : block.cities) names.push_back(c.name);
  // Names are compared as single bytes, 0xC4 standing for the letter with two dots. The escape
  // ends before the K because K is not a hexadecimal digit.
  EXPECT_EQ(names, (std::vector<std::string>{"KOSKELA", "LEHTOLA", "M\xC4KEL\xC4", "NIEMI", "RANTALA"}));
  EXPECT_EQ(block.counties, std::vector<std::string>{"LEHTOMAA!1!2!3!4!5"});
  EXPECT_EQ(block.blanks.size(), 3u);
  const LoadReport koskela = LoadPostalCodes(maps, bases, "17110");
  ASSERT_EQ(koskela.entries.size(), 1u);
  // Fields count from 0 and are parted by '!': field 0 is the code with its area, so field 1 is
  // the first number of the box, the west edge.
  EXPECT_EQ(Field(koskela.entries[0], 1), index_readback::Degrees(description.codes[1].west));
}

// The three fixture maps with their written files and layouts. Index i means the same map in all
// three vectors. The members depend on their order of declaration: the layouts are sized from the
// descriptions, and the constructor body then builds each file.
struct ThreeMaps {
  std::vector<inxwrite::Index> descriptions = inxfixtures::threeMaps();
  // The braces still pick the constructor that takes a size, because a number does not convert to
  // a Layout. This gives one empty layout per map, and the vector never grows afterwards, so the
  // pointers handed to the writer stay valid.
  std::vector<inxwrite::Layout> layouts{descriptions.size()};
  std::vector<std::string> bytes;
  ThreeMaps() {
    for (std::size_t i = 0; i < descriptions.size(); ++i) bytes.push_back(Written(descriptions[i], &layouts[i]));
  }
  // The directory entry of a block: "%4d!key!offset!length".
  std::string Entry(std::size_t map, std::string_view key, std::size_t block) const {
    // A block number counts the map's blocks in table order from 0, and at() throws for a number
    // the map does not have.
    const inxwrite::Span& b = layouts[map].blocks.at(block).block;
    return WithMapPrefix(map, std::string(key) + "!" + std::to_string(b.offset) + "!" + std::to_string(b.length));
  }
};

TEST(WrittenIndex, EachOfTheThreeMapsReadsBackWhole) {
  const ThreeMaps three;
  for (std::size_t i = 0; i < three.bytes.size(); ++i) {
    CountingSource source(three.bytes[i]);
    // The comparison gives an empty string when all agrees. Comparing with "" rather than testing
    // for emptiness makes a failure print the difference itself.
    EXPECT_EQ(index_readback::CompareWithDescription(three.descriptions[i], source), "") << i;
    EXPECT_LE(source.furthestEnd, source.Size());
  }
}

// A box's degrees are written whole however many digits they take.
TEST(WrittenIndex, PostalCodeBoxesOfAnySizeReadBack) {
  inxwrite::Index index;
  index.header.areaName = "FI";
  // The first number has 63 digits before the point, and the second is smaller than the six
  // decimals that boxes are written with. The four need not form a sensible box, as only their way
  // through writer and reader matters here.
  index.codes = {{"00100", 2.1111111111111111e62, -1e-7, -180, 90}};
  const std::string bytes = Written(index);
  CountingSource source(bytes);
  EXPECT_EQ(index_readback::CompareWithDescription(index, source), "");
}

// Map 0's table in order: "CA" (no name), ORANGE, RIVERSIDE, SPRING, SPRINGFIELD; map 1's:
// RIVERSIDE, SPRINGFIELD; map 2's: RIVERSIDE.
TEST(WrittenIndex, TheLoadersOverSeveralMaps) {
  const ThreeMaps t;
  // An empty base marks a map outside the chosen area, and the loaders take no entries from it.
  // With caOnly, map 2's RIVERSIDE is therefore absent, and with all it is found too.
  const std::vector<std::string> caOnly = {"CA!0", "CA!0", ""}, all = {"CA!0", "CA!0", "CAN!0"};
  const struct {
    const char* name;
    std::vector<std::string> bases;
    const char* typed;
    // Tells apart two kinds of empty result: "SPRINGF" begins SPRINGFIELD, so the load succeeds
    // with no entries, while nothing begins with "Z", so it fails.
    bool ok;
    // Only names equal to the typed text are listed: "SPRING" gives block 3 of map 0 and not
    // SPRINGFIELD, block 4. Equal names are ordered by area and then by map number, so the whole
    // vector is compared, order included.
    std::vector<std::string> entries;
  } cities[] = {
      {"equal names, the lower map first",
       caOnly,
       "RIVERSIDE",
       true,
       {t.Entry(0, "RIVERSIDE, CA", 2), t.Entry(1, "RIVERSIDE, CA", 0)}},
      {"CA before CAN",
       all,
       "RIVERSIDE",
       true,
       {t.Entry(0, "RIVERSIDE, CA", 2), t.Entry(1, "RIVERSIDE, CA", 0), t.Entry(2, "RIVERSIDE, CAN", 0)}},
      {"an entry named by no record", caOnly, "SPRING", true, {t.Entry(0, "SPRING, CA", 3)}},
      {"the empty name is the area", caOnly, "CA", true, {t.Entry(0, "CA", 0)}},
      {"a prefix of names only", caOnly, "SPRINGF", true, {}},
      {"no name begins with it", caOnly, "Z", false, {}},
  };
  for (const auto& c : cities) {
    // Fresh sources for each case, so the check on how far reads went concerns this load alone.
    index_files::Maps maps(t.bytes);
    const LoadReport report = LoadCities(maps.pointers, c.bases, c.typed);
    EXPECT_EQ(report.ok, c.ok) << c.name;
    EXPECT_EQ(report.entries, c.entries) << c.name;
    maps.ExpectReadsInside(c.name);
  }

  // The rest of a postal-code entry after the code and area: west, south, east, north, with six
  // decimals. Such entries carry no map number, so for one code in two maps only the box tells
  // them apart.
  const std::string box0 = "!-117.400000!33.950000!-117.350000!34.000000";
  const std::string box1 = "!-117.450000!33.900000!-117.400000!33.950000";
  const struct {
    const char* name;
    // Each case brings its own files, because giving the same file twice shows that equal entries
    // are kept: map 0 listed twice yields its box twice, ahead of map 1's.
    std::vector<std::string> files;
    std::vector<std::string> bases;
    const char* typed;
    bool ok;
    std::vector<std::string> entries;
  } codes[] = {
      {"a code in two maps", t.bytes, caOnly, "92501", true, {"92501, CA" + box0, "92501, CA" + box1}},
      {"the same file as two maps",
       {t.bytes[0], t.bytes[0], t.bytes[1]},
       {"CA!0", "CA!0", "CA!0"},
       "92501",
       true,
       {"92501, CA" + box0, "92501, CA" + box0, "92501, CA" + box1}},
      {"a code of a map outside the area", t.bytes, caOnly, "K1A", false, {}},
  };
  for (const auto& c : codes) {
    index_files::Maps maps(c.files);
    const LoadReport report = LoadPostalCodes(maps.pointers, c.bases, c.typed);
    EXPECT_EQ(report.ok, c.ok) << c.name;
    EXPECT_EQ(report.entries, c.entries) << c.name;
    maps.ExpectReadsInside(c.name);
  }

  index_files::Maps maps(t.bytes);
  // These lists have the same form as the bases used above. An area must match whole: "CA" does
  // not take in the "CAN" map, whose place holds an empty string so that positions still match the
  // maps.
  EXPECT_EQ(LoadCountryList(maps.pointers, "CA").entries, (std::vector<std::string>{"CA!0", "CA!0", ""}));
  EXPECT_EQ(LoadCountryList(maps.pointers, "CAN").entries, (std::vector<std::string>{"", "", "CAN!0"}));
}

// --- Writer output with one field or byte changed.

enum class Form { Text, Scrambled, Raw };

// A change: new bytes at a field of a span of the layout, or at a byte offset within it.
struct Change {
  const char* name;
  // A pointer to member, so that a case can name a span before any layout is at hand. When it is
  // null, blockPart chooses the part instead.
  inxwrite::Span inxwrite::Layout::*span;  // nullptr: a part of the first block
  int blockPart;                           // 0 the block, 1 CITY, 2 Blank CITY, 3 County
  int field;                               // '!'-separated, from the span's start (-1: none)
  std::size_t at;                          // bytes after that
  // These overwrite as many bytes as they hold. Nothing is inserted or removed, so the file keeps
  // its size and the other offsets in it stay true.
  std::string bytes;
  // Text is stored with 0x80 added to each byte. Scrambled is first combined with 0x9D by
  // exclusive or and then stored the same way. Raw is written as given. The form has to match how
  // the reader decodes the field, or the value under test would not be the one it sees.
  Form form;
  char pad = 0;  // when set, the bytes are padded on the left to the field's whole width
};

// Returns a copy of the file with one change made. It finds the place in a decoded copy, encodes
// the new text by its form, and overwrites the same number of bytes in the stored copy.
std::string Apply(std::string bytes, const inxwrite::Layout& layout, const Change& c) {
  std::string plain = bytes;
  // Takes off the 0x80 of every stored byte so that separators can be searched for. Scrambled
  // fields stay scrambled here, but their ASCII characters then have the top bit set, so none of
  // them can look like '!' or '#'.
  for (char& b : plain) b = static_cast<char>(static_cast<unsigned char>(b) - 0x80);
  const inxwrite::BlockLayout& first = layout.blocks.at(0);
  const inxwrite::Span* parts[] = {&first.block, &first.cities, &first.blanks, &first.counties};
  const inxwrite::Span& span = c.span ? layout.*c.span : *parts[c.blockPart];
  std::size_t at = span.offset;
  // Steps past one separator per field. For field 0 and for -1 the loop does not run, and the
  // place stays at the start of the span.
  for (int f = 0; f < c.field; ++f) at = plain.find(kFieldEnd, at) + 1;
  at += c.at;
  std::string text = c.bytes;
  if (c.pad) {
    // The field's width runs up to the next '!' or '#'. With a width of 7, "-1" padded with spaces
    // gets five of them in front, so no digit of the old value is left over.
    const std::size_t width = plain.find_first_of("!#", at) - at;
    // The min keeps the unsigned subtraction from wrapping when the text is longer than the field;
    // it then gets no padding.
    text.insert(0, width - std::min(width, text.size()), c.pad);
  }
  for (char& b : text) {
    // The exclusive or comes before the addition, as the reader undoes them in the opposite order.
    // A scrambled '0' goes 0x30, 0xAD, and is stored as 0x2D.
    if (c.form == Form::Scrambled) b = static_cast<char>(b ^ 0x9D);
    // The sum wraps at 256, so a Text byte of 0x80 is stored as 0. The cases with a stored 0 rely
    // on this.
    if (c.form != Form::Raw) b = static_cast<char>(static_cast<unsigned char>(b) + 0x80);
  }
  return bytes.replace(at, text.size(), text);
}

// Map 0's first postal-code record "92501!-117.400000!33.950000!-117.350000!34.000000" with
// every '!' blanked.
const std::string kZipRecordWithoutBang = "92501" + std::string(44, ' ');

TEST(WrittenIndex, DamageGivesEachReadersMessage) {
  const ThreeMaps t;
  const std::string& sound = t.bytes[0];
  const inxwrite::Layout& layout = t.layouts[0];
  // A header length has to exceed the file size to run past the end. For the ZIP table the file
  // size itself is enough, because the table starts further in.
  const std::string size = std::to_string(sound.size()), pastSize = std::to_string(sound.size() + 1);
  // Length fields are twenty characters wide, so a value is filled with zeros on the left to cover
  // the old one. It takes at most twenty characters.
  const auto padded = [](std::string n) { return std::string(20 - n.size(), '0') + n; };
  using L = inxwrite::Layout;
  const Damage none = Damage::None, notify = Damage::NotifyMapTeam, improper = Damage::ImproperIndex;
  // What each reader gives: the country list, the city loader (RIVERSIDE), the ZIP loader
  // (92501), the walk of the first block's street lists.
  const struct {
    Change change;
    // The city and ZIP tables are read independently: damage to one leaves the other loader's
    // result untouched, while damage to the header's length or text stops all three readers. The
    // country list then reports ImproperIndex where the loaders report NotifyMapTeam.
    Damage country, cities, codes;
    bool codesOk;
  } cases[] = {
      {{"header length twenty nines", &L::header, 0, 0, 0, "99999999999999999999", Form::Text, 0},
       improper,
       notify,
       notify,
       false},
      {{"header length 19", &L::header, 0, 0, 0, padded("19"), Form::Text, 0}, improper, notify, notify, false},
      {{"header length -1", &L::header, 0, 0, 0, "-0000000000000000001", Form::Text, 0},
       improper,
       notify,
       notify,
       false},
      {{"header length past the file", &L::header, 0, 0, 0, padded(pastSize), Form::Text, 0},
       improper,
       notify,
       notify,
       false},
      {{"a stored 0 in the header", &L::header, 0, -1, 25, "\x80", Form::Text, 0}, improper, notify, notify, false},
      {{"the city table at -1", &L::header, 0, 5, 0, "-1", Form::Scrambled, ' '}, none, notify, none, true},
      {{"the ZIP table's start 0", &L::header, 0, 7, 0, "0", Form::Scrambled, '0'}, none, none, Damage::Refused, false},
      {{"the ZIP table's end past the file", &L::header, 0, 8, 0, "9", Form::Scrambled, '9'},
       none,
       none,
       notify,
       false},
      {{"city table length 2^31", &L::cityTable, 0, 0, 0, padded("2147483648"), Form::Text, 0},
       none,
       notify,
       none,
       true},
      {{"city count 9", &L::cityTable, 0, 1, 0, "9", Form::Text, 0}, none, notify, none, true},
      {{"city count 0", &L::cityTable, 0, 1, 0, "0", Form::Text, 0}, none, notify, none, true},
      {{"width 1", &L::cityTable, 0, 2, 0, "1", Form::Text, ' '}, none, notify, none, true},
      {{"a record's '!' gone", &L::cityTable, 0, 3, 0, "?", Form::Text, 0}, none, notify, none, true},
      {{"a negative block offset", &L::cityTable, 0, 4, 0, "-1", Form::Scrambled, ' '}, none, notify, none, true},
      {{"a stored 0 in the city table", &L::cityTable, 0, -1, 30, "\x80", Form::Text, 0}, none, notify, none, true},
      {{"ZIP count 3", &L::zipTable, 0, 1, 0, "3", Form::Text, 0}, none, none, notify, false},
      {{"ZIP count 0", &L::zipTable, 0, 1, 0, "0", Form::Text, 0}, none, none, notify, false},
      {{"ZIP table length file size", &L::zipTable, 0, 0, 0, padded(size), Form::Text, 0}, none, none, notify, false},
      {{"a ZIP record's '!' gone", &L::zipTable, 0, 2, 0, kZipRecordWithoutBang, Form::Text, 0},
       none,
       none,
       notify,
       false},
  };
  for (const auto& c : cases) {
    const std::string damaged = Apply(sound, layout, c.change);
    // Only map 0 is damaged. Map 1 stays sound and holds both RIVERSIDE and 92501, so a failed
    // load shows that one bad map is not passed over in favour of the good one.
    index_files::Maps maps({damaged, t.bytes[1]});
    const LoadReport country = LoadCountryList(maps.pointers, "CA");
    EXPECT_EQ(country.messages, c.country == none ? std::vector<Damage>{} : std::vector<Damage>{c.country})
        << c.change.name;
    // The bases are fixed rather than taken from the country list, so both loaders reach map 0
    // even when its header is found improper.
    const std::vector<std::string> bases = {"CA!0", "CA!0"};
    const LoadReport cities = LoadCities(maps.pointers, bases, "RIVERSIDE");
    EXPECT_EQ(cities.ok, c.cities == none) << c.change.name;
    EXPECT_EQ(cities.messages, c.cities == none ? std::vector<Damage>{} : std::vector<Damage>{c.cities})
        << c.change.name;
    const LoadReport codes = LoadPostalCodes(maps.pointers, bases, "92501");
    EXPECT_EQ(codes.ok, c.codesOk) << c.change.name;
    // Refused means the loader fails without a message, so that case expects ok to be false and
    // the messages to be empty.
    const bool messageExpected = c.codes != none && c.codes != Damage::Refused;
    EXPECT_EQ(!codes.messages.empty(), messageExpected) << c.change.name;
    // The number of messages is left open for the ZIP loader; each one given must be
    // NotifyMapTeam.
    for (Damage d : codes.messages) EXPECT_EQ(d, notify) << c.change.name;
    maps.ExpectReadsInside(c.change.name);
  }
}

// The first block of map 0 (the area's places of no city: one Blank CITY record) changed; its
// street list is the first of the file. Each part reads as damage, never outside the file.
TEST(WrittenIndex, DamagedBlocksAndStreetLists) {
  const ThreeMaps t;
  const inxwrite::Layout& layout = t.layouts[0];
  // The offsets come from the sound file's layout and hold for every changed copy, since a change
  // never moves bytes.
  const inxwrite::BlockLayout& first = layout.blocks.at(0);
  using L = inxwrite::Layout;
  // With a null span the first number picks the part of the block and the second the field in it.
  // Two cases aim at a single separator: the last byte of the Blank CITY part is its '#', and the
  // byte right after "RURAL ROUTE 1" is the '!' that ends the name, so losing it joins two fields.
  const Change cases[] = {
      {"block length twenty nines", nullptr, 0, 0, 0, "9", Form::Text, '9'},
      {"block length 19", nullptr, 0, 0, 0, "19", Form::Text, '0'},
      {"Blank CITY start -1", nullptr, 0, 3, 0, "-1", Form::Scrambled, ' '},
      {"Blank CITY record's '#' gone", nullptr, 2, -1, first.blanks.length - 1, " ", Form::Text},
      {"Blank CITY record short of fields", nullptr, 2, 1, std::strlen("RURAL ROUTE 1"), "?", Form::Text},
      {"street list without its '!'", &L::streetLists, 0, 0, 0, "10?", Form::Text},
      {"street list at -1", nullptr, 2, 2, 0, "-1", Form::Scrambled, ' '},
  };
  // Paired with the cases by index, so both lists must be changed together. Sub-blocks count from
  // 0, CITY first, which makes Blank CITY number 1.
  const char* problems[] = {"the block header",
                            "the block header",
                            "sub-block 1",
                            "sub-block 1",
                            "a city record short of its fields",
                            "the street list of RURAL ROUTE 1",
                            "the street list of RURAL ROUTE 1"};
  CountingSource sound(t.bytes[0]);
  // The unchanged block walks without a problem, so each problem below comes from the change
  // alone.
  EXPECT_EQ(index_readback::WalkBlock(sound, 0, first.block.offset).problem, "");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    CountingSource source(Apply(t.bytes[0], layout, cases[i]));
    const auto walked = index_readback::WalkBlock(source, 0, static_cast<std::int64_t>(first.block.offset));
    EXPECT_EQ(walked.problem, problems[i]) << cases[i].name;
    EXPECT_LE(source.furthestEnd, source.Size()) << cases[i].name;
  }
}

// The program's byte source over an open file counts how often it asks the system for the
// file's size.
class LengthCountingFile : public CFile {
 public:
  // Counts the call and passes it on, so the source gets the true size and behaves as over a plain
  // file.
  ULONGLONG GetLength() const override {
    ++lengthAsks;
    return CFile::GetLength();
  }
  // Mutable because GetLength is const and still has to count.
  mutable int lengthAsks = 0;
};

// Every record is checked against the file's size, and a key press reads thousands of
// them: the program's source asks the system once, and still sees a file that shrinks
// afterwards as damaged, through its short reads.
TEST(WrittenIndex, TheProgramsFileSourceAsksTheSizeOnce) {
  const inxfixtures::Country country = inxfixtures::generateCountry(inxfixtures::countryOfSize(300, 1));
  TempDataRoot root;
  std::vector<std::filesystem::path> paths;
  std::string error;
  ASSERT_TRUE(inxfixtures::writeIndexFiles(country.files, root.path(), "c", &paths, &error)) << error;
  LengthCountingFile file;
  // The files are numbered after the prefix "c", so this is the file at paths[0], which is cut
  // short further down while still open here.
  ASSERT_TRUE(file.Open(u"\\c0.inx", CFile::modeRead | CFile::typeBinary));
  CFileSource source(file);
  ByteSource* maps[] = {&source};
  const std::string area = country.files[0].header.areaName;
  const std::vector<std::string> bases = {area + "!0"};
  EXPECT_TRUE(LoadCountryList(maps, area).ok);
  const LoadReport cities = LoadCities(maps, bases, country.bigCounty);
  // Fatal, because the city searches before and after the cut start from these entries.
  ASSERT_TRUE(cities.ok);
  EXPECT_TRUE(StartCitySearch(maps, bases, cities.entries, country.bigCounty + " COUNTY").ok);
  EXPECT_TRUE(LoadPostalCodes(maps, bases, country.code).ok);
  // One request covers all four readers above, since they share the same source.
  EXPECT_EQ(file.lengthAsks, 1);

  // The source still holds the old size, so the range checks go on passing, and only the short
  // reads can reveal the loss.
  std::filesystem::resize_file(paths[0], 0);
  const LoadReport shrunk = LoadCities(maps, bases, country.bigCounty);
  EXPECT_FALSE(shrunk.ok);
  EXPECT_EQ(shrunk.messages, std::vector<Damage>{Damage::NotifyMapTeam});
  // Uses the entries loaded before the cut, so the search gets as far as reading blocks that are
  // no longer there.
  const CitySearch search = StartCitySearch(maps, bases, cities.entries, country.bigCounty + " COUNTY");
  EXPECT_FALSE(search.ok);
  EXPECT_EQ(search.messages, std::vector<Damage>{Damage::NotifyMapTeam});
}

}  // namespace
