// The street search on the benchmark map and its index (bench.tgx, bench.inx, written by the
// build): the street picker's first screen and one keystroke, the city/ZIP entries of the
// map's longest street, the house locator on that street, and the nearest-street search from
// a point far from any road. Each runs the plain functions the dialogs are made of, on a
// reader of its own, so the toolkit stays out; the index is read with pread at the offsets the
// readers ask for (warm page cache), as the program's files are.
//
//   kavio_street_search_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <geodex.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "address/city_zip_dlg.h"
#include "address/house_locator.h"
#include "address/letter_candidates.h"
#include "address/name_candidates.h"
#include "address/search_rings.h"
#include "address/street_index.h"
#include "address/street_picker_base.h"
#include "frame/utility.h"
#include "town_layout.h"

namespace {

using namespace kavio::inx;

constexpr int32_t kArenaBytes = 8 << 20;
constexpr int kMapNumber = 1;  // the reader's numbering of its first map
constexpr std::int64_t kMapBase = 0;
constexpr int kMaxCandidates = 96;
constexpr int kNearestCapacity = 25;
constexpr uint32_t kRoadFilter = 'R';
constexpr const char* kStreetDigit = "7";
constexpr std::string_view kKeyAlphabet = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// East of the map's edge by more than the widest ring: every try comes back empty.
constexpr int32_t kBeyondLastRing = 2 * kavio::kLastRadius;
// The lake of the south-west cell, from the cell's corner where its edge roads meet: the
// nearest roads lie about a kilometre off, in the third ring.
constexpr double kLakeEast = 1100, kLakeNorth = 1200;

class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDONLY)), size_(std::filesystem::file_size(path)) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + path.string());
  }
  ~FileSource() override { ::close(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t count) override {
    const ssize_t got = ::pread(fd_, out, count, static_cast<off_t>(offset));
    return got <= 0 ? 0 : static_cast<std::size_t>(got);
  }

 private:
  int fd_;
  std::uint64_t size_;
};

struct BenchMap {
  FileSource index{std::filesystem::path(KAVIO_DATA_DIR) / "bench.inx"};
  Geodexer* reader = GeodexerCreate(nullptr, nullptr);
  StreetDirectory directory;
  std::string oneLetter, twoLetters;  // the busiest key, and the busiest key after it
  DecodedStreet longest;              // the street of the most features
  std::vector<RouteRecord> roads;     // its features, imported
  int32_t lastNumber = 0;             // the highest house number on it
  BinPoint farPoint{}, lakePoint{};
  BenchMap();
};

std::vector<NamedRecord> AllNames(BenchMap& m) {
  std::vector<NamedRecord> names;
  for (const DirectoryEntry& e : m.directory.entries)
    if (e.present && ReadBlockNames(m.index, kMapBase, e, std::nullopt, SIZE_MAX, names) != Damage::None)
      throw std::runtime_error("damaged street block");
  return names;
}

// The most frequent character at `at` among the names that begin with `prefix`.
std::string BusiestNext(const std::vector<NamedRecord>& names, const std::string& prefix) {
  std::map<char, int> counts;
  for (const NamedRecord& n : names)
    if (n.name.size() > prefix.size() && n.name.starts_with(prefix)) ++counts[n.name[prefix.size()]];
  const auto best =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return prefix + best->first;
}

BenchMap::BenchMap() {
  const std::string map = (std::filesystem::path(KAVIO_DATA_DIR) / "bench.tgx").string();
  if (!reader || GeodexerOpen(reader, map.c_str(), kArenaBytes) < 1) throw std::runtime_error("cannot open " + map);
  directory = ReadStreetDirectory(index, kMapBase);
  if (directory.damage != Damage::None || !directory.hasTable) throw std::runtime_error("no street table");
  const std::vector<NamedRecord> names = AllNames(*this);
  oneLetter = BusiestNext(names, "");
  twoLetters = BusiestNext(names, oneLetter);
  for (const NamedRecord& n : names) {
    const FoundStreet found = FindStreet(index, kMapBase, directory, n.name);
    if (found.found && found.street.pairs.size() > longest.pairs.size()) longest = found.street;
  }
  for (const StreetPair& p : longest.pairs) {
    RouteRecord road{};
    if (TgxFeatureIDImport(reader, kMapNumber, p.key, p.Part(), static_cast<uint16_t>(p.Feature()), &road) == 1)
      roads.push_back(road);
  }
  HouseAttrBuffers buffers;
  buffers.Allocate();
  for (const RouteRecord& road : roads) {
    std::vector<kavio::SegmentHouseRange> ranges;
    const std::vector<RouteRecord> segments = ReadFeatureSegments(reader, road);
    for (std::size_t s = 0; s < segments.size(); ++s)
      ReadSegmentHouseRanges(reader, segments[s], static_cast<int32_t>(s), buffers, ranges);
    for (const kavio::SegmentHouseRange& r : ranges)
      lastNumber = std::max({lastNumber, r.range.from1, r.range.to1, r.range.from2, r.range.to2});
  }
  BinPoint low{}, high{};
  TgxBinReaderRect(reader, &low, &high);
  farPoint = BinPoint{high.x + kBeyondLastRing, (low.y + high.y) / 2};
  const BinPoint origin = townmap::at(0, 0), lake = townmap::at(kLakeEast, kLakeNorth);
  lakePoint = BinPoint{low.x + lake.x - origin.x, low.y + lake.y - origin.y};
}

BenchMap& Map() {
  static BenchMap map;
  return map;
}

// The picker's names for the typed text: every block from the first for an empty text (as many
// as the list holds), else the sub-blocks of the typed characters in the blocks they fold from.
std::vector<NamedRecord> ReadPickerNames(BenchMap& m, const std::string& typed) {
  std::vector<NamedRecord> names;
  const auto& entries = m.directory.entries;
  if (typed.empty()) {
    for (char c : kKeyAlphabet) {
      if (names.size() >= kMaxCandidates) break;
      ReadBlockNames(m.index, kMapBase, entries[static_cast<unsigned char>(c)], std::nullopt, kMaxCandidates, names);
    }
    return names;
  }
  const std::vector<int> buckets = kavio::BucketsFor(typed);
  for (unsigned char first : kavio::FirstBytesFor(typed[0])) {
    if (buckets.empty()) ReadBlockNames(m.index, kMapBase, entries[first], std::nullopt, SIZE_MAX, names);
    for (int bucket : buckets) ReadBlockNames(m.index, kMapBase, entries[first], bucket, SIZE_MAX, names);
  }
  return names;
}

// One screen of the picker: the candidates for the typed text and the letters that continue them.
void PickerScreen(benchmark::State& state, const std::string& typed) {
  BenchMap& m = Map();
  const std::u16string typedWide(typed.begin(), typed.end());
  std::size_t shown = 0;
  for (auto _ : state) {
    std::vector<NamedRecord> read = ReadPickerNames(m, typed);
    std::vector<std::string> streets;
    for (NamedRecord& r : read)
      if (kavio::StreetBeginsWith(r.name, typed)) streets.push_back(std::move(r.name));
    std::sort(streets.begin(), streets.end());
    streets.erase(std::unique(streets.begin(), streets.end()), streets.end());
    if (streets.size() > kMaxCandidates) streets.resize(kMaxCandidates);
    std::vector<CString> candidates(streets.size());
    for (std::size_t i = 0; i < streets.size(); ++i)
      NarrowToCString(kavio::MapCandidate(0, streets[i]).c_str(), candidates[i]);
    benchmark::DoNotOptimize(kavio::LettersContinuing(typedWide, candidates, kavio::NameField::kFromFifth));
    shown = candidates.size();
  }
  state.counters["candidates"] = static_cast<double>(shown);
  state.SetLabel("typed \"" + typed + "\"");
}

void BM_PickerFirstScreen(benchmark::State& state) { PickerScreen(state, ""); }
void BM_PickerOneLetter(benchmark::State& state) { PickerScreen(state, Map().oneLetter); }
void BM_PickerTwoLetters(benchmark::State& state) { PickerScreen(state, Map().twoLetters); }

// The city/ZIP dialog's entries: the street's map string decoded, each feature imported and
// its road's cities read; argument 1 reads them by postal code.
void BM_CityZipEntries(benchmark::State& state) {
  BenchMap& m = Map();
  const std::string mapString = m.longest.MapString();
  const BOOL byPostalCode = state.range(0) != 0;
  std::size_t count = 0;
  for (auto _ : state) {
    const DecodedStreet street = DecodeMapString(mapString);
    std::vector<CString> entries;
    for (const StreetPair& p : street.pairs) {
      RouteRecord road{};
      if (p.Feature() > kMaxStreetFeature ||
          TgxFeatureIDImport(m.reader, kMapNumber, p.key, p.Part(), static_cast<uint16_t>(p.Feature()), &road) != 1)
        continue;
      CString texts[kRoadCityTexts];
      ReadRoadCities(m.reader, road, byPostalCode, texts);
      for (const CString& shown : texts) {
        if (shown.IsEmpty()) continue;
        CString entry;
        entry.Format(u"%s!%d!%ld!%d!%d", shown.GetString(), kMapNumber, static_cast<long>(p.key),
                     static_cast<int>(p.Part()), static_cast<int>(p.Feature()));
        entries.push_back(entry);
      }
    }
    kavio::SortUnique(entries);
    count = entries.size();
  }
  state.counters["features"] = static_cast<double>(m.longest.pairs.size());
  state.counters["entries"] = static_cast<double>(count);
  state.SetLabel(m.longest.name);
}

// The house locator over the street's features: both passes, each feature's segments read with
// their range attributes and the choice made; argument 1 asks for a number the street lacks.
void BM_HouseLocator(benchmark::State& state) {
  BenchMap& m = Map();
  const int32_t number = state.range(0) ? m.lastNumber + 1000 : m.lastNumber;
  HouseAttrBuffers buffers;
  if (!buffers.Allocate()) state.SkipWithError("no buffers");
  int64_t segmentsRead = 0;
  for (auto _ : state) {
    segmentsRead = 0;
    BinPoint point{0, 0};
    bool placed = false;
    for (const bool parity : {true, false}) {
      for (const RouteRecord& road : m.roads) {
        const std::vector<RouteRecord> segments = ReadFeatureSegments(m.reader, road);
        std::vector<kavio::SegmentHouseRange> ranges;
        for (std::size_t s = 0; s < segments.size(); ++s)
          ReadSegmentHouseRanges(m.reader, segments[s], static_cast<int32_t>(s), buffers, ranges);
        segmentsRead += static_cast<int64_t>(segments.size());
        const int32_t chosen = kavio::ChooseHouseSegment(ranges, number, parity);
        if (chosen >= 0 && ReadSegmentMiddle(m.reader, segments[static_cast<std::size_t>(chosen)], point)) {
          placed = true;
          break;
        }
      }
      if (placed) break;
    }
    benchmark::DoNotOptimize(point);
  }
  state.counters["features"] = static_cast<double>(m.roads.size());
  state.counters["segments_read"] = static_cast<double>(segmentsRead);
  state.counters["number"] = number;
}

// The nearest-street search's rings from a point beyond the last ring's reach of any road
// (argument 0) and from a lake inside the map (1).
void BM_StreetInSearchRange(benchmark::State& state) {
  BenchMap& m = Map();
  const BinPoint at = state.range(0) ? m.lakePoint : m.farPoint;
  GeodexerCatFilter(m.reader, kRoadFilter, kStreetDigit);
  RouteRecord hits[kNearestCapacity];
  int32_t overflow = 0;
  int tries = 0, found = 0;
  for (auto _ : state) {
    tries = 0;
    found = kavio::SearchGrowingRings([&](int radius) {
      ++tries;
      return TgxBinFeatureNearest(m.reader, at.x, at.y, radius, 0, -1, hits, kNearestCapacity, &overflow);
    });
    benchmark::DoNotOptimize(found);
  }
  state.counters["tries"] = tries;
  state.counters["found"] = found;
}

BENCHMARK(BM_PickerFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerOneLetter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerTwoLetters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CityZipEntries)->Arg(0)->Arg(1)->ArgName("zip")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HouseLocator)->Arg(0)->Arg(1)->ArgName("absent")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreetInSearchRange)->Arg(0)->Arg(1)->ArgName("lake")->Unit(benchmark::kMillisecond);

}  // namespace
