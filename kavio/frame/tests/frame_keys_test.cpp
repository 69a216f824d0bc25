// The frame's keys and its shutdown.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

#include <pairix_fake.h>

#include "frame/bluetooth_module.h"
#include "frame/kavio_app.h"
#include "frame/key_state.h"
#include "frame/main_frame.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "ui_sleeps.h"

using testhost::Host;

namespace {

CMainFrame* Frame() { return GetMainFrame(); }

TEST(FrameKeys, ControlQExitsAndQAloneDoesNothing) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [](Host& h) {
    h.Key('Q');
    EXPECT_FALSE(h.QuitPosted());
    h.Key(VK_CONTROL);  // pressed and released: the word is clear again
    h.Key('Q');
    EXPECT_FALSE(h.QuitPosted());
    h.KeyDown(VK_CONTROL);
    h.Key('Q');
    h.KeyUp(VK_CONTROL);
    EXPECT_TRUE(h.QuitPosted());
  });
  keyModifiers = 0;  // the frame that would have seen Ctrl go up is gone
}

TEST(FrameKeys, SoftKeysOptionsViewCycleAndMapMenu) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [](Host& h) {
    h.TakeCommandsPostedToMain();
    h.SoftKey(0);
    EXPECT_EQ(h.TakeCommandsPostedToMain(), std::vector<UINT>{ID_OPTIONS});
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(h.Title(), CString(u"Kavio Options"));
    h.Tap(h.ControlCentre(IDCANCEL));
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
      h.SoftKey(1);
      seen.push_back(h.Query<int>([] { return Frame()->currentView; }));
    }
    EXPECT_EQ(seen, (std::vector<int>{kSatelliteViewIndex, kGpsInfoViewIndex, kMapViewIndex}));
    EXPECT_TRUE(h.Query<bool>([] { return Frame()->IsMapViewActive() != FALSE; }));
    // From another view the map menu key shows the map first.
    h.SoftKey(1);
    h.TakeCommandsPostedToMain();
    h.SoftKey(4);
    EXPECT_TRUE(h.Query<bool>([] { return Frame()->IsMapViewActive() != FALSE; }));
    EXPECT_EQ(h.Query<int>([] { return Frame()->currentView; }), kMapViewIndex);
    // Without maps the map menu is the full menu (Maps > Open first, Exit last), left again.
    EXPECT_EQ(h.TakeCommandsPostedToMain(), (std::vector<UINT>{32870, ID_MAPS_MENU}));
    EXPECT_FALSE(h.MenuRows().empty());
    while (!h.MenuRows().empty()) h.Key(VK_ESCAPE);
    // While a dialog runs, its keys are its own.
    h.Do([] { Frame()->PostMessage(WM_COMMAND, ID_FILE_OPEN); });
    ASSERT_EQ(h.ModalDepth(), 1u);
    h.TakeCommandsPostedToMain();
    h.SoftKey(0);
    EXPECT_TRUE(h.TakeCommandsPostedToMain().empty());
  });
}

TEST(FrameKeys, ExitKeyAsksFirst) {
  for (bool yes : {false, true}) {
    testhost::FreshDataRoot root;
    Host::RunProgram(theApp, {}, [&](Host& h) {
      h.SoftKey(5);
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
      EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(u"Exit Kavio?"));
      h.Tap(h.ControlCentre(yes ? IDOK : IDCANCEL));
      EXPECT_EQ(h.QuitPosted(), yes);
    });
  }
}

// Pixels of the desktop (between the bars) that differ between two pictures of the screen.
int DesktopDifferences(const ui::ShownPixels& shown, const Host::Capture& capture) {
  int differing = 0;
  for (int y = ui::kTopBarHeight; y < capture.height - ui::kBottomBarHeight; ++y) {
    for (int x = 0; x < capture.width; ++x) differing += shown.Pixel(x, y) != capture.Pixel(x, y) ? 1 : 0;
  }
  return differing;
}

ui::ShownPixels AsShown(const Host::Capture& capture) { return {capture.width, capture.height, capture.pixels}; }

// The exit's wait for the pairing module: the answered box has left the window the user
// looks at, and the cursor says that the program is busy.
TEST(FrameKeys, ExitWaitShowsTheWaitCursorWithoutTheAnsweredBox) {
  testhost::FreshDataRoot root;
  UiSleeps sleeps;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    const Host::Capture before = h.CaptureScreen();
    h.SoftKey(5);
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    const Host::Capture asking = h.CaptureScreen();
    ASSERT_GT(DesktopDifferences(AsShown(asking), before), 0);
    h.Do([&] { sleeps.seen.clear(); });
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_TRUE(h.QuitPosted());
    ASSERT_EQ(sleeps.seen.size(), 1u);
    const UiSleeps::Seen& exitWait = sleeps.seen.front();
    EXPECT_EQ(exitWait.ms, 2000u);
    EXPECT_EQ(exitWait.waitDepth, 1);
    EXPECT_TRUE(exitWait.waitShown);
    ASSERT_EQ(exitWait.screen.width, before.width);
    ASSERT_EQ(exitWait.screen.height, before.height);
    EXPECT_EQ(DesktopDifferences(exitWait.screen, before), 0);
    std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
    EXPECT_TRUE(ui::SavePicture(exitWait.screen, KAVIO_SCREENSHOT_DIR "/exit-wait.png"));
  });
}

// At exit the pairing module releases the receiver's port, 2000 ms pass on the clock, and
// the module's entry points are gone.
TEST(FrameKeys, ShutdownClosesThePairingModuleAndWaits) {
  testhost::FreshDataRoot root;
  void* module = dlopen(PAIRIX_MODULE, RTLD_NOW | RTLD_LOCAL);
  auto useFake = reinterpret_cast<PairixUseFakeFn>(dlsym(module, "PairixInternalUseFake"));
  auto fakeLog = reinterpret_cast<PairixFakeLogFn>(dlsym(module, "PairixInternalFakeLog"));
  const PairixFakeDevice receiver{"Brisel Vela-XS", 0x1111, 0};
  Host::RunProgram(theApp, {}, [&](Host& h) {
    PairixFakeConfig config{};
    config.radioMode = 1;
    config.devices = &receiver;
    config.deviceCount = 1;
    config.clock = &h.Clock();
    useFake(&config);
    h.Do([] { Frame()->ConnectBluetoothGps(); });
    PairixFakeLog log{};
    fakeLog(&log);
    ASSERT_NE(log.registeredPorts, 0u);
    const uint64_t before = h.Now();
    h.Do([] { Frame()->PostMessage(WM_COMMAND, ID_APP_EXIT); });
    EXPECT_TRUE(h.QuitPosted());
    EXPECT_GE(h.Now() - before, 2000u);
    fakeLog(&log);
    EXPECT_EQ(log.registeredPorts, 0u);
    EXPECT_NE(log.releasedPorts, 0u);
    EXPECT_EQ(pfnBTClose, nullptr);
  });
  useFake(nullptr);
  dlclose(module);
}

}  // namespace
