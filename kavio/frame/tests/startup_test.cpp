// The start of the program as the user meets it: the start window, the warning, then the
// first map or the list of map files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "frame/bluetooth_module.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/startup_splash.h"
#include "resources/resource.h"
#include "stand_in_files.h"
#include "temp_root.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

using testhost::Host;

namespace {

constexpr UINT kWhichRegionTemplate = IDD_PICK_LIST;

void WriteProfile(const testhost::FreshDataRoot& root, const std::string& text) {
  std::ofstream(root.Path() / "registry.ini") << text;
}

// Places the sample map with its index file in "\My Documents\" under the given name.
void PlaceMap(const testhost::FreshDataRoot& root, const std::string& name) {
  const auto folder = root.Path() / "My Documents";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(KAVIO_SAMPLE_MAP, folder / name);
  std::filesystem::copy_file(std::filesystem::path(KAVIO_SAMPLE_MAP).replace_extension(".inx"),
                             (folder / name).replace_extension(".inx"));
}

CString DocumentPath() {
  auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  CDocument* doc = frame ? frame->GetActiveDocument() : nullptr;
  return doc ? doc->GetPathName() : CString(u"(none)");
}

bool SplashShown(Host& h) {
  return h.Query<bool>([] { return CStartupSplash::Current() != nullptr; });
}

void Shoot(Host& h, const std::string& name) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + name + ".png"));
}

// Runs the program with its start window, as the program's entry point does.
void RunWithStartWindow(const std::vector<std::string>& args, const std::function<void(Host&)>& scenario,
                        testhost::HostOptions options = {}) {
  CStartupSplash::SetShownAtStart(TRUE);
  Host::RunProgram(theApp, args, scenario, options);
  CStartupSplash::SetShownAtStart(FALSE);
}

TEST(Startup, StartWindowStaysThreeSecondsThenTheWarning) {
  const struct {
    testhost::HostOptions screen;
    const char* shot;
    CSize picture;
  } cases[] = {
      {{240, 320}, "start-window-portrait", {240, 320}},
      {{320, 240}, "start-window-landscape", {320, 240}},
  };
  for (const auto& c : cases) {
    testhost::FreshDataRoot root;
    RunWithStartWindow(
        {},
        [&](Host& h) {
          ASSERT_TRUE(SplashShown(h));
          const CRect rect = h.Query<CRect>([] {
            CRect r;
            CStartupSplash::Current()->GetWindowRect(r);
            return r;
          });
          EXPECT_EQ(rect, CRect(CPoint(0, 0), c.picture)) << c.shot;
          Shoot(h, c.shot);
          h.Advance(2999);
          EXPECT_TRUE(SplashShown(h));
          EXPECT_EQ(h.ModalDepth(), 0u);
          h.Advance(1);
          EXPECT_FALSE(SplashShown(h));
          EXPECT_EQ(h.TopDialogId(), IDD_WARNING);
          EXPECT_EQ(h.Title(), CString(u"Warning"));
          Shoot(h, std::string("warning-") + (c.screen.width > c.screen.height ? "landscape" : "portrait"));
        },
        c.screen);
  }
}

// Screen pixels, the bars left out, that differ from the start picture placed at (0, 0).
int PixelsOffThePicture(Host& h, UINT picture) {
  constexpr int kBar = 26;
  const Host::Capture screen = h.CaptureScreen();
  return h.Query<int>([&] {
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(picture)) return -1;
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CBitmap* old = memory.SelectObject(&bitmap);
    int differing = 0;
    for (int y = kBar; y < screen.height - kBar; ++y)
      for (int x = 0; x < screen.width; ++x) differing += memory.GetPixel(x, y) != screen.Pixel(x, y);
    memory.SelectObject(old);
    return differing;
  });
}

// A map named on the command line (as the start script does) opens under the start window:
// the picture stays in front for its three seconds, then the warning, then the map.
TEST(Startup, StartPictureInFrontOfAMapFromTheCommandLine) {
  const struct {
    testhost::HostOptions screen;
    UINT picture;
    const char* shot;
  } cases[] = {{{240, 320}, IDB_START_PORTRAIT, "start-window-over-map-portrait"},
               {{320, 240}, IDB_START_LANDSCAPE, "start-window-over-map-landscape"}};
  for (const auto& c : cases) {
    kaviotest::SampleTown town;
    RunWithStartWindow(
        {town.Map()},
        [&](Host& h) {
          ASSERT_TRUE(SplashShown(h));
          EXPECT_EQ(PixelsOffThePicture(h, c.picture), 0) << c.shot;
          Shoot(h, c.shot);
          h.Advance(2999);
          EXPECT_EQ(PixelsOffThePicture(h, c.picture), 0) << c.shot;
          h.Advance(1);
          ASSERT_EQ(h.TopDialogId(), IDD_WARNING);
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(h.Query<CString>(DocumentPath), CString(u"\\My Documents\\lehtola.tgx"));
          EXPECT_GT(PixelsOffThePicture(h, c.picture), 0) << "the map shows after the warning";
          Shoot(h, std::string(c.shot) + "-after");
        },
        c.screen);
  }
}

// A map on the command line whose index file is missing, or has in its place what is no file:
// its message comes once, and the most recent map that the warning's answer opens is that
// map, already open.
TEST(Startup, MapFromTheCommandLineWithoutItsIndexIsReportedOnce) {
  std::vector<std::optional<standin::StandIn>> cases{std::nullopt};
  cases.insert(cases.end(), std::begin(standin::kStandIns), std::end(standin::kStandIns));
  for (const auto& standIn : cases) {
    SCOPED_TRACE(standIn ? standIn->what : "missing");
    kaviotest::SampleTown town;
    const auto index = town.root.Path() / "My Documents" / "lehtola.inx";
    std::filesystem::remove(index);
    if (standIn) {
      ASSERT_TRUE(standin::Put(index, standIn->kind));
    }
    RunWithStartWindow({town.Map()}, [&](Host& h) {
      h.Advance(3000);
      ASSERT_EQ(h.ModalDepth(), 2u);
      ASSERT_EQ(h.TopDialogId(), IDD_WARNING);
      h.Tap(h.ControlCentre(IDOK));
      ASSERT_EQ(h.ModalDepth(), 1u);
      EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(u"Error to open index file"));
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(h.Query<CString>(DocumentPath), CString(u"\\My Documents\\lehtola.tgx"));
    });
  }
}

// The tap that ends the start window is consumed: it lands where "I Agree" is about to
// appear, and the warning stays open.
TEST(Startup, FirstTapEndsTheStartWindowAndReachesNothingElse) {
  testhost::FreshDataRoot root;
  RunWithStartWindow({}, [&](Host& h) {
    h.Advance(1000);
    const CPoint agree(68, 296);
    h.Tap(agree);
    EXPECT_FALSE(SplashShown(h));
    ASSERT_EQ(h.TopDialogId(), IDD_WARNING);
    EXPECT_TRUE(h.ControlRect(IDOK).PtInRect(agree));
    EXPECT_TRUE(h.TakeCommandsPostedToMain().empty());
    // Its timer went with it.
    h.Advance(5000);
    EXPECT_EQ(h.TopDialogId(), IDD_WARNING);
    EXPECT_EQ(h.ModalDepth(), 1u);
  });
}

TEST(Startup, KeyEndsTheStartWindowToo) {
  testhost::FreshDataRoot root;
  RunWithStartWindow({}, [&](Host& h) {
    h.Key(VK_RETURN);
    EXPECT_FALSE(SplashShown(h));
    EXPECT_EQ(h.TopDialogId(), IDD_WARNING);
  });
}

// The program can be closed while the warning is up (the desktop's close button, the
// developer's quit timer): the start window's ending then touches no frame.
TEST(Startup, ClosingTheProgramWhileTheWarningIsUpEndsCleanly) {
  testhost::FreshDataRoot root;
  RunWithStartWindow({}, [&](Host& h) {
    h.Advance(3000);
    ASSERT_EQ(h.TopDialogId(), IDD_WARNING);
    h.Do([] { AfxGetMainWnd()->PostMessage(WM_COMMAND, ID_APP_EXIT); });
    // The warning ends as cancelled first; the frame goes once its loop has ended.
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_TRUE(h.Query<bool>([] { return AfxGetMainWnd() == nullptr; }));
    EXPECT_TRUE(h.QuitPosted());
  });
}

// Refusing ends the program at once: nothing after the warning runs (no list of maps, no
// recent map), no setting is written.
TEST(Startup, CancelOnTheWarningEndsTheProgram) {
  testhost::FreshDataRoot root;
  PlaceMap(root, "lehtola.tgx");
  const std::string profile =
      "[Software\\Brisel\\Kavio\\Settings]\nOpenDialog=dword:0\n"
      "[Software\\Brisel\\Kavio\\Recent File List]\nFile1=sz:\"\\\\My Documents\\\\lehtola.tgx\"\n";
  WriteProfile(root, profile);
  const std::string before = ReadFile(root.Path() / "registry.ini");
  RunWithStartWindow({}, [&](Host& h) {
    h.Advance(3000);
    ASSERT_EQ(h.TopDialogId(), IDD_WARNING);
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_TRUE(h.QuitPosted());
    EXPECT_TRUE(h.Query<bool>([] { return AfxGetMainWnd() == nullptr; }));
    EXPECT_EQ(h.Query<int>([] { return theApp.ExitInstance(); }), 0);
  });
  EXPECT_EQ(ReadFile(root.Path() / "registry.ini"), before);
}

TEST(Startup, AgreeOpensTheMostRecentMapOrShowsTheStartPicture) {
  const struct {
    const char* profile;
    const char16_t* document;
  } cases[] = {
      {"[Software\\Brisel\\Kavio\\Recent File List]\nFile1=sz:\"\\\\My Documents\\\\lehtola.tgx\"\n",
       u"\\My Documents\\lehtola.tgx"},
      {"", u""},
  };
  for (const auto& c : cases) {
    testhost::FreshDataRoot root;
    PlaceMap(root, "lehtola.tgx");
    WriteProfile(root, c.profile);
    RunWithStartWindow({}, [&](Host& h) {
      h.Advance(3000);
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(h.ModalDepth(), 0u) << c.profile;
      EXPECT_FALSE(h.QuitPosted());
      EXPECT_EQ(h.Query<CString>(DocumentPath), CString(c.document)) << c.profile;
    });
  }
}

// What stands in the profile's place is no profile: the program starts at once on its
// defaults, goes on as usual and leaves the stand-in as it was.
TEST(Startup, StandInForTheProfileStartsOnTheDefaults) {
  for (const standin::StandIn& standIn : standin::kStandIns) {
    if (standIn.kind == standin::Kind::kDanglingLink) continue;  // no file: a fresh profile
    SCOPED_TRACE(standIn.what);
    testhost::FreshDataRoot root;
    PlaceMap(root, "lehtola.tgx");
    const auto profile = root.Path() / "registry.ini";
    ASSERT_TRUE(standin::Put(profile, standIn.kind));
    RunWithStartWindow({}, [&](Host& h) {
      h.Advance(3000);
      ASSERT_EQ(h.TopDialogId(), IDD_WARNING);
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_FALSE(h.QuitPosted());
      EXPECT_EQ(h.Query<CString>(DocumentPath), CString(u""));
    });
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::is_regular_file(profile, ec));
    EXPECT_TRUE(std::filesystem::is_symlink(profile, ec) || std::filesystem::exists(profile, ec));
  }
}

TEST(Startup, AgreeWithOpenDialogZeroShowsWhichRegion) {
  testhost::FreshDataRoot root;
  PlaceMap(root, "lehtola.tgx");
  WriteProfile(root, "[Software\\Brisel\\Kavio\\Settings]\nOpenDialog=dword:0\n");
  RunWithStartWindow({}, [&](Host& h) {
    h.Advance(3000);
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.TopDialogId(), kWhichRegionTemplate);
    EXPECT_EQ(h.Title(), CString(u"Which Region"));
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.Query<CString>(DocumentPath), CString(u"\\My Documents\\lehtola.tgx"));
  });
}

// A start that the frame refuses (no pairing module) shows its message; the start window's
// end leads to no warning over it.
TEST(Startup, RefusedFrameShowsNoWarning) {
  testhost::FreshDataRoot root;
  platform::SetLibraryPath(kBluetoothModuleName, "/nonexistent/libPairix.so");
  RunWithStartWindow({}, [&](Host& h) {
    ASSERT_EQ(h.ModalDepth(), 1u);
    h.Advance(3000);
    EXPECT_EQ(h.ModalDepth(), 1u);
    EXPECT_EQ(h.ControlText(IDC_STATIC), CString(u"BT: Loading PairixPPC.dll failed !"));
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_FALSE(h.InitResult());
  });
  platform::SetLibraryPath(kBluetoothModuleName, {});
}

}  // namespace
