// A 64 MB map and its 8 MB index from the loopback server through the map download object,
// dispatching messages between chunks as the download dialog does. Reported: the transfer
// rate and the longest gap between two dispatched messages (a window that always has one
// message waiting measures it).
//
// BM_DialogBesideCurl runs the download dialog itself, bar and text painted, against the
// same server, with a readable map and index, beside two curls of the same two files: one to
// /dev/null, one storing and syncing them as the dialog does. Run it in a real window,
// under Xvfb (`xvfb-run -a kavio_map_download_bench`); without a display it runs offscreen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "frame/kavio_app.h"
#include "loopback_server.h"
#include "places/map_download.h"
#include "places/map_download_dlg.h"
#include "platform/replace_file.h"
#include "resources/resource.h"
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
  // Starts the pings when the download dialog's start timer is due: a window that always has
  // a message waiting keeps the program from ever being idle, which the driver waits for.
  afx_msg void OnTimer(UINT_PTR id) {
    KillTimer(id);
    last = Clock::now();
    PostMessage(kPing);
  }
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
ON_WM_TIMER()
END_MESSAGE_MAP()

// Into `out`, which the caller abandons once the time is taken: removing a file of 64 MB
// that was sent to the disk is no part of a transfer.
int64_t Fetch(CMapDownload& download, LPCTSTR file, int64_t size, platform::StreamingReplacement& out) {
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
        platform::StreamingReplacement mapFile(root.Path() / "My Documents" / "Big.TGX");
        platform::StreamingReplacement indexFile(root.Path() / "My Documents" / "Big.INX");
        const Clock::time_point start = Clock::now();
        ping.last = start;
        bytes = Fetch(download, u"Big.TGX", kMapBytes, mapFile);
        download.SetSizeFromReply(true);
        const int64_t indexBytes = Fetch(download, u"Big.INX", kMapBytes, indexFile);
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

constexpr const char* kMapTarget = "/TervoCorridor/DownloadMap.aspx?U=u&PW=00&file=Big.TGX";
constexpr const char* kIndexTarget = "/TervoCorridor/DownloadMap.aspx?U=u&PW=00&file=Big.INX";

// Seconds curl takes for both files, as a process of its own, each file to /dev/null or,
// with `folder`, stored there and synced as the dialog's files are; negative when it failed.
double CurlSeconds(int port, const std::filesystem::path& folder = {}) {
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  const std::string map = folder.empty() ? "/dev/null" : (folder / "curl.TGX").string();
  const std::string index = folder.empty() ? "/dev/null" : (folder / "curl.INX").string();
  const std::string command = "curl -s -o '" + map + "' -o '" + index + "' -w '%{time_total} ' '" + base + kMapTarget +
                              "' '" + base + kIndexTarget + "'";
  const Clock::time_point start = Clock::now();
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  double total = 0, one = 0;
  while (std::fscanf(pipe, "%lf", &one) == 1) total += one;
  if (pclose(pipe) != 0) return -1;
  if (folder.empty()) return total;
  // The files and their folder on the disk, as the dialog's commit leaves them.
  const std::string sync = "sync '" + map + "' '" + index + "' && sync -f '" + folder.string() + "'";
  if (std::system(sync.c_str()) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The dialog from its start timer to its end: the area reply, the map, the index, with its
// bar and text shown. Seconds, negative when the files did not arrive whole.
double DialogSeconds(testhost::Host& h, const std::filesystem::path& documents, double& longestGapMs) {
  // The program opens without a map and says so first.
  for (int i = 0; i < 3 && h.ModalDepth() > 0; ++i) h.Key(VK_RETURN);
  PingWindow* ping = h.Query<PingWindow*>([] {
    auto* window = new PingWindow;
    window->Create(nullptr, u"", WS_CHILD, CRect(0, 0, 1, 1), AfxGetMainWnd(), 1);
    return window;
  });
  std::atomic<bool> done = false;
  Clock::time_point end;
  h.Do([ping, &done, &end] {
    CMapDownloadDlg dialog(AfxGetMainWnd(), 0);
    dialog.requestUrl = u"/TervoCorridor/GetArea.aspx?U=u";
    dialog.userName = u"u";
    dialog.password = u"00";
    dialog.DoModal();
    end = Clock::now();
    ping->running = false;
    done = true;
  });
  if (h.TopDialogId() != IDD_PICK_LIST) return -1;
  h.Tap(h.ControlCentre(IDOK));
  h.Do([ping] { ping->SetTimer(1, CMapDownloadDlg::kStartDelayMs, nullptr); });
  const Clock::time_point start = Clock::now();
  h.Advance(CMapDownloadDlg::kStartDelayMs);
  while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double seconds = std::chrono::duration<double>(end - start).count();
  h.Do([ping, &longestGapMs] {
    longestGapMs = std::max(longestGapMs, ping->longestGapMs);
    ping->DestroyWindow();
    delete ping;
  });
  std::error_code error;
  const bool whole = std::filesystem::file_size(documents / "Big.TGX", error) == kMapBytes &&
                     std::filesystem::file_size(documents / "Big.INX", error) == kIndexBytes;
  return whole ? seconds : -1;
}

// The sample town's file with what its reader never reads after it, to `bytes`: the dialog
// stores only what the readers take.
std::string Padded(const std::filesystem::path& file, size_t bytes) {
  std::ifstream in(file, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  content.resize(bytes, '\0');
  return content;
}

// Two anchors in one run: curl to /dev/null, and curl storing and syncing the same files.
void BM_DialogBesideCurl(benchmark::State& state) {
  const std::string map = Padded(KAVIO_SAMPLE_MAP, kMapBytes);
  const std::string index = Padded(std::filesystem::path(KAVIO_SAMPLE_MAP).replace_extension(".inx"), kIndexBytes);
  loopback::Server server;
  server.On("/TervoCorridor/GetArea.aspx", loopback::Ok("Big|" + std::to_string(kMapBytes) + "|61.0|25.5\r\n"));
  // A validator, as the map host sends: the dialog stores it before the first byte.
  server.On(kMapTarget, [&](const loopback::Request&) { return loopback::Ok(map, 200, {"ETag: \"v1\""}); });
  server.On(kIndexTarget, [&](const loopback::Request&) { return loopback::Ok(index); });
  double longestGapMs = 0, dialogSeconds = 0, curlSeconds = 0, storingSeconds = 0;
  for (auto _ : state) {
    testhost::FreshDataRoot root;
    const std::filesystem::path documents = root.Path() / "My Documents";
    std::filesystem::create_directories(documents);
    const double curl = CurlSeconds(server.Port());
    const double storing = CurlSeconds(server.Port(), documents);
    std::ofstream(root.Path() / "registry.ini")
        << "[Software\\Brisel\\Kavio\\Settings]\nOnlineMap0=sz:\"127.0.0.1:" << server.Port() << "\"\n";
    double seconds = -1;
    testhost::Host::RunProgram(theApp, {},
                               [&](testhost::Host& h) { seconds = DialogSeconds(h, documents, longestGapMs); });
    if (seconds < 0 || curl <= 0 || storing <= 0) {
      state.SkipWithError(seconds < 0 ? "the dialog's transfer failed" : "curl failed");
      break;
    }
    dialogSeconds += seconds;
    curlSeconds += curl;
    storingSeconds += storing;
    state.SetIterationTime(seconds);
  }
  const double bytes = static_cast<double>(kMapBytes + kIndexBytes) * static_cast<double>(state.iterations());
  const auto rate = [bytes](double seconds) { return seconds > 0 ? bytes / kBytesPerMb / seconds : 0; };
  const auto share = [dialogSeconds](double seconds) {
    return dialogSeconds > 0 ? 100.0 * seconds / dialogSeconds : 0;
  };
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["dialog_MBps"] = rate(dialogSeconds);
  state.counters["curl_null_MBps"] = rate(curlSeconds);
  state.counters["curl_stored_MBps"] = rate(storingSeconds);
  state.counters["dialog_of_curl_null_pct"] = share(curlSeconds);
  state.counters["dialog_of_curl_stored_pct"] = share(storingSeconds);
  state.counters["longest_gap_ms"] = longestGapMs;
}
BENCHMARK(BM_DialogBesideCurl)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A real window where there is a display (Xvfb), offscreen elsewhere.
  setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen", 0);
  setenv("QT_NO_GLIB", "1", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
