// Leaving the program while it waits for the network, and the connect inside the waits, on
// the running program against loopback servers: the window's close and Ctrl+Q during an
// online request, a map transfer and the map pair's commit; a host that never answers the
// connect.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "address/tests/city_dialogs.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "loopback_server.h"
#include "online_replies.h"
#include "places/online_wait_dlg.h"
#include "platform/data_connection.h"
#include "platform/http.h"
#include "resources/resource.h"
#include "temp_root.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

using testhost::Host;

namespace {

namespace fs = std::filesystem;

// The new map's syncs wait while held, so that the test acts while the pair's commit is
// under way; every other file syncs as usual.
std::atomic<bool> holdNewMapSyncs{false};
std::atomic<bool> newMapSyncWaiting{false};

bool NamesNewMap(int fd) {
  char link[PATH_MAX] = {};
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(proc.c_str(), link, sizeof link - 1);
  return length > 0 && std::string(link, static_cast<size_t>(length)).find("Uusi") != std::string::npos;
}

}  // namespace

extern "C" int fsync(int fd) {
  if (holdNewMapSyncs && NamesNewMap(fd)) {
    newMapSyncWaiting = true;
    while (holdNewMapSyncs) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

constexpr const char* kOldMap = "the map the user had";
constexpr const char* kOldIndex = "its index";
constexpr char kTrafficTarget[] = "/TervoTraffic/GetTraffic.aspx?market=";
constexpr const char* kMapTarget = "/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.TGX";
constexpr const char* kIndexTarget = "/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.INX";
constexpr int kStartDelayMs = 500;
constexpr int kTries = 400;

CMapView* View() { return GetMainFrame()->MapView(); }

// Real time, bounded, with the program's clock moving along.
template <class Done>
bool RunUntil(Host& h, Done done, int tries = kTries) {
  for (int i = 0; i < tries; ++i) {
    if (done()) return true;
    h.Advance(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

bool ProgramGone(Host& h) {
  return h.Query<bool>([] { return AfxGetMainWnd() == nullptr; });
}

// The sample town with a user logged in, every service on one loopback server, an old map
// pair beside the sample map and a traffic city list.
class WaitExitWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHttpTimeouts({2000, 30000});
    map = ReadFile(KAVIO_SAMPLE_MAP);
    index = ReadFile(fs::path(KAVIO_SAMPLE_MAP).replace_extension(".inx"));
    const std::string base = "sz:\"127.0.0.1:" + std::to_string(server.Port()) + "\"\n";
    std::ofstream(Registry()) << "[Software\\Brisel\\Kavio\\Settings]\nEmail_ID=sz:\"driver\"\nPassword=sz:\"secret\"\n"
                              << "OnlinePrimary0=" << base << "OnlineSecondary0=" << base << "OnlineMap0=" << base;
    WriteFile(Documents() / "Uusi.TGX", kOldMap);
    WriteFile(Documents() / "Uusi.INX", kOldIndex);
    WriteFile(Documents() / "mTraffic.lst",
              replies::Scrambled(replies::ListReply({{"M0", "City 0"}, {"M1", "City 1"}, {"M2", "City 2"}})));
    server.On("/TervoCorridor/GetArea.aspx",
              loopback::Ok(replies::AreaReply("Uusi", std::to_string(map.size()), "61.0", "25.5")));
  }
  void TearDown() override {
    holdNewMapSyncs = false;
    platform::SetDataConnectionScript({});
  }

  fs::path Registry() const { return town.root.Path() / "registry.ini"; }
  fs::path Documents() const { return town.root.Path() / "My Documents"; }
  bool OldPair() const {
    return ReadFile(Documents() / "Uusi.TGX") == kOldMap && ReadFile(Documents() / "Uusi.INX") == kOldIndex;
  }
  bool NewPair() const {
    return ReadFile(Documents() / "Uusi.TGX") == map && ReadFile(Documents() / "Uusi.INX") == index;
  }

  kaviotest::SampleTown town;
  loopback::Server server;
  std::string map, index;
};

// Flowwatch's city pick, row `row` chosen; the traffic request starts.
void FlowwatchFor(Host& h, int row) {
  h.Do([] { View()->PostMessage(WM_COMMAND, ID_FLOWWATCH); });
  ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
  citytest::TapRow(h, row);
  h.Tap(h.ControlCentre(IDOK));
}

// Mapfetch of an area at the map centre, stored in main memory; the area request starts.
void MapfetchArea(Host& h) {
  h.Do([] { View()->PostMessage(WM_COMMAND, ID_MAPFETCH); });
  h.Tap(h.ControlCentre(IDC_MENU_ITEM_FIRST + 1));
  h.Tap(h.ControlCentre(IDC_MENU_ITEM_FIRST + 2));
  ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
  h.Tap(h.ControlCentre(IDOK));
  h.Advance(kStartDelayMs);
}

// The overwrite question for the old pair answered with yes; the map's transfer starts.
void AnswerOverwrite(Host& h) {
  ASSERT_TRUE(RunUntil(h, [&] { return h.TopDialogId() == IDD_MESSAGE; }));
  h.Tap(h.ControlCentre(IDOK));
}

void AskToExit(Host& h, bool closeButton) {
  if (closeButton) {
    h.CloseWindow();
    return;
  }
  h.KeyDown(VK_CONTROL);
  h.Key('Q');
  h.KeyUp(VK_CONTROL);
}

// An exit asked while the program waits never frees the frame under the wait: the wait ends
// as cancelled, the program then ends, and the map pair is the old one or, when its commit
// was under way, the new one, whole.
TEST_F(WaitExitWalk, TheWindowsCloseAndCtrlQEndEveryWaitCleanly) {
  enum class Stage { kOnlineRequest, kMapTransfer, kPairCommit };
  const struct {
    const char* what;
    Stage stage;
    bool closeButton;
  } cases[] = {
      {"online request, close", Stage::kOnlineRequest, true}, {"online request, Ctrl+Q", Stage::kOnlineRequest, false},
      {"map transfer, close", Stage::kMapTransfer, true},     {"map transfer, Ctrl+Q", Stage::kMapTransfer, false},
      {"pair commit, close", Stage::kPairCommit, true},       {"pair commit, Ctrl+Q", Stage::kPairCommit, false},
  };
  loopback::Reply silent;
  silent.silent = true;
  server.On(kTrafficTarget, silent);
  const std::string registry = ReadFile(Registry());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(Registry(), registry);
    WriteFile(Documents() / "Uusi.TGX", kOldMap);
    WriteFile(Documents() / "Uusi.INX", kOldIndex);
    server.On(kMapTarget, c.stage == Stage::kMapTransfer ? silent : loopback::Ok(map));
    server.On(kIndexTarget, loopback::Ok(index));
    holdNewMapSyncs = c.stage == Stage::kPairCommit;
    newMapSyncWaiting = false;
    const size_t requestsBefore = server.Requests().size();
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      if (c.stage == Stage::kOnlineRequest) {
        FlowwatchFor(h, 1);
        ASSERT_EQ(h.TopDialogId(), IDD_ONLINE_WAIT);
      } else {
        MapfetchArea(h);
        AnswerOverwrite(h);
        if (c.stage == Stage::kPairCommit)
          ASSERT_TRUE(RunUntil(h, [] { return newMapSyncWaiting.load(); }));
        else
          ASSERT_TRUE(RunUntil(h, [&] { return server.Requests().size() == requestsBefore + 2; }));
        ASSERT_EQ(h.TopDialogId(), IDD_MAP_DOWNLOAD);
      }
      AskToExit(h, c.closeButton);
      holdNewMapSyncs = false;
      EXPECT_TRUE(RunUntil(h, [&] { return ProgramGone(h); }));
      EXPECT_TRUE(h.QuitPosted());
    });
    if (c.stage == Stage::kPairCommit)
      EXPECT_TRUE(NewPair());
    else
      EXPECT_TRUE(OldPair());
    EXPECT_FALSE(fs::exists(Documents() / "mTraffic.dat"));
    EXPECT_FALSE(fs::exists(Documents() / "Uusi.INX.previous"));
    EXPECT_EQ(ReadFile(Registry()).find("TrafficCity"), std::string::npos);
  }
}

// Against a host whose connect is never answered, the wait shows at once, and Cancel ends it
// in the connect itself: no data connection is asked for, nothing is stored.
TEST_F(WaitExitWalk, AConnectNeverAnsweredIsWaitedForVisiblyAndCancelled) {
  loopback::UnansweredPort unanswered;
  const std::string base = "sz:\"127.0.0.1:" + std::to_string(unanswered.Port()) + "\"\n";
  std::ofstream(Registry()) << "[Software\\Brisel\\Kavio\\Settings]\nEmail_ID=sz:\"driver\"\nPassword=sz:\"secret\"\n"
                            << "OnlinePrimary0=" << base << "OnlineSecondary0=" << base << "OnlineMap0=" << base;
  platform::SetHttpTimeouts({5000, 5000});
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    for (const bool mapfetch : {false, true}) {
      SCOPED_TRACE(mapfetch ? "Mapfetch" : "Flowwatch");
      platform::TakeDataConnectionCalls();
      if (mapfetch)
        MapfetchArea(h);
      else
        FlowwatchFor(h, 1);
      const UINT wait = mapfetch ? IDD_MAP_DOWNLOAD : IDD_ONLINE_WAIT;
      ASSERT_EQ(h.TopDialogId(), wait);
      h.Tap(h.ControlCentre(IDCANCEL));
      // Half a second at most, well within the connect's time-out.
      const auto start = std::chrono::steady_clock::now();
      while (h.TopDialogId() == wait && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_EQ(h.ModalDepth(), 0u);
      for (const platform::DataConnectionCall& call : platform::TakeDataConnectionCalls())
        EXPECT_EQ(call.what.find("establish"), std::string::npos) << call.what;
      EXPECT_TRUE(OldPair());
      EXPECT_FALSE(fs::exists(Documents() / "mTraffic.dat"));
    }
  });
  EXPECT_EQ(ReadFile(Registry()).find("TrafficCity"), std::string::npos);
}

// The wait ends as its work was told: a Cancel taken by a pump of the work cancels, one that
// comes only among the messages drained after the work ended is too late and ignored.
TEST_F(WaitExitWalk, ACancelAfterTheWorkEndedIsIgnored) {
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    for (const bool pumpedByTheWork : {true, false}) {
      SCOPED_TRACE(pumpedByTheWork ? "taken by the work" : "after the work");
      bool told = false;
      bool finished = true;
      h.Do([&] {
        finished = COnlineWaitDlg::Run(AfxGetMainWnd(), [&](const WaitPump& pump) {
          AfxModalStack().back()->PostMessage(WM_COMMAND, IDCANCEL);
          if (pumpedByTheWork) told = pump();
        });
      });
      EXPECT_TRUE(RunUntil(h, [&] { return h.ModalDepth() == 0; }));
      EXPECT_EQ(told, pumpedByTheWork);
      EXPECT_EQ(finished, !pumpedByTheWork);
    }
  });
}

}  // namespace
