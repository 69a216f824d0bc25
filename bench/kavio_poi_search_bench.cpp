// Searches for points of interest.
//
// Section 1, the local search: CPoiResults::SearchCategoryFile over a quick category file of
// 100,000 POIs spread over one degree of latitude and two of longitude at 61 degrees north, as
// the benchmark map's companions hold them, for a place in the middle and one at the northern
// edge (where the whole file is read), with no keyword and with a keyword; the file is read,
// the box cut, the keyword filtered, the nearest 30 ordered and the POI file written
// whole. Time is per search.
//
// Section 2, the keyword dialog: a category of 100,000 POIs in the POI section of an address
// index held in memory. Opening reads the block, cuts the records, sorts the names and builds
// the first candidates with the letter keys they enable; a typed letter builds the candidates
// and the enabled keys again. Time is per opening and per letter.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "address/letter_candidates.h"
#include "address/poi_names.h"
#include "address/poi_section.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "index_writer.h"
#include "places/poi_files.h"
#include "places/poi_results.h"
#include "platform/device_paths.h"
#include "platform/library.h"
#include "poi_writer.h"
#include "ui/device.h"
#include "ui/host.h"

namespace {

namespace fs = std::filesystem;

// --- Section 1: the local search in a quick category file ---

constexpr int kQuickPois = 100000;
constexpr double kSouth = 61.0, kWest = 23.0;
constexpr double kLatitudeSpan = 1.0, kLongitudeSpan = 2.0;
constexpr double kRadiusMiles = 12;
constexpr int kResultLimit = 30;

const char* const kSyllables[] = {"ka", "la", "mi", "nen", "ran", "to",  "se",  "vil", "kos", "ki",
                                  "vi", "ta", "he", "lin", "ko",  "ber", "nie", "pu",  "sa",  "hvi"};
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

// --- Section 2: the keyword dialog over a category of the index's POI section ---

constexpr int kCategoryPois = 100000;

struct PoiIndex {
  PoiIndex() {
    Lcg random;
    inxwrite::PoiCategoryEntry category{"FOOD", {}};
    category.pois.reserve(kCategoryPois);
    for (int i = 0; i < kCategoryPois; ++i) {
      const auto key = static_cast<uint32_t>(1000 + i);
      category.pois.push_back({Word(random, 2) + " " + Word(random, 2), key, random.Next() & 0xFFFF});
    }
    inxwrite::Index index;
    index.header.version = "100";
    index.header.areaName = "BENCH";
    index.poiCategories = {category};
    std::vector<uint8_t> stored;
    std::string error;
    if (!inxwrite::buildIndexFile(index, &stored, &error, &layout)) std::abort();
    bytes.assign(stored.begin(), stored.end());
  }
  std::string bytes;
  inxwrite::Layout layout;
};

const PoiIndex& ThePoiIndex() {
  static const PoiIndex index;
  return index;
}

// What the dialog holds once open: the sorted entries.
std::vector<CString> OpenKeywordList(const PoiIndex& index) {
  kavio::inx::MemorySource source(index.bytes);
  const kavio::inx::PoiCategory block{"FOOD", static_cast<int32_t>(index.layout.poiBlocks[0].offset),
                                      static_cast<int32_t>(index.layout.poiBlocks[0].length)};
  std::vector<CString> raw;
  if (const auto read = kavio::inx::ReadPoiBlock(source, 0, block.x, block.y)) {
    raw.reserve(read->records.size());
    for (const std::string& record : read->records) raw.push_back(kavio::PoiListEntry(0, record));
  }
  return kavio::SortPoiEntries(std::move(raw)).entries;
}

void BM_KeywordDialogOpens(benchmark::State& state) {
  const PoiIndex& index = ThePoiIndex();
  for (auto _ : state) {
    const std::vector<CString> sorted = OpenKeywordList(index);
    benchmark::DoNotOptimize(kavio::PoiCandidates(u"", sorted));
    benchmark::DoNotOptimize(kavio::LettersContinuing(u"", sorted, kavio::NameField::kFromFifth));
  }
}
BENCHMARK(BM_KeywordDialogOpens)->Unit(benchmark::kMillisecond);

void BM_KeywordDialogTypedLetter(benchmark::State& state) {
  const std::vector<CString> sorted = OpenKeywordList(ThePoiIndex());
  for (auto _ : state) {
    benchmark::DoNotOptimize(kavio::PoiCandidates(u"K", sorted));
    benchmark::DoNotOptimize(kavio::LettersContinuing(u"K", sorted, kavio::NameField::kFromFifth));
  }
}
BENCHMARK(BM_KeywordDialogTypedLetter)->Unit(benchmark::kMillisecond);

}  // namespace

// --- 3. Found POIs on the map: a full redraw of the benchmark map at scale 50 with 10^4
// found POIs shown (spread over 40 km, a few hundred of them on the screen), against the
// same redraw without them. The program runs headless on this thread, opened once for all
// iterations of a run and closed after them.

namespace {
namespace poimap {

constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 320;
constexpr int kScale = 50;
constexpr int kShownPois = 10000;
// Half the side of the square the POIs are spread over, in map units (about 20 km north
// and south), and the share of them placed on the screen around the centre.
constexpr int32_t kSpreadHalf = 140000;
constexpr int32_t kScreenHalf = 5000;
constexpr int kOnScreenEvery = 40;
constexpr int kRedraws = 200;
constexpr uint32_t kSeed = 40;

CMapView* View() { return GetMainFrame()->MapView(); }

class RunningProgram {
 public:
  bool Open() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_NO_GLIB", "1", 1);
    setenv("FONTCONFIG_FILE", KAVIO_FONTS_CONF, 1);
    platform::SetLibraryPath(u"PairixPPC.dll", PAIRIX_MODULE);
    const std::filesystem::path source = std::filesystem::path(KAVIO_DATA_DIR) / "bench.tgx";
    if (!std::filesystem::exists(source)) return false;
    std::string pattern = (std::filesystem::temp_directory_path() / "kavio-poi-bench-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    setenv("KAVIO_ROOT", root_.c_str(), 1);
    platform::SetDataRoot(root_);
    const std::filesystem::path folder = root_ / "My Documents";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(source, folder / source.filename());
    std::filesystem::copy_file(std::filesystem::path(source).replace_extension(".inx"),
                               folder / std::filesystem::path(source).replace_extension(".inx").filename());
    ui::SetScreenSize(kScreenWidth, kScreenHeight);
    int argc = 1;
    char program[] = "kavio-poi-search-bench";
    char* argv[] = {program, nullptr};
    ui::StartWindowSystem(argc, argv);
    open_ = true;
    theApp.m_args.clear();
    theApp.m_args.push_back(CString::FromUtf8((folder / source.filename()).string()));
    if (!theApp.InitInstance() || !GetMainFrame() || !View()->mapsOpen) return false;
    View()->GetViewCentreMapPoint(centre_);
    return true;
  }

  ~RunningProgram() {
    if (!open_) return;
    if (theApp.m_pMainWnd) theApp.m_pMainWnd->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
    theApp.ExitInstance();
    ui::StopWindowSystem();
    platform::SetDataRoot({});
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // One found set of kShownPois points around the centre, shown or not.
  void ShowPois(bool shown) const {
    PoiState& pois = View()->places.pois;
    pois.categories = {PoiCategory{u"581208", u"Food", kavio::PoiCategoryIcon(u"581208")}};
    FoundPoiSet& set = pois.sets[0];
    set = {};
    std::mt19937 random(kSeed);
    for (int i = 0; i < kShownPois; ++i) {
      const int32_t half = i % kOnScreenEvery == 0 ? kScreenHalf : kSpreadHalf;
      std::uniform_int_distribution<int32_t> offset(-half, half);
      set.pois.longitudes.push_back(centre_.x + offset(random));
      set.pois.latitudes.push_back(centre_.y + offset(random));
      set.pois.names.push_back(u"Kahvila|Cafe|Katu 1||Kaupunki|FI|555-1234||0.40");
    }
    set.shown = shown ? 1 : 0;
    pois.shown = shown ? 1 : 0;
  }

  void Render() const {
    CMapView* view = View();
    view->SetCenter(centre_.x, centre_.y);
    view->SetScale(kScale);
    view->SetExtents(view->proj.client.left, view->proj.client.top, view->proj.client.right, view->proj.client.bottom);
    CClientDC dc(view);
    view->RenderMap(&dc);
  }

 private:
  bool open_ = false;
  std::filesystem::path root_;
  BinPoint centre_{};
};

// range(0): 1 with the found POIs shown, 0 without.
void BM_RedrawWithFoundPois(benchmark::State& state) {
  RunningProgram program;
  if (!program.Open()) {
    state.SkipWithError("benchmark map missing or not opened");
    return;
  }
  program.ShowPois(state.range(0) != 0);
  program.Render();
  for (auto _ : state) program.Render();
}
BENCHMARK(BM_RedrawWithFoundPois)->Arg(0)->Arg(1)->Iterations(kRedraws)->Unit(benchmark::kMillisecond);

}  // namespace poimap
}  // namespace
