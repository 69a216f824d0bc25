// Searches for points of interest.
//
// Section 1, the local search: CPoiResults::SearchCategoryFile over a quick category file of
// 100,000 POIs spread over one degree of latitude and two of longitude at 61 degrees north, as
// the benchmark map's companions hold them, for a place in the middle and one at the northern
// edge (where the whole file is read), with no keyword and with a keyword; the file is read,
// the box cut, the keyword filtered, the nearest 30 ordered and the POI file written
// whole. Time is per search.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "places/poi_results.h"
#include "platform/device_paths.h"
#include "poi_writer.h"

namespace {

namespace fs = std::filesystem;

// --- Section 1: the local search in a quick category file ---

constexpr int kQuickPois = 100000;
constexpr double kSouth = 61.0, kWest = 23.0;
constexpr double kLatitudeSpan = 1.0, kLongitudeSpan = 2.0;
constexpr double kRadiusMiles = 12;
constexpr int kResultLimit = 30;

const char* const kSyllables[] = {"ka", "la", "mi", "nen", "ran", "to", "se", "vil", "kos", "ki",
                                  "vi", "ta", "he", "lin", "ko", "ber", "nie", "pu", "sa", "hvi"};
constexpr uint32_t kSyllableCount = sizeof kSyllables / sizeof kSyllables[0];

// A fixed generator, so that every run searches the same file.
struct Lcg {
  uint32_t state = 4040;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  double Unit() { return (Next() & 0xFFFFFF) / double(0x1000000); }
};

std::string Word(Lcg& random, int syllables) {
  std::string word;
  for (int i = 0; i < syllables; ++i) word += kSyllables[random.Next() % kSyllableCount];
  word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

std::vector<poiwrite::QuickRecord> QuickRecords() {
  Lcg random;
  std::vector<poiwrite::QuickRecord> records;
  records.reserve(kQuickPois);
  for (int i = 0; i < kQuickPois; ++i) {
    poiwrite::QuickRecord r;
    r.latitude = kSouth + kLatitudeSpan * random.Unit();
    r.longitude = kWest + kLongitudeSpan * random.Unit();
    r.dropped = std::to_string(i);
    r.name1 = Word(random, 2) + " " + Word(random, 3);
    r.name2 = Word(random, 2);
    r.address1 = Word(random, 3) + "katu " + std::to_string(i % 90 + 1);
    r.address3 = Word(random, 2);
    r.address4 = std::to_string(10000 + i % 90000);
    r.phone = "555-" + std::to_string(1000 + i % 9000);
    records.push_back(std::move(r));
  }
  return records;
}

// A data root with the quick file, made once for the whole run and removed at its end.
class BenchRoot {
 public:
  BenchRoot() : path_(fs::temp_directory_path() / ("kavio_poi_bench_" + std::to_string(getpid()))) {
    fs::create_directories(path_ / "My Documents");
    std::ofstream(path_ / "My Documents" / "bench.food", std::ios::binary)
        << poiwrite::QuickCategoryFile(QuickRecords());
    platform::SetDataRoot(path_);
  }
  ~BenchRoot() {
    platform::SetDataRoot({});
    fs::remove_all(path_);
  }

 private:
  fs::path path_;
};

void BM_SearchCategoryFile(benchmark::State& state) {
  static const BenchRoot root;
  const bool northEdge = state.range(0) == 1;
  const CString keyword(state.range(1) == 1 ? u"ka" : u"");
  const double latitude = northEdge ? kSouth + kLatitudeSpan : kSouth + kLatitudeSpan / 2;
  const double longitude = kWest + kLongitudeSpan / 2;
  CPoiResults results;
  for (auto _ : state) {
    if (results.SearchCategoryFile(CString(u"\\My Documents\\bench.food"), CString(u"\\My Documents\\581208.POI"),
                                   latitude, longitude, kRadiusMiles, kResultLimit, keyword, 1) != 1)
      state.SkipWithError("nothing written");
  }
  state.counters["found"] = static_cast<double>(results.Records().size());
}
BENCHMARK(BM_SearchCategoryFile)
    ->ArgNames({"north_edge", "keyword"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
