// The generated country of inx_fixtures.h. Only its own random numbers are
// used (never a library distribution), so every platform writes the same bytes.
#include <algorithm>
#include <map>
#include <set>

#include "inx_fixtures.h"

namespace inxfixtures {

namespace {

// A seeded sequence in which each draw depends on the seed and on the number of draws before it.
// Adding, dropping or moving a draw therefore changes everything generated afterwards.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {  // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; n must not be 0.
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }
  // The upper 53 bits fit a double exactly, and dividing them by 2^53 gives a fraction from 0 up
  // to but not including 1.
  double between(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(next() >> 11) / (1ull << 53); }

 private:
  uint64_t state_;
};

// Latin-1 syllables; the writer upper-cases them.
const char* const kSyllables[] = {"ka",
                                  "la",
                                  "m\xE4",
                                  "n\xF6",
                                  "ri",
                                  "s\xE9",
                                  "tu",
                                  "v\xE5",
                                  "be",
                                  "do",
                                  "f\xFC",
                                  "gra",
                                  "hel",
                                  "j\xE4r",
                                  "l\xF8",
                                  "mon",
                                  "na",
                                  "p\xE9",
                                  "ro",
                                  "san",
                                  "t\xE8",
                                  "vil",
                                  "\xF8s",
                                  "\xE5r",
                                  "co",
                                  "di",
                                  "el",
                                  "fa",
                                  "gu",
                                  "ho",
                                  "in",
                                  "jo",
                                  "ke",
                                  "lu",
                                  "mi",
                                  "ne",
                                  "o",
                                  "pa",
                                  "qui",
                                  "ra",
                                  "so",
                                  "ti",
                                  "u",
                                  "va",
                                  "\xE7"
                                  "a",
                                  "wen",
                                  "xa",
                                  "yo",
                                  "zu",
                                  "br\xFB",
                                  "cl\xE2",
                                  "dr\xEE",
                                  "\xF1o",
                                  "st\xF4"};
constexpr size_t kSyllableCount = std::size(kSyllables);
const char* const kStreetEndings[] = {" street",
                                      " road",
                                      " lane",
                                      " way",
                                      "gatan",
                                      "stra\xDF"
                                      "e",
                                      "v\xE4gen",
                                      " all\xE9"
                                      "e"};
constexpr size_t kStreetNames = 7919;  // a prime: any stride below it visits distinct names
constexpr int kCommonEvery = 20;       // one city in so many takes a name of cities in several counties
constexpr int kCommonUses = 15;        // cities that share such a name
constexpr int kCommonNamesAtMost = 100;
constexpr int kHamletEvery = 10;
constexpr double kWest = 5, kEast = 30, kSouth = 45, kNorth = 70;  // the country's box in degrees
constexpr double kCodeSpan = 0.05;
constexpr int kFirstCode = 10000, kCodeRange = 90000, kCodeStride = 7919;

std::string syllableName(Random& r, int syllables) {
  std::string name;
  for (int i = 0; i < syllables; ++i) name += kSyllables[r.below(kSyllableCount)];
  return name;
}

// A name not given before: two to four syllables, more once the short ones run out.
std::string freshName(Random& r, std::set<std::string>& used) {
  // Tries 0 to 7 use two or three syllables, tries 8 to 15 three or four, and so on, so the loop
  // finds a free name however many are taken. Counties, cities and hamlets share one set, so a
  // county never bears a city's name.
  for (int attempt = 0;; ++attempt) {
    std::string name = syllableName(r, 2 + static_cast<int>(r.below(2)) + attempt / 8);
    if (used.insert(name).second) return name;
  }
}

// The number counts from 1 over the whole country, not within a file; county is an index into the
// list of county names, where 0 is the big county.
struct City {
  int32_t number;
  std::string name;
  int county;
  std::vector<std::string> streets;
  std::vector<inxwrite::PostalCode> codes;
  std::string hamlet;  // empty: none
};

// Draws until there are kStreetNames different names. Repeats are dropped because cities() relies
// on different positions in the pool holding different names.
std::vector<std::string> streetPool(Random& r) {
  std::vector<std::string> pool;
  std::set<std::string> used;
  while (pool.size() < kStreetNames) {
    const std::string name =
        syllableName(r, 2 + static_cast<int>(r.below(2))) + kStreetEndings[r.below(std::size(kStreetEndings))];
    if (used.insert(name).second) pool.push_back(name);
  }
  return pool;
}

// Makes the cities in number order: the first bigCounty of them fill county 0 and the rest are
// dealt in turn to the others. No draw depends on the number of files, so plans that differ only
// there get the same names, streets and codes.
std::vector<City> cities(const CountryPlan& plan, Random& r, std::set<std::string>& used) {
  const std::vector<std::string> pool = streetPool(r);
  // With 30,000 cities and a big county of 200: 29,800 / 20 / 15 gives 99 shared names. Small
  // countries still get one.
  const int commonNames =
      std::clamp((plan.cities - plan.bigCounty) / kCommonEvery / kCommonUses, 1, kCommonNamesAtMost);
  std::vector<std::string> common;
  for (int i = 0; i < commonNames; ++i) common.push_back(freshName(r, used));
  // The remainder goes one street each to the first cities: 2,000,000 over 30,000 is 66 each, and
  // 67 for the first 20,000.
  const int64_t perCity = plan.streets / plan.cities, extra = plan.streets % plan.cities;
  const int codesExtra = std::max(0, plan.postalCodes - plan.cities);
  std::vector<City> out;
  int code = 0;
  for (int i = 0; i < plan.cities; ++i) {
    City c{i + 1, {}, 0, {}, {}, {}};
    const int rest = i - plan.bigCounty;
    // With 600 counties and a big county of 200, city index 200 goes to county 1, index 798 to
    // county 599 and index 799 to county 1 again.
    c.county = rest < 0 ? 0 : 1 + rest % std::max(1, plan.counties - 1);
    if (rest >= 0 && rest % kCommonEvery == 0) {
      // The n-th city of a shared name lies in file n mod files, so that the
      // names reach every file.
      const int shared = rest / kCommonEvery;
      // The shared names are taken in rotation, so shared / commonNames tells how often this one
      // was used before.
      c.name = common[static_cast<size_t>(shared % commonNames)];
      if (plan.counties > plan.files + 1) {
        // Moves the city to a county of the wanted file. With 99 names, 10 files and 600 counties,
        // rest 2000 gives shared 100, the second use of its name: county 204 lies in file 4 and
        // becomes 201, in file 1.
        c.county += (shared / commonNames) % plan.files - c.county % plan.files;
        // Steps of plan.files keep the file. Going up from 0 keeps the city out of the big county,
        // whose size is fixed; going down from the top still leaves at least 2, because there are
        // more than files + 1 counties.
        if (c.county < 1) c.county += plan.files;
        if (c.county >= plan.counties) c.county -= plan.files;
      }
    } else {
      c.name = freshName(r, used);
    }
    // Beyond the size of the pool the names would repeat within the city, so the count stops
    // there.
    const size_t count = static_cast<size_t>(std::min<int64_t>(perCity + (i < extra), kStreetNames));
    // The stride is 1 to 7918 and so shares no factor with the prime 7919; the walk meets no name
    // twice in up to 7919 steps.
    const size_t start = r.below(kStreetNames), stride = 1 + r.below(kStreetNames - 1);
    for (size_t k = 0; k < count; ++k) c.streets.push_back(pool[(start + k * stride) % kStreetNames]);
    const double lon = r.between(kWest, kEast), lat = r.between(kSouth, kNorth);
    // The extra codes spread evenly over the cities.
    const int64_t before = int64_t{i} * codesExtra / plan.cities, after = int64_t{i + 1} * codesExtra / plan.cities;
    const int codes = 1 + static_cast<int>(after - before);
    // The running count ends the codes at the plan's total; with fewer codes than cities, the
    // later cities get none.
    for (int k = 0; k < codes && code < plan.postalCodes; ++k, ++code) {
      // 7919 and 90,000 share no factor, so the first 90,000 codes differ, all with five digits:
      // 10000, 17919, 25838 and so on.
      const std::string text = std::to_string(kFirstCode + (code * kCodeStride) % kCodeRange);
      // The south-west corner lies up to 0.05 degrees before the city's point and the sides are at
      // most that long, so the box stays within 0.05 degrees of the point, though it need not
      // contain it.
      const double w = lon + r.between(-kCodeSpan, 0), s = lat + r.between(-kCodeSpan, 0);
      c.codes.push_back({text, w, s, w + r.between(0, kCodeSpan), s + r.between(0, kCodeSpan)});
    }
    if (i % kHamletEvery == kHamletEvery - 1) c.hamlet = freshName(r, used);
    out.push_back(std::move(c));
  }
  return out;
}

inxwrite::CityRecord record(const City& c) { return {c.number, c.name, c.streets}; }

// One file: a block for each city name (its cities, their hamlets, their
// counties with the block's cities) and one for each county (all of it).
inxwrite::Index file(const CountryPlan& plan, const std::vector<City>& all, const std::vector<std::string>& counties,
                     int which) {
  inxwrite::Index index;
  index.header.version = "100";
  index.header.areaName = plan.area;
  // Keyed by name, so cities of one name in this file share a block. Both maps are ordered, which
  // fixes the order of the entries in the file.
  std::map<std::string, inxwrite::CityEntry> entries;
  std::map<int, inxwrite::CityEntry> countyEntries;
  // Finds the county's record in the block or appends it. The reference holds only until the next
  // append, so it is used at once.
  auto countyOf = [](inxwrite::CityEntry& e, const std::string& name) -> inxwrite::CountyRecord& {
    for (inxwrite::CountyRecord& k : e.counties)
      if (k.name == name) return k;
    return e.counties.emplace_back(inxwrite::CountyRecord{name, {}});
  };
  for (const City& c : all) {
    // A county lies whole in one file, and its cities' codes go with it.
    if (c.county % plan.files != which) continue;
    const std::string& county = counties[static_cast<size_t>(c.county)];
    // try_emplace leaves an existing block as it is, so later cities add to it.
    inxwrite::CityEntry& e = entries.try_emplace(c.name, inxwrite::CityEntry{c.name, {}, {}, {}}).first->second;
    inxwrite::CityEntry& k = countyEntries.try_emplace(c.county, inxwrite::CityEntry{county, {}, {}, {}}).first->second;
    for (inxwrite::CityEntry* target : {&e, &k}) {
      target->cities.push_back(record(c));
      // Hamlets are numbered above all cities: the hamlet of city 10 among 30,000 is 30010.
      if (!c.hamlet.empty()) target->blanks.push_back({c.number + plan.cities, c.hamlet, {}});
      countyOf(*target, county).cities.push_back(c.number);
    }
    // Outside the loop over the two blocks, so each code enters the file once.
    index.codes.insert(index.codes.end(), c.codes.begin(), c.codes.end());
  }
  for (auto& [name, e] : entries) index.entries.push_back(std::move(e));
  for (auto& [number, e] : countyEntries) index.entries.push_back(std::move(e));
  return index;
}

}  // namespace

// Names the counties first, then makes all cities, and only then splits them into files, which
// draws no random numbers. The plan needs at least one city, one county and one file.
Country generateCountry(const CountryPlan& plan) {
  Random r(plan.seed);
  std::set<std::string> used;
  std::vector<std::string> counties;
  for (int i = 0; i < plan.counties; ++i) counties.push_back(freshName(r, used));
  const std::vector<City> all = cities(plan, r, used);
  Country country;
  for (int f = 0; f < plan.files; ++f) country.files.push_back(file(plan, all, counties, f));

  // For each city name, the files it occurs in and the number of cities bearing it.
  std::map<std::string, std::set<int>> filesOf;
  std::map<std::string, int> held;
  for (const City& c : all) filesOf[c.name].insert(c.county % plan.files), ++held[c.name];
  size_t widest = 0;
  // Names come in byte order: onceCity is the first one held once, and sharedCity the first among
  // those in the most files, as a tie does not replace it. Either stays empty if no name fits.
  for (const auto& [name, files] : filesOf) {
    if (held[name] == 1 && country.onceCity.empty()) country.onceCity = inxwrite::upperLatin1(name);
    if (held[name] > 1 && files.size() > widest)
      widest = files.size(), country.sharedCity = inxwrite::upperLatin1(name);
  }
  country.bigCounty = inxwrite::upperLatin1(counties[0]);
  country.code = all[0].codes.empty() ? std::string() : all[0].codes[0].code;
  return country;
}

}  // namespace inxfixtures
