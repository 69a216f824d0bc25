// The address index readers on generated countries of 1,000, 10,000 and 30,000 cities, each
// written as one index file and as ten files of one area: the country list, the city loader
// for a name held once, a name held in every file and a prefix no name equals, and the ZIP
// loader; the city search for a city held once, for a name of cities in several counties and
// for the county of 200 cities, each over the directory the city loader gives (loaded before
// the clock runs), with the first candidate taken in place of the pick list. The files are
// written once into a data root in the temporary directory, opened as the program opens
// them (`CFile`, kept open like the address lookup's files) and read through the program's
// own byte source (`CFileSource`), made afresh for each call as each load makes it. Each
// runs with a warm page cache and a cold one (the files' cached pages dropped before every
// call, `POSIX_FADV_DONTNEED`). Each benchmark reports, beside the time, the bytes read and
// the peak heap of one call.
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
#include "address/index_file.h"
#include "inx_fixtures.h"
#include "platform/device_paths.h"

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

// The program's byte source for one call, counting the bytes it hands out.
class CountingSource : public ByteSource {
 public:
  explicit CountingSource(CFile& file) : source_(file) {}
  std::uint64_t Size() const override { return source_.Size(); }
  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t count) override {
    const std::size_t got = source_.ReadAt(offset, out, count);
    bytesRead += got;
    return got;
  }
  std::size_t bytesRead = 0;

 private:
  CFileSource source_;
};

struct Country {
  std::vector<std::filesystem::path> paths;
  std::vector<std::unique_ptr<CFile>> files;
  std::vector<std::string> bases;
  std::string area, onceCity, sharedCity, noCity, bigCounty, code;
  // The city loader's entries for onceCity, sharedCity and bigCounty.
  std::vector<std::string> onceDirectory, sharedDirectory, countyDirectory;
};

// The sources of one call over the country's open files.
struct CallSources {
  std::vector<std::unique_ptr<CountingSource>> counting;
  std::vector<ByteSource*> pointers;
  explicit CallSources(Country& c) {
    for (auto& f : c.files) {
      counting.push_back(std::make_unique<CountingSource>(*f));
      pointers.push_back(counting.back().get());
    }
  }
  std::size_t BytesRead() const {
    std::size_t bytes = 0;
    for (const auto& s : counting) bytes += s->bytesRead;
    return bytes;
  }
};

// Drops the file's pages from the page cache (written back beforehand, so none is dirty).
void DropCachedPages(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

void SyncFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The data root of the written files; they go with the process.
struct Folder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kavio-inx-bench-" + std::to_string(::getpid()));
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
} gFolder;

// The device path of a file in the data root's top folder.
CString DevicePath(const std::filesystem::path& host) {
  const std::string name = host.filename().string();
  return CString(u"\\") + CString(std::u16string(name.begin(), name.end()).c_str());
}

LoadReport LoadCitiesOf(Country& c, std::string_view typed) {
  CallSources sources(c);
  return LoadCities(sources.pointers, c.bases, typed);
}

Country& CountryOf(int cities, int files) {
  static std::map<std::pair<int, int>, Country> made;
  const auto found = made.find({cities, files});
  if (found != made.end()) return found->second;
  // Set at the first use, not at static initialisation, where the layer's root may not exist yet.
  static const bool rooted = [] {
    std::filesystem::create_directories(gFolder.path);
    platform::SetDataRoot(gFolder.path);
    return true;
  }();
  benchmark::DoNotOptimize(rooted);
  const inxfixtures::Country generated = inxfixtures::generateCountry(inxfixtures::countryOfSize(cities, files));
  std::vector<std::filesystem::path> paths;
  std::string error;
  const std::string stem = "country" + std::to_string(cities) + "-" + std::to_string(files) + "-";
  if (!inxfixtures::writeIndexFiles(generated.files, gFolder.path, stem, &paths, &error))
    throw std::runtime_error(error);
  Country& c = made[{cities, files}];
  c.paths = paths;
  for (const std::filesystem::path& p : paths) {
    SyncFile(p);
    c.files.push_back(std::make_unique<CFile>());
    if (!c.files.back()->Open(DevicePath(p), CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
      throw std::runtime_error("cannot open " + p.string());
  }
  c.area = generated.files.at(0).header.areaName;
  c.bases.assign(c.files.size(), c.area + "!0");
  c.onceCity = generated.onceCity;
  c.sharedCity = generated.sharedCity;
  // The once-held name less its last letter: a prefix of names that, in these countries,
  // no name equals (the syllables are at least two letters).
  c.noCity = c.onceCity.substr(0, c.onceCity.size() - 1);
  c.code = generated.code;
  c.bigCounty = generated.bigCounty;
  c.onceDirectory = LoadCitiesOf(c, c.onceCity).entries;
  c.sharedDirectory = LoadCitiesOf(c, c.sharedCity).entries;
  c.countyDirectory = LoadCitiesOf(c, c.bigCounty).entries;
  return c;
}

// One call over sources made for it, as each load of the program makes them; with a cold
// page cache the files' pages are dropped before the clock runs.
template <class Call>
void Measure(benchmark::State& state, Call call) {
  Country& c = CountryOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const bool cold = state.range(2) != 0;
  std::size_t entries = 0, bytes = 0, peak = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      for (const std::filesystem::path& p : c.paths) DropCachedPages(p);
      state.ResumeTiming();
    }
    const std::size_t before = gHeapInUse;
    gHeapPeak = before;
    CallSources sources(c);
    const LoadReport report = call(c, sources.pointers);
    peak = gHeapPeak - before;
    benchmark::DoNotOptimize(report);
    if (!report.ok) state.SkipWithError("the load failed");
    entries = report.entries.size();
    bytes = sources.BytesRead();
  }
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["bytes_read"] = static_cast<double>(bytes);
  state.counters["peak_heap"] = static_cast<double>(peak);
}

using Maps = const std::vector<ByteSource*>&;

void BM_CountryList(benchmark::State& state) {
  Measure(state, [](Country& c, Maps maps) { return LoadCountryList(maps, c.area); });
}
void BM_CityHeldOnce(benchmark::State& state) {
  Measure(state, [](Country& c, Maps maps) { return LoadCities(maps, c.bases, c.onceCity); });
}
void BM_CityInEveryFile(benchmark::State& state) {
  Measure(state, [](Country& c, Maps maps) { return LoadCities(maps, c.bases, c.sharedCity); });
}
void BM_CityPrefixOfNone(benchmark::State& state) {
  Measure(state, [](Country& c, Maps maps) { return LoadCities(maps, c.bases, c.noCity); });
}
void BM_PostalCode(benchmark::State& state) {
  Measure(state, [](Country& c, Maps maps) { return LoadPostalCodes(maps, c.bases, c.code); });
}

// The search for `typed` over `directory`, the first candidate chosen; its records as entries.
LoadReport FindCity(Country& c, Maps maps, const std::vector<std::string>& directory, const std::string& typed) {
  const CitySearch search = StartCitySearch(maps, c.bases, directory, typed);
  LoadReport report;
  report.ok = search.ok && !search.candidates.empty();
  if (report.ok) report.entries = ChooseCity(search, search.candidates.front()).output;
  return report;
}

void BM_FindPlainCity(benchmark::State& state) {
  Measure(state, [](Country& c, Maps maps) { return FindCity(c, maps, c.onceDirectory, c.onceCity); });
}
void BM_FindSharedName(benchmark::State& state) {
  Measure(state, [](Country& c, Maps maps) { return FindCity(c, maps, c.sharedDirectory, c.sharedCity); });
}
void BM_FindCounty(benchmark::State& state) {
  Measure(state, [](Country& c, Maps maps) { return FindCity(c, maps, c.countyDirectory, c.bigCounty + " COUNTY"); });
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int cold : {0, 1})
    for (int cities : {1000, 10000, 30000})
      for (int files : {1, kParts}) b->Args({cities, files, cold});
  b->ArgNames({"cities", "files", "cold"})->Unit(benchmark::kMillisecond);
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
