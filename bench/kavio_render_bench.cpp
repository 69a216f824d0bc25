// One full redraw of the 240 x 320 map view (the passes into the back buffer and the copy
// to the window) at each priority band and in bird view, on the sample town and on the
// generated map of 100,000 features. The program runs headless on this thread: the view
// is driven directly, with no event loop, as the test host's scenarios drive it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "frame/area_fill.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "platform/device_paths.h"
#include "platform/library.h"
#include "ui/device.h"
#include "ui/host.h"

namespace {

constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 320;

struct MapFile {
  const char* name;  // base name in the build's data folder
};
constexpr MapFile kMaps[] = {{"lehtola"}, {"bench"}};

struct Band {
  int scale;
  int birdLevel;
};
constexpr Band kBands[] = {{8, 0}, {50, 0}, {150, 0}, {270, 0}, {400, 0}, {600, 0}, {8, 1}, {8, 2}};

CMapView* View() { return GetMainFrame()->MapView(); }

// The program with one map open, in a data root of its own; reopening another map takes
// the window system down and up again, as between two test-host runs.
class OpenProgram {
 public:
  bool Open(const std::string& name) {
    if (name == open_) return true;
    Close();
    const std::filesystem::path source = std::filesystem::path(KAVIO_DATA_DIR) / (name + ".tgx");
    if (!std::filesystem::exists(source)) return false;
    std::string pattern = (std::filesystem::temp_directory_path() / "kavio-bench-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    setenv("KAVIO_ROOT", root_.c_str(), 1);
    platform::SetDataRoot(root_);
    const std::filesystem::path folder = root_ / "My Documents";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(source, folder / source.filename());
    const std::filesystem::path index = std::filesystem::path(source).replace_extension(".inx");
    std::filesystem::copy_file(index, folder / index.filename());

    ui::SetScreenSize(kScreenWidth, kScreenHeight);
    int argc = 1;
    char program[] = "kavio-render-bench";
    char* argv[] = {program, nullptr};
    ui::StartWindowSystem(argc, argv);
    theApp.m_args.clear();
    theApp.m_args.push_back(CString::FromUtf8((folder / source.filename()).string()));
    if (!theApp.InitInstance() || !GetMainFrame() || !View()->mapsOpen) return false;
    View()->GetViewCentreMapPoint(centre_);
    open_ = name;
    return true;
  }

  void Close() {
    if (open_.empty()) return;
    if (theApp.m_pMainWnd) theApp.m_pMainWnd->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
    theApp.ExitInstance();
    ui::StopWindowSystem();
    platform::SetDataRoot({});
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    open_.clear();
  }

  // The whole redraw at the band, around the map's start centre.
  void Render(const Band& band) const {
    CMapView* view = View();
    if (view->proj.birdView != band.birdLevel) {
      view->proj.birdView = band.birdLevel;
      view->ComputeBirdViewTables();
    }
    view->SetCenter(centre_.x, centre_.y);
    view->SetScale(band.scale);
    view->SetExtents(view->proj.client.left, view->proj.client.top, view->proj.client.right, view->proj.client.bottom);
    CClientDC dc(view);
    view->RenderMap(&dc);
  }

 private:
  std::string open_;
  std::filesystem::path root_;
  BinPoint centre_{};
};

OpenProgram program;

void ReportFigures(benchmark::State& state) {
  const CMapView* view = View();
  state.counters["pieces"] = static_cast<double>(view->renderFigures.pieces);
  state.counters["labels"] = static_cast<double>(view->renderFigures.labels);
  state.counters["area_edges"] = static_cast<double>(AreaFillCounts().edges);
}

// The first render after the map opens: the reader's cache still empty.
void BM_ColdFirstRender(benchmark::State& state, const MapFile& map) {
  for (auto _ : state) {
    state.PauseTiming();
    program.Close();
    const bool opened = program.Open(map.name);
    state.ResumeTiming();
    if (!opened) {
      state.SkipWithError("map missing or not opened");
      return;
    }
    program.Render(kBands[0]);
  }
  ReportFigures(state);
}

void BM_WarmRedraw(benchmark::State& state, const MapFile& map, const Band& band) {
  if (!program.Open(map.name)) {
    state.SkipWithError("map missing or not opened");
    return;
  }
  program.Render(band);
  for (auto _ : state) program.Render(band);
  ReportFigures(state);
}

void RegisterAll() {
  for (const MapFile& map : kMaps) {
    benchmark::RegisterBenchmark((std::string("ColdFirstRender/") + map.name).c_str(), BM_ColdFirstRender, map)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    for (const Band& band : kBands) {
      const std::string name = std::string("WarmRedraw/") + map.name + "/scale:" + std::to_string(band.scale) +
                               "/bird:" + std::to_string(band.birdLevel);
      benchmark::RegisterBenchmark(name.c_str(), BM_WarmRedraw, map, band)->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace

// The offscreen platform, the plain event dispatcher and the program's fonts, all set
// before the application object exists.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_NO_GLIB", "1", 1);
  setenv("FONTCONFIG_FILE", KAVIO_FONTS_CONF, 1);
  platform::SetLibraryPath(u"PairixPPC.dll", PAIRIX_MODULE);
  benchmark::Initialize(&argc, argv);
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  program.Close();
  benchmark::Shutdown();
  return 0;
}
