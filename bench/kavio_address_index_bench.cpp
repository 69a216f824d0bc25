// The address index readers on generated countries of 1,000, 10,000 and 30,000 cities, each
// written as one index file and as ten files of one area: the country list, the city loader
// for a name held once, a name held in every file and a prefix no name equals, and the ZIP
// loader; the city search for a city held once, for a name of cities in several counties and
// for the county of 200 cities, each over the directory the city loader gives (loaded before
// the clock runs), with the first candidate taken in place of the pick list. The files are written once into a folder
// of the temporary directory and read from disk (warm page cache) at the offsets the readers ask for. Each benchmark
// reports, beside the time, the bytes read and the peak heap of one call.
//
//   kavio_address_index_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "address/city_search.h"
#include "address/index_core.h"
#include "inx_fixtures.h"

namespace {

// --- Heap in use, counted through the global allocation functions.
std::atomic<std::size_t> gHeapInUse{0}, gHeapPeak{0};

void CountAllocation(void* p) {
  if (!p) return;
  const std::size_t now = gHeapInUse += malloc_usable_size(p);
  for (std::size_t peak = gHeapPeak; now > peak && !gHeapPeak.compare_exchange_weak(peak, now);) {
  }
}

}  // namespace

// The replaced allocation functions below pair malloc with free themselves; the compiler,
// seeing both inlined, takes the pair for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  CountAllocation(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (p) gHeapInUse -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace kavio::inx;

constexpr int kParts = 10;

// An index file read with pread, counting the bytes it hands out.
class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDONLY)), size_(std::filesystem::file_size(path)) {}
  ~FileSource() override { ::close(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t count) override {
    const ssize_t got = ::pread(fd_, out, count, static_cast<off_t>(offset));
    if (got <= 0) return 0;
    bytesRead += static_cast<std::size_t>(got);
    return static_cast<std::size_t>(got);
  }
  std::size_t bytesRead = 0;

 private:
  int fd_;
  std::uint64_t size_;
};

struct Country {
  std::vector<std::unique_ptr<FileSource>> files;
  std::vector<ByteSource*> sources;
  std::vector<std::string> bases;
  std::string area, onceCity, sharedCity, noCity, bigCounty, code;
  // The city loader's entries for onceCity, sharedCity and bigCounty.
  std::vector<std::string> onceDirectory, sharedDirectory, countyDirectory;
};

// The written files go with the process.
struct Folder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kavio-inx-bench-" + std::to_string(::getpid()));
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
} gFolder;

Country& CountryOf(int cities, int files) {
  static std::map<std::pair<int, int>, Country> made;
  const auto found = made.find({cities, files});
  if (found != made.end()) return found->second;
  const inxfixtures::Country generated = inxfixtures::generateCountry(inxfixtures::countryOfSize(cities, files));
  std::filesystem::create_directories(gFolder.path);
  std::vector<std::filesystem::path> paths;
  std::string error;
  const std::string stem = "country" + std::to_string(cities) + "-" + std::to_string(files) + "-";
  if (!inxfixtures::writeIndexFiles(generated.files, gFolder.path, stem, &paths, &error))
    throw std::runtime_error(error);
  Country& c = made[{cities, files}];
  for (const std::filesystem::path& p : paths) {
    c.files.push_back(std::make_unique<FileSource>(p));
    c.sources.push_back(c.files.back().get());
  }
  c.area = generated.files.at(0).header.areaName;
  c.bases.assign(c.sources.size(), c.area + "!0");
  c.onceCity = generated.onceCity;
  c.sharedCity = generated.sharedCity;
  // The once-held name less its last letter: a prefix of names that, in these countries,
  // no name equals (the syllables are at least two letters).
  c.noCity = c.onceCity.substr(0, c.onceCity.size() - 1);
  c.code = generated.code;
  c.bigCounty = generated.bigCounty;
  c.onceDirectory = LoadCities(c.sources, c.bases, c.onceCity).entries;
  c.sharedDirectory = LoadCities(c.sources, c.bases, c.sharedCity).entries;
  c.countyDirectory = LoadCities(c.sources, c.bases, c.bigCounty).entries;
  return c;
}

template <class Call>
void Measure(benchmark::State& state, Call call) {
  Country& c = CountryOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::size_t entries = 0, bytes = 0, peak = 0;
  for (auto _ : state) {
    for (auto& f : c.files) f->bytesRead = 0;
    const std::size_t before = gHeapInUse;
    gHeapPeak = before;
    const LoadReport report = call(c);
    peak = gHeapPeak - before;
    benchmark::DoNotOptimize(report);
    if (!report.ok) state.SkipWithError("the load failed");
    entries = report.entries.size();
    bytes = 0;
    for (auto& f : c.files) bytes += f->bytesRead;
  }
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["bytes_read"] = static_cast<double>(bytes);
  state.counters["peak_heap"] = static_cast<double>(peak);
}

void BM_CountryList(benchmark::State& state) {
  Measure(state, [](Country& c) { return LoadCountryList(c.sources, c.area); });
}
void BM_CityHeldOnce(benchmark::State& state) {
  Measure(state, [](Country& c) { return LoadCities(c.sources, c.bases, c.onceCity); });
}
void BM_CityInEveryFile(benchmark::State& state) {
  Measure(state, [](Country& c) { return LoadCities(c.sources, c.bases, c.sharedCity); });
}
void BM_CityPrefixOfNone(benchmark::State& state) {
  Measure(state, [](Country& c) { return LoadCities(c.sources, c.bases, c.noCity); });
}
void BM_PostalCode(benchmark::State& state) {
  Measure(state, [](Country& c) { return LoadPostalCodes(c.sources, c.bases, c.code); });
}

// The search for `typed` over `directory`, the first candidate chosen; its records as entries.
LoadReport FindCity(Country& c, const std::vector<std::string>& directory, const std::string& typed) {
  const CitySearch search = StartCitySearch(c.sources, c.bases, directory, typed);
  LoadReport report;
  report.ok = search.ok && !search.candidates.empty();
  if (report.ok) report.entries = ChooseCity(search, search.candidates.front()).output;
  return report;
}

void BM_FindPlainCity(benchmark::State& state) {
  Measure(state, [](Country& c) { return FindCity(c, c.onceDirectory, c.onceCity); });
}
void BM_FindSharedName(benchmark::State& state) {
  Measure(state, [](Country& c) { return FindCity(c, c.sharedDirectory, c.sharedCity); });
}
void BM_FindCounty(benchmark::State& state) {
  Measure(state, [](Country& c) { return FindCity(c, c.countyDirectory, c.bigCounty + " COUNTY"); });
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int cities : {1000, 10000, 30000})
    for (int files : {1, kParts}) b->Args({cities, files});
  b->ArgNames({"cities", "files"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CountryList)->Apply(Sizes);
BENCHMARK(BM_CityHeldOnce)->Apply(Sizes);
BENCHMARK(BM_CityInEveryFile)->Apply(Sizes);
BENCHMARK(BM_CityPrefixOfNone)->Apply(Sizes);
BENCHMARK(BM_PostalCode)->Apply(Sizes);
BENCHMARK(BM_FindPlainCity)->Apply(Sizes);
BENCHMARK(BM_FindSharedName)->Apply(Sizes);
BENCHMARK(BM_FindCounty)->Apply(Sizes);

}  // namespace
