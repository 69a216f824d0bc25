// The region search over a generated country's region files on disk, read as the program
// reads them, and a region's city names for the city keyboard.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "address/region_search.h"
#include "platform/device_paths.h"
#include "region_country.h"

namespace {

// Q never occurs in generated names: the first text is found only where the benchmark
// puts it (accented, in the last region file), the second nowhere.
constexpr char16_t kFoundLast[] = u"QOAIEQ";
constexpr char kFoundLastName[] = "Q\xD6\xC1\xCE\xC9Q";
constexpr char16_t kFoundNowhere[] = u"QUEIOQ";
constexpr int kRegionNames = 5000;

struct Country {
  Country() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kavio-region-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    platform::SetDataRoot(root);
    std::vector<regionwrite::RegionFile> files = regionwrite::generateCountry({});
    files.back().lines.back().names.push_back(kFoundLastName);
    // Five-digit codes: a Canadian code begins with a letter and would count as a city name.
    const regionwrite::CountryPlan region{
        .code = "DEU", .folder = "EUR", .regions = 1, .cityNames = kRegionNames, .postalCodes = kRegionNames};
    const std::vector<regionwrite::RegionFile> one = regionwrite::generateCountry(region);
    std::string error;
    if (!regionwrite::writeCountry(root.string(), files, &error) ||
        !regionwrite::writeCountry(root.string(), one, &error))
      std::abort();
    for (const auto& file : files) {
      paths.push_back(u"\\" + CString::FromUtf8(file.relativePath));
      for (const auto& line : file.lines) {
        const std::size_t bytes = regionwrite::regionFileBytes({line}).size();
        totalBytes += bytes;
        longestLine = std::max(longestLine, bytes);
      }
    }
    regionPath = u"\\" + CString::FromUtf8(one.front().relativePath);
  }
  ~Country() {
    platform::SetDataRoot({});
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root;
  std::vector<CString> paths;
  CString regionPath;
  std::size_t totalBytes = 0;
  std::size_t longestLine = 0;
};

Country& TheCountry() {
  static Country country;
  return country;
}

void BM_SearchCountry(benchmark::State& state, const char16_t* place, size_t expected) {
  const Country& country = TheCountry();
  for (auto _ : state) {
    const auto matches = kavio::SearchRegionFileList(country.paths, place);
    if (matches.size() != expected) state.SkipWithError("unexpected matches");
    benchmark::DoNotOptimize(matches);
  }
  state.counters["fileBytes"] = static_cast<double>(country.totalBytes);
  state.counters["longestLine"] = static_cast<double>(country.longestLine);
}
BENCHMARK_CAPTURE(BM_SearchCountry, FoundInLastFile, kFoundLast, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchCountry, FoundNowhere, kFoundNowhere, 0)->Unit(benchmark::kMillisecond);

void BM_RegionCityNames(benchmark::State& state) {
  const Country& country = TheCountry();
  for (auto _ : state) {
    std::vector<CString> names;
    kavio::ReadRegionCityNames(country.regionPath, names);
    if (names.size() != kRegionNames) state.SkipWithError("unexpected name count");
    benchmark::DoNotOptimize(names);
  }
}
BENCHMARK(BM_RegionCityNames)->Unit(benchmark::kMillisecond);

}  // namespace
