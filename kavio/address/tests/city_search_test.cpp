// The city and county search on bytes in memory: one city block's record runs and their kept
// forms, damaged blocks and directory entries, and cities of one name told apart by county.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "address/city_search.h"
#include "index_test_files.h"
#include "index_writer.h"

using namespace kavio::inx;
using namespace index_files;

namespace {

// Checks the city search on two levels. The CityBlock tests lay out a block and its three runs in
// an in-memory file, read it with ReadCityBlock, and compare the records kept and the damage told.
// The later tests let the index writer build whole maps, take their directory entries from
// LoadCities and hand these to StartCitySearch, then check the merged names, the candidates and
// the answer to spoiled entries.
constexpr long long kRunsAt = 100;

// Kept apart so that a case can damage one run and leave the other two sound.
struct Runs {
  std::string cities, blanks, counties;
};

// Offsets and lengths of the three runs, back to back from 100 on.
std::array<long long, 6> BackToBack(const Runs& r) {
  // With 40 bytes of cities and 30 of blanks the fields are 100, 40, 140, 30, 170 and the county
  // length.
  const long long c = static_cast<long long>(r.cities.size()), b = static_cast<long long>(r.blanks.size());
  return {kRunsAt, c, kRunsAt + c, b, kRunsAt + c + b, static_cast<long long>(r.counties.size())};
}

// A city block at offset 0 naming `fields`, its runs from 100 on; returns the file and sets
// `length` to the block's own length.
std::string BlockFile(const Runs& r, const std::array<long long, 6>& fields, long long& length) {
  // Each field has a '!' in front and one more closes the last. The length is taken after Block
  // has wrapped this text, since that is the length a directory must state.
  std::string body;
  for (long long f : fields) body += "!" + X(f);
  const std::string block = Block(body + "!");
  length = static_cast<long long>(block.size());
  // The block has to fit into these first 100 bytes, because the runs are put at a fixed place
  // behind it.
  Image image(static_cast<std::size_t>(kRunsAt));
  image.Put(0, block);
  // The runs are written the same way whatever `fields` says, so a case can state a wrong offset
  // or length over sound bytes.
  image.Put(static_cast<std::size_t>(kRunsAt), r.cities + r.blanks + r.counties);
  return image.Bytes();
}

// Only the last two numbers pass through X; the city number and name go in as given. CityRun("1",
// "RIVERSIDE", 500, 12) must come back as "1!RIVERSIDE!500!12", without the '#'.
std::string CityRun(std::string_view number, std::string_view name, long long list, long long listLength) {
  return std::string(number) + "!" + std::string(name) + "!" + X(list) + "!" + X(listLength) + "#";
}

// Counties refer to cities by number: LAKE holds city 2, ORANGE holds 1 and 2. The spaces before
// the last '#' must not reach the kept record.
const Runs kSound = {CityRun("1", "RIVERSIDE", 500, 12) + CityRun("2", "SPRINGFIELD", 512, 9),
                     CityRun("9", "ORANGE HILLS", 0, 0), "LAKE!2#ORANGE!1!2  #"};

// `damage` is the verdict on the whole block; `messages` lists damage to single runs, which does
// not stop the reading of the others.
struct BlockRead {
  Damage damage;
  std::vector<Damage> messages;
  CityRecords records;
};

// `lengthChange` misstates the block length as a faulty directory would, while the block itself
// stays as written.
BlockRead Read(const Runs& r, std::array<long long, 6> fields, long long lengthChange = 0) {
  long long length = 0;
  const std::string bytes = BlockFile(r, fields, length);
  CountingSource source(bytes);
  BlockRead read;
  read.damage = ReadCityBlock(source, 0, 0, length + lengthChange, read.records, read.messages);
  // Placed here so that each case read through this helper also proves that no byte past the end
  // of the file was asked for.
  EXPECT_LE(source.furthestEnd, bytes.size());
  return read;
}

// In the kept forms the numbers are plain decimals, and a county gets "CO!" in front and "
// (REGION)" behind its name.
TEST(CityBlock, RunsKeptWithTheirNumbersUnscrambled) {
  const BlockRead read = Read(kSound, BackToBack(kSound));
  EXPECT_EQ(read.damage, Damage::None);
  EXPECT_TRUE(read.messages.empty());
  EXPECT_EQ(read.records.cities, (std::vector<std::string>{"1!RIVERSIDE!500!12", "2!SPRINGFIELD!512!9"}));
  EXPECT_EQ(read.records.blanks, std::vector<std::string>{"9!ORANGE HILLS!0!0"});
  EXPECT_EQ(read.records.counties, (std::vector<std::string>{"CO!LAKE (REGION)!2", "CO!ORANGE (REGION)!1!2"}));
}

// Damage comes in two grades. A wrong block length, or a run that is misplaced or outside the
// file, gives a damage value with no messages. A bad record inside a run leaves the value at None
// and adds one message, and the other runs are still kept.
TEST(CityBlock, DamagedBlocksAndRuns) {
  const Runs noCountyEnd = {kSound.cities, kSound.blanks, "LAKE!2#ORANGE!1"};
  // The second city is sound, yet none is expected to be kept: the first bad record ends its run.
  const Runs shortCity = {"1!RIVERSIDE#" + CityRun("2", "SPRINGFIELD", 512, 9), kSound.blanks, kSound.counties};
  const Runs noCityEnd = {CityRun("1", "RIVERSIDE", 500, 12) + "2!SPRINGFIELD!" + X(5) + "!" + X(9), kSound.blanks,
                          kSound.counties};
  const Runs noBlankEnd = {kSound.cities, "9!ORANGE HILLS!" + X(0) + "!" + X(0), kSound.counties};
  const Runs countyWithoutNumbers = {kSound.cities, kSound.blanks, "ORANGE#"};
  // The text byte 0x80 is stored as 0, where the byte transform stops.
  const std::string zero = "\x80";
  const Runs zeroInCity = {
      CityRun("1", "RIVERSIDE", 500, 12) + "2!SPRING" + zero + "FIELD!" + X(512) + "!" + X(9) + "#", kSound.blanks,
      kSound.counties};
  // The 0 stands between two complete records, so the first city stays, but the run is still told
  // as damaged because the second is lost.
  const Runs zeroAfterCity = {CityRun("1", "RIVERSIDE", 500, 12) + zero + CityRun("2", "SPRINGFIELD", 512, 9),
                              kSound.blanks, kSound.counties};
  const Runs zeroFirst = {zero + kSound.cities, kSound.blanks, kSound.counties};
  const Runs zeroInBlank = {kSound.cities, "9!ORANGE" + zero + " HILLS!" + X(0) + "!" + X(0) + "#", kSound.counties};
  const Runs zeroInCounty = {kSound.cities, kSound.blanks, "LAKE!2#ORA" + zero + "NGE!1!2  #"};
  // Moves one of the six fields and leaves the rest: even indexes are offsets, odd ones lengths.
  // Adding 1 to field 2, for example, puts the blank run one byte behind the end of the cities, a
  // gap that must be refused.
  auto fields = [](const Runs& r, std::size_t i, long long change) {
    std::array<long long, 6> f = BackToBack(r);
    f[i] += change;
    return f;
  };
  const struct Case {
    const char* what;
    Runs runs;
    std::array<long long, 6> fields;
    long long lengthChange;
    Damage damage;
    std::vector<Damage> messages;
    std::size_t cities, blanks, counties;
  } cases[] = {
      {"length one more than the block", kSound, BackToBack(kSound), 1, Damage::NotifyMapTeam, {}, 0, 0, 0},
      {"length one less than the block", kSound, BackToBack(kSound), -1, Damage::NotifyMapTeam, {}, 0, 0, 0},
      {"blank run not behind the cities", kSound, fields(kSound, 2, 1), 0, Damage::BlankBlock, {}, 0, 0, 0},
      {"county run not behind the blanks", kSound, fields(kSound, 4, -1), 0, Damage::CountyBlock, {}, 0, 0, 0},
      {"county run of length 0",
       kSound,
       fields(kSound, 5, -static_cast<long long>(kSound.counties.size())),
       0,
       Damage::None,
       {},
       2,
       1,
       0},
      {"county run past the file", kSound, fields(kSound, 5, 1), 0, Damage::NotifyMapTeam, {}, 2, 1, 0},
      {"city run of negative length",
       kSound,
       {kRunsAt, -1, kRunsAt - 1, 0, kRunsAt - 1, 0},
       0,
       Damage::NotifyMapTeam,
       {},
       0,
       0,
       0},
      {"last county without its '#'",
       noCountyEnd,
       BackToBack(noCountyEnd),
       0,
       Damage::None,
       {Damage::CountyRecord},
       2,
       1,
       1},
      {"city record short of fields", shortCity, BackToBack(shortCity), 0, Damage::None, {Damage::CityRecord}, 0, 1, 2},
      {"last city without its '#'", noCityEnd, BackToBack(noCityEnd), 0, Damage::None, {Damage::CityRecord}, 1, 1, 2},
      {"last blank without its '#'",
       noBlankEnd,
       BackToBack(noBlankEnd),
       0,
       Damage::None,
       {Damage::BlankCityRecord},
       2,
       0,
       2},
      // A stored 0 cuts the run there: the records before it stay, the run is told as
      // damaged and the search goes on with the other runs.
      {"a 0 inside a city record", zeroInCity, BackToBack(zeroInCity), 0, Damage::None, {Damage::CityRecord}, 1, 1, 2},
      {"a 0 behind a city's '#'",
       zeroAfterCity,
       BackToBack(zeroAfterCity),
       0,
       Damage::None,
       {Damage::CityRecord},
       1,
       1,
       2},
      {"a 0 first in the city run", zeroFirst, BackToBack(zeroFirst), 0, Damage::None, {Damage::CityRecord}, 0, 1, 2},
      {"a 0 in a blank city record",
       zeroInBlank,
       BackToBack(zeroInBlank),
       0,
       Damage::None,
       {Damage::BlankCityRecord},
       2,
       0,
       2},
      {"a 0 in a county record",
       zeroInCounty,
       BackToBack(zeroInCounty),
       0,
       Damage::None,
       {Damage::CountyRecord},
       2,
       1,
       1},
      {"county without city numbers",
       countyWithoutNumbers,
       BackToBack(countyWithoutNumbers),
       0,
       Damage::None,
       {},
       2,
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BlockRead read = Read(c.runs, c.fields, c.lengthChange);
    EXPECT_EQ(read.damage, c.damage);
    EXPECT_EQ(read.messages, c.messages);
    // For a refused block the test says nothing about records gathered before the refusal, so the
    // counts in those rows are not compared.
    if (c.damage != Damage::None) continue;
    EXPECT_EQ(read.records.cities.size(), c.cities);
    EXPECT_EQ(read.records.blanks.size(), c.blanks);
    EXPECT_EQ(read.records.counties.size(), c.counties);
  }
  // A county without numbers is still a record; it ends at its name, with no '!' behind.
  EXPECT_EQ(Read(countyWithoutNumbers, BackToBack(countyWithoutNumbers)).records.counties,
            std::vector<std::string>{"CO!ORANGE (REGION)"});
  // The cut record is dropped whole: no city named "SPRING" may appear.
  EXPECT_EQ(Read(zeroInCity, BackToBack(zeroInCity)).records.cities, std::vector<std::string>{"1!RIVERSIDE!500!12"});
}

// Directory lengths from the file are hostile: none reads outside the file.
TEST(CityBlock, DirectoryLengthsOutsideTheFile) {
  long long length = 0;
  const std::string bytes = BlockFile(kSound, BackToBack(kSound), length);
  const long long size = static_cast<long long>(bytes.size());
  // The block itself is sound and only the stated length is wrong. `size` is wrong too, as it
  // takes in the runs behind the block, and 1LL << 31 is 2147483648, one more than a signed 32-bit
  // number holds.
  for (long long stated : {-1LL, 0LL, 19LL, size, size + 1, 1LL << 31}) {
    CountingSource source(bytes);
    CityRecords records;
    std::vector<Damage> messages;
    EXPECT_EQ(ReadCityBlock(source, 0, 0, stated, records, messages), Damage::NotifyMapTeam) << stated;
    EXPECT_LE(source.furthestEnd, bytes.size());
  }
}

// The rewritten ending is the one county records are kept with, so "ORANGE COUNTY" typed by the
// user reads like the record's "ORANGE (REGION)". COUNTY in the middle of a name, or with no name
// before it, stays as it is.
TEST(CityBlock, TypedCountyRewrittenOnlyAtTheEnd) {
  EXPECT_EQ(RewriteCounty("ORANGE COUNTY"), "ORANGE (REGION)");
  EXPECT_EQ(RewriteCounty("JOHNSON COUNTY AIRPORT"), "JOHNSON COUNTY AIRPORT");
  EXPECT_EQ(RewriteCounty("COUNTY"), "COUNTY");
}

// --- Whole searches over maps from the writer.

// Maps held in memory for as long as the search runs.
struct Maps {
  // A map's position is the same in all three vectors, and it is the number that starts each
  // directory and result entry, such as "   1!" for the second map.
  std::vector<std::string> files;
  std::vector<std::unique_ptr<MemorySource>> sources;
  std::vector<ByteSource*> pointers;
  explicit Maps(const std::vector<inxwrite::Index>& indexes) {
    for (const inxwrite::Index& index : indexes) {
      std::vector<std::uint8_t> bytes;
      std::string error;
      // EXPECT, because a constructor cannot use ASSERT, which returns from the function.
      EXPECT_TRUE(inxwrite::buildIndexFile(index, &bytes, &error)) << error;
      files.emplace_back(bytes.begin(), bytes.end());
    }
    // A second loop, so that `files` has stopped growing and no string moves after a source was
    // made from it. The raw pointers stay valid because each source has its own allocation.
    for (const std::string& f : files) {
      sources.push_back(std::make_unique<MemorySource>(f));
      pointers.push_back(sources.back().get());
    }
  }
  // The two steps belong together: the directory entries found for the city tell the search which
  // block of which map to read. Both need one base string for each map.
  CitySearch Search(std::string_view city) {
    const std::vector<std::string> bases(files.size(), "CA!0");
    const LoadReport directory = LoadCities(pointers, bases, city);
    return StartCitySearch(pointers, bases, directory.entries, city);
  }
};

// One city in one county, joined by `number`. Tests vary the number and the county to get maps
// that share the city name but differ in where it lies.
inxwrite::Index Riverside(int number, const std::string& county) {
  inxwrite::Index index;
  index.header.areaName = "CA";
  index.entries = {{"RIVERSIDE", {{number, "RIVERSIDE", {"MAIN ST"}}}, {}, {{county, {number}}}}};
  return index;
}

// Skips the counties and reduces each city to its map and name. Fields count from 0 with the map
// first, so an entry beginning "   0!5!ORANGE" gives "   0!ORANGE".
std::vector<std::string> CityNames(const CitySearch& search) {
  std::vector<std::string> names;
  for (const std::string& e : search.combined)
    if (e.find(kRegionMark) == std::string::npos)
      names.push_back(std::string(KeyOf(e)) + "!" + std::string(*Field(e, 2)));
  return names;
}

// The county is added only when the same name comes from several maps and the counties differ. The
// order is then by qualified name, so ORANGE from map 1 precedes SAN BERNARDINO from map 0; equal
// names go by map number.
TEST(CitySearchMerge, SameNamedCitiesToldApartByCountyInNameOrder) {
  const struct Case {
    const char* what;
    std::vector<inxwrite::Index> maps;
    std::vector<std::string> names;
  } cases[] = {
      {"one map: never qualified",
       {[] {
         // Puts a second RIVERSIDE in another county of the same map, to show that differing
         // counties alone do not qualify a name.
         inxwrite::Index one = Riverside(1, "ORANGE");
         one.entries[0].cities.push_back({2, "RIVERSIDE", {"ELM ST"}});
         one.entries[0].counties.push_back({"LAKE", {2}});
         return one;
       }()},
       {"   0!RIVERSIDE", "   0!RIVERSIDE"}},
      {"two maps, two counties, ordered by county",
       {Riverside(1, "SAN BERNARDINO"), Riverside(4, "ORANGE")},
       {"   1!RIVERSIDE, ORANGE", "   0!RIVERSIDE, SAN BERNARDINO"}},
      {"three maps, a county twice: lower map first",
       {Riverside(1, "SAN BERNARDINO"), Riverside(4, "ORANGE"), Riverside(7, "SAN BERNARDINO")},
       {"   1!RIVERSIDE, ORANGE", "   0!RIVERSIDE, SAN BERNARDINO", "   2!RIVERSIDE, SAN BERNARDINO"}},
      {"two maps, one county: names stay",
       {Riverside(1, "ORANGE"), Riverside(4, "ORANGE")},
       {"   0!RIVERSIDE", "   1!RIVERSIDE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Maps maps(c.maps);
    const CitySearch search = maps.Search("RIVERSIDE");
    ASSERT_TRUE(search.ok);
    EXPECT_EQ(CityNames(search), c.names);
    // The first name stays as the directory has it, whether or not the cities were qualified by
    // county.
    EXPECT_EQ(search.firstName, "RIVERSIDE, CA");
  }
  // The same qualified name in two maps is one candidate.
  Maps three({Riverside(1, "SAN BERNARDINO"), Riverside(4, "ORANGE"), Riverside(7, "SAN BERNARDINO")});
  EXPECT_EQ(three.Search("RIVERSIDE").candidates,
            (std::vector<std::string>{"RIVERSIDE, ORANGE", "RIVERSIDE, SAN BERNARDINO"}));
}

TEST(CitySearchMerge, CitiesBeforeCountiesOfTheSameName) {
  inxwrite::Index index;
  index.header.areaName = "CA";
  index.entries = {{"ORANGE", {{5, "ORANGE", {}}}, {}, {{"ORANGE", {5}}}}};
  Maps maps({index});
  const CitySearch search = maps.Search("ORANGE");
  ASSERT_EQ(search.combined.size(), 2u);
  // Only the 13 characters up to the end of the name are compared; the fields behind it depend on
  // where the writer placed the street list.
  EXPECT_EQ(search.combined[0].substr(0, 13), "   0!5!ORANGE");
  EXPECT_EQ(search.combined[1], "   0!CO!ORANGE (REGION)!5");
  EXPECT_EQ(search.candidates, (std::vector<std::string>{"ORANGE", "ORANGE (REGION)"}));
  // The rows offered for picking leave out the county, although it remains among the candidates.
  EXPECT_EQ(PickRows(search.candidates), std::vector<std::string>{"ORANGE"});
}

TEST(CitySearchDirectory, EntriesNamingNoOpenMapAreDamage) {
  Maps maps({Riverside(1, "ORANGE")});
  const std::vector<std::string> bases = {"CA!0"};
  // A real entry supplies the block and length, so that each case below is wrong in one respect
  // only.
  const std::string entry = LoadCities(maps.pointers, bases, "RIVERSIDE").entries.at(0);
  const std::string block(*Field(entry, 2));
  const std::string length(*Field(entry, 3));
  // Only map 0 is open, so 1 and -1 name no map, and 99999999999 does not even fit 32 bits. Next
  // come a missing length and one that is off by one. The last two rows keep the entry sound and
  // spoil the bases instead: none at all, then an empty one.
  const struct {
    std::vector<std::string> bases;
    std::string entry;
  } cases[] = {
      {bases, "   1!RIVERSIDE, CA!" + block + "!" + length},
      {bases, "  -1!RIVERSIDE, CA!" + block + "!" + length},
      {bases, "99999999999!RIVERSIDE, CA!" + block + "!" + length},
      {bases, "   0!RIVERSIDE, CA!" + block},
      {bases, "   0!RIVERSIDE, CA!" + block + "!" + std::to_string(std::stoll(length) + 1)},
      {{}, "   0!RIVERSIDE, CA!" + block + "!" + length},
      {{""}, "   0!RIVERSIDE, CA!" + block + "!" + length},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> directory = {c.entry};
    const CitySearch search = StartCitySearch(maps.pointers, c.bases, directory, "RIVERSIDE");
    EXPECT_FALSE(search.ok) << c.entry;
    EXPECT_EQ(search.messages, std::vector<Damage>{Damage::NotifyMapTeam}) << c.entry;
  }
  // The counterpart: the same hand-written entry, unspoiled, is accepted, so the refusals above
  // come from the changed part and not from the way the entries are put together.
  const std::vector<std::string> sound = {"   0!RIVERSIDE, CA!" + block + "!" + length};
  EXPECT_TRUE(StartCitySearch(maps.pointers, bases, sound, "RIVERSIDE").ok);
}

}  // namespace
