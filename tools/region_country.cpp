/*
 * Invents a country's region files from a seed and writes them to disk. generateCountry first lays
 * out every region with empty map lines, then draws each city name and postal code and has Place
 * append it to a line with room; writeCountry passes the finished lines to writeRegionFile. All
 * draws share one Random, so adding or removing a draw changes what is generated after it.
 */
#include "region_country.h"

#include <algorithm>
#include <random>

namespace regionwrite {

namespace {

// Upper-case Latin-1: plain vowels more often than accented ones. Q and Z occur in no name (X
// only in Canadian postal codes), so that a text holding them is found only where a caller
// puts it.
constexpr const char* kVowels[] = {"A",    "E",    "I",    "O",    "U",    "A",    "E",    "I",
                                   "O",    "\xC4", "\xC5", "\xC9", "\xC8", "\xD6", "\xD8", "\xDC",
                                   "\xC1", "\xCD", "\xD3", "\xDA", "\xC6", "Y"};
constexpr const char* kConsonants[] = {"B", "C", "D", "F", "G", "H", "J",    "K",    "L",  "M",  "N",
                                       "P", "R", "S", "T", "V", "W", "\xC7", "\xD1", "TT", "KK", "ST"};
constexpr const char kCanadianLetters[] = "ABCEGHJKLMNPRSTVXY";
constexpr int kMinSyllables = 2;
constexpr int kMaxSyllables = 5;
constexpr std::size_t kRegionCodeLength = 2;

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  // Below `n`, the same on every platform (unlike the standard distributions).
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }

 private:
  std::mt19937 engine_;
};

std::string CityName(Random& random) {
  std::string name;
  // 2 plus a draw of 0 to 3, so two to five syllables, each a consonant entry and a vowel entry.
  const std::size_t syllables = kMinSyllables + random.Below(kMaxSyllables - kMinSyllables + 1);
  for (std::size_t i = 0; i < syllables; ++i) name += std::string(random.Pick(kConsonants)) + random.Pick(kVowels);
  // One name in eight has two words.
  if (random.Below(8) == 0) name += "-" + std::string(random.Pick(kConsonants)) + random.Pick(kVowels) + "LA";
  return name;
}

char Digit(Random& random) { return static_cast<char>('0' + random.Below(10)); }

std::string PostalCode(Random& random, PostalForm form) {
  if (form == PostalForm::FiveDigits) {
    std::string code;
    for (int i = 0; i < 5; ++i) code += Digit(random);
    return code;
  }
  // The 1 taken from sizeof keeps the terminating NUL out of the draw, leaving 18 letters.
  const auto letter = [&] { return kCanadianLetters[random.Below(sizeof kCanadianLetters - 1)]; };
  // A braced list is evaluated left to right, so the seven characters are drawn in reading order.
  return {letter(), Digit(random), letter(), ' ', Digit(random), letter(), Digit(random)};
}

// "AA", "AB", ...: short codes that never collide.
std::string RegionCode(int index) {
  std::string code(kRegionCodeLength, 'A');
  // Fills from the last letter back: index 27 gives 'B' (27 % 26 = 1), then 27 / 26 = 1 gives 'B'
  // again, so "BB". Two letters cover the indexes 0 to 675.
  for (std::size_t i = kRegionCodeLength; i-- > 0; index /= 26) code[i] = static_cast<char>('A' + index % 26);
  return code;
}

// Must agree with what regionFileBytes writes for an undamaged line: "AA_0.tgx" with the one name
// "90731" counts 8 + 3 + 6 = 17 bytes.
std::size_t LineBytes(const RegionLine& line) {
  std::size_t bytes = line.mapReference.size() + 3;  // '|' and "\r\n"
  for (const std::string& name : line.names) bytes += name.size() + 1;
  return bytes;
}

// Item k of n by a share falling as 1/(k+1)^2: the first regions and maps are large.
std::size_t PickFalling(Random& random, std::size_t n) {
  // For three items the weights are 1, 0.25 and 0.11, so the first is picked about 73 times in
  // 100.
  const auto weight = [](std::size_t k) { return 1.0 / static_cast<double>((k + 1) * (k + 1)); };
  double total = 0;
  for (std::size_t k = 0; k < n; ++k) total += weight(k);
  constexpr std::size_t kSteps = std::size_t{1} << 20;
  double at = total * static_cast<double>(random.Below(kSteps)) / static_cast<double>(kSteps);
  for (std::size_t k = 0; k < n; ++k) {
    at -= weight(k);
    if (at < 0) return k;
  }
  // Reached when rounding leaves `at` at or above zero after the last weight. The result is an
  // index only if n is at least 1.
  return n - 1;
}

// Tries a drawn map and then each one after it, adding maps at the end until one has room. The
// loop ends only on a line that can take the name, so maxLineBytes must leave space for a map
// reference and one name.
void Place(std::vector<RegionFile>& files, Random& random, const std::string& name, std::size_t maxLineBytes) {
  RegionFile& file = files[PickFalling(random, files.size())];
  for (std::size_t m = PickFalling(random, file.lines.size());; ++m) {
    if (m == file.lines.size()) {
      const std::string reference = "MAPS\\" + file.regionCode + "_" + std::to_string(m) + ".tgx";
      file.lines.push_back({reference, {}});
    }
    // Taken after the push_back above, which may move the lines and leave an earlier reference
    // dangling.
    RegionLine& line = file.lines[m];
    // The 1 is the '!' that follows the name.
    if (LineBytes(line) + name.size() + 1 <= maxLineBytes) {
      line.names.push_back(name);
      return;
    }
  }
}

}  // namespace

std::vector<RegionFile> generateCountry(const CountryPlan& plan) {
  Random random(plan.seed);
  // At least one region, and below at least one map in each, because PickFalling needs something
  // to pick from.
  std::vector<RegionFile> files(static_cast<std::size_t>(std::max(plan.regions, 1)));
  for (std::size_t r = 0; r < files.size(); ++r) {
    RegionFile& file = files[r];
    file.regionCode = RegionCode(static_cast<int>(r));
    file.relativePath = plan.folder + "\\" + plan.code + "_" + file.regionCode + ".src";
    for (int m = 0; m < std::max(plan.mapsPerRegion, 1); ++m)
      file.lines.push_back({file.regionCode + "_" + std::to_string(m) + ".tgx", {}});
  }
  // City names go in before postal codes, so when lines fill up it is the later postal codes that
  // spill into added maps.
  for (int i = 0; i < plan.cityNames; ++i) Place(files, random, CityName(random), plan.maxLineBytes);
  for (int i = 0; i < plan.postalCodes; ++i)
    Place(files, random, PostalCode(random, plan.postalForm), plan.maxLineBytes);
  return files;
}

// Stops at the first file that fails; the files written before it stay on disk.
bool writeCountry(const std::string& root, const std::vector<RegionFile>& files, std::string* error) {
  for (const RegionFile& file : files) {
    std::string path = file.relativePath;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!writeRegionFile(root + "/" + path, file.lines, error)) return false;
  }
  return true;
}

}  // namespace regionwrite
