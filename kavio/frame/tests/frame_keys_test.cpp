// The frame's keys and its shutdown.
#include <gtest/gtest.h>

#include <dlfcn.h>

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

// Exit > Yes lets the window go at once: no sleep on the UI thread holds it after the answer.
TEST(FrameKeys, ExitAnsweredYesDoesNotWait) {
  testhost::FreshDataRoot root;
  UiSleeps sleeps;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    h.SoftKey(5);
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    h.Do([&] { sleeps.seen.clear(); });
    const uint64_t before = h.Now();
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_TRUE(h.QuitPosted());
    EXPECT_TRUE(h.Query<bool>([&] { return sleeps.seen.empty(); }));
    EXPECT_EQ(h.Now(), before);
  });
}

// At exit the pairing module releases the receiver's port and its entry points are gone;
// its close returns once the ports are free, so no time passes on the clock for it.
TEST(FrameKeys, ShutdownClosesThePairingModuleWithoutWaiting) {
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
    EXPECT_EQ(h.Now(), before);
    fakeLog(&log);
    EXPECT_EQ(log.registeredPorts, 0u);
    EXPECT_NE(log.releasedPorts, 0u);
    EXPECT_EQ(pfnBTClose, nullptr);
  });
  useFake(nullptr);
  dlclose(module);
}

}  // namespace
