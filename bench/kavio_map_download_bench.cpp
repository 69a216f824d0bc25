// A 64 MB map and its 8 MB index from the loopback server through the map download object,
// dispatching messages between chunks as the download dialog does. Reported: the transfer
// rate and the longest gap between two dispatched messages (a window that always has one
// message waiting measures it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "frame/kavio_app.h"
#include "loopback_server.h"
#include "places/map_download.h"
#include "platform/replace_file.h"
#include "testhost/host.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMapBytes = size_t{64} << 20;
constexpr size_t kIndexBytes = size_t{8} << 20;
constexpr UINT kPing = WM_USER + 77;
constexpr double kBytesPerMb = 1024.0 * 1024.0;

// Always one message waiting: each dispatch notes the time since the previous one.
class PingWindow : public CWnd {
 public:
  bool running = true;
  Clock::time_point last = Clock::now();
  double longestGapMs = 0;

 protected:
  afx_msg LRESULT OnPing(WPARAM, LPARAM) {
    const Clock::time_point now = Clock::now();
    longestGapMs = std::max(longestGapMs, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
    if (running) PostMessage(kPing);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PingWindow, CWnd)
ON_MESSAGE(kPing, OnPing)
END_MESSAGE_MAP()

int64_t Fetch(CMapDownload& download, LPCTSTR file, int64_t size, const std::filesystem::path& target) {
  platform::StreamingReplacement out(target);
  if (!out.Begin()) return -1;
  int64_t bytes = 0;
  int cancel = 0;
  const CString path = CString(u"/TervoCorridor/DownloadMap.aspx?U=u&PW=00&file=") + file;
  if (download.Download(path, size, &out, nullptr, bytes, &cancel, nullptr) != 1) return -1;
  return bytes;
}

void BM_MapAndIndexDownload(benchmark::State& state) {
  const std::string map(kMapBytes, 'm');
  const std::string index(kIndexBytes, 'i');
  loopback::Server server;
  server.On("/TervoCorridor/DownloadMap.aspx?U=u&PW=00&file=Big.TGX",
            [&](const loopback::Request&) { return loopback::Ok(map); });
  server.On("/TervoCorridor/DownloadMap.aspx?U=u&PW=00&file=Big.INX",
            [&](const loopback::Request&) { return loopback::Ok(index); });
  double longestGapMs = 0;
  for (auto _ : state) {
    testhost::FreshDataRoot root;
    std::filesystem::create_directories(root.Path() / "My Documents");
    std::ofstream(root.Path() / "registry.ini")
        << "[Software\\Brisel\\Kavio\\Settings]\nOnlineMap0=sz:\"127.0.0.1:" << server.Port() << "\"\n";
    double seconds = 0;
    int64_t bytes = 0;
    testhost::Host::RunProgram(theApp, {}, [&](testhost::Host& h) {
      h.Do([&] {
        PingWindow ping;
        ping.Create(nullptr, u"", WS_CHILD, CRect(0, 0, 1, 1), AfxGetMainWnd(), 1);
        ping.PostMessage(kPing);
        CMapDownload download(0);
        const Clock::time_point start = Clock::now();
        ping.last = start;
        bytes = Fetch(download, u"Big.TGX", kMapBytes, root.Path() / "My Documents" / "Big.TGX");
        download.SetSizeFromReply(true);
        const int64_t indexBytes = Fetch(download, u"Big.INX", kMapBytes, root.Path() / "My Documents" / "Big.INX");
        bytes = bytes < 0 || indexBytes < 0 ? -1 : bytes + indexBytes;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ping.running = false;
        longestGapMs = std::max(longestGapMs, ping.longestGapMs);
        ping.DestroyWindow();
      });
    });
    if (bytes != static_cast<int64_t>(kMapBytes + kIndexBytes)) {
      state.SkipWithError("the transfer failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kMapBytes + kIndexBytes));
  state.counters["longest_gap_ms"] = longestGapMs;
  state.counters["MB"] = (kMapBytes + kIndexBytes) / kBytesPerMb;
}
BENCHMARK(BM_MapAndIndexDownload)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_NO_GLIB", "1", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
