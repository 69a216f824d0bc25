// The main frame: the settings it reads, the pairing module it binds, the Bluetooth
// pairing, the view switching, its size on the desktop and timer 101 over activation.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <sstream>

#include <pairix_fake.h>

#include "frame/bluetooth_module.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "navigation/gps_info_view.h"
#include "navigation/sat_info_view.h"
#include "resources/resource.h"
#include "temp_root.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

using testhost::Host;

namespace {

CMainFrame* Frame() { return GetMainFrame(); }

// Replaces the whole profile, so it belongs before RunProgram. The temporary stream closes at the
// end of the statement, which puts the text on disk before the program reads it. Each value is a
// full line such as "NaviView=dword:3\n".
void WriteSettings(const testhost::FreshDataRoot& root, const std::string& values) {
  std::ofstream(root.Path() / "registry.ini") << "[Software\\Brisel\\Kavio\\Settings]\n" << values;
}

TEST(MainFrame, FreshInstallationStartsWithTheDefaults) {
  testhost::FreshDataRoot root;
  // nonUsLocale is derived from the system locale, so the test fixes the locale instead of
  // depending on the machine. The nullopt at the end removes the override for the tests that
  // follow.
  platform::SetSystemLocaleName("en_US.UTF-8");
  Host::RunProgram(theApp, {}, [&](Host& h) {
    ASSERT_TRUE(h.InitResult());
    h.Do([] {
      const CMainFrame* f = Frame();
      EXPECT_EQ(f->naviView, 1);
      EXPECT_EQ(f->serverSite, 0);
      EXPECT_EQ(f->trackingId, CString(u"0000"));
      EXPECT_EQ(f->trackingPeriod, 30);
      EXPECT_EQ(f->autoRoute, 0);
      EXPECT_EQ(f->headingUp, 0);
      EXPECT_EQ(f->voiceStyle, 1);
      EXPECT_EQ(f->voiceFolder, CString(u"\\Program Files\\Kavio\\"));
      EXPECT_EQ(f->routeOption, 0);
      EXPECT_EQ(f->nonUsLocale, 0);
      EXPECT_EQ(f->nightView, 0);
      EXPECT_EQ(f->trickle, 0);
      EXPECT_EQ(f->birdView, 0);
      EXPECT_EQ(f->baudRate, 4800);
      EXPECT_EQ(f->useBluetooth, 0);
      // With Bluetooth off there is nothing to pair, so the port counts as ready from the start.
      // It starts as 0 when the Bluetooth setting is on.
      EXPECT_EQ(f->btPortReady, 1);
      EXPECT_EQ(f->portName, CString(u"COM1:"));
      EXPECT_EQ(f->poiSearchRadius, 12);
      EXPECT_EQ(f->poiResultLimit, 30);
      EXPECT_EQ(f->currentView, 0);
      EXPECT_EQ(f->gpsState, 1);
      EXPECT_NE(f->btModule, nullptr);
    });
  });
  // Reading the settings writes none of them.
  EXPECT_EQ(ReadFile(root.Path() / "registry.ini").find("Settings"), std::string::npos);
  platform::SetSystemLocaleName(std::nullopt);
}

// Each case gets a new data root and its own start of the program, because the derived fields are
// worked out from the settings and the locale while the frame starts.
TEST(MainFrame, SettingsAndTheFieldsDerivedFromThem) {
  const struct {
    const char* values;
    const char* locale;
    std::function<void(const CMainFrame*)> check;
  } cases[] = {
      {"VoiceStyle=dword:2\n", "en_US",
       [](const CMainFrame* f) { EXPECT_EQ(f->voiceFolder, CString(u"\\Program Files\\Kavio\\Custom\\")); }},
      {"VoiceStyle=dword:0\n", "en_US",
       [](const CMainFrame* f) { EXPECT_EQ(f->voiceFolder, CString(u"\\Program Files\\Kavio\\")); }},
      {"", "fi_FI.UTF-8", [](const CMainFrame* f) { EXPECT_EQ(f->nonUsLocale, 1); }},
      {"Bleutooth=dword:1\nBaudRate=dword:9600\n", "en_US",
       [](const CMainFrame* f) {
         EXPECT_EQ(f->useBluetooth, 1);
         // Bluetooth is on but nothing is paired yet. A successful ConnectBluetoothGps sets this
         // to 1.
         EXPECT_EQ(f->btPortReady, 0);
         EXPECT_EQ(f->baudRate, 9600);
       }},
      {"BaudRate=dword:fast\nNaviView=sz:\"2\"\nmTracking_Period=dword:-\n", "en_US",
       [](const CMainFrame* f) {
         // Three kinds of unreadable value fall back to the defaults: a dword that is a word, a
         // number stored as sz, and a dword without digits. None of them stops the start.
         EXPECT_EQ(f->baudRate, 4800);
         EXPECT_EQ(f->naviView, 1);
         EXPECT_EQ(f->trackingPeriod, 30);
       }},
      {"SysColor=dword:1\nmTracking_ID=sz:\"4711\"\nRouteOption=dword:2\n", "en_US",
       [](const CMainFrame* f) {
         EXPECT_EQ(f->nightView, 1);
         EXPECT_EQ(f->trackingId, CString(u"4711"));
         EXPECT_EQ(f->routeOption, 2);
       }},
  };
  for (const auto& c : cases) {
    testhost::FreshDataRoot root;
    WriteSettings(root, c.values);
    platform::SetSystemLocaleName(c.locale);
    Host::RunProgram(theApp, {}, [&](Host& h) {
      ASSERT_TRUE(h.InitResult()) << c.values;
      h.Do([&] { c.check(Frame()); });
    });
  }
  platform::SetSystemLocaleName(std::nullopt);
}

// A hand-edited profile with whole-number settings outside what they can mean: the program
// starts on it, each setting reads as the nearest value it can use (a switch as on, a
// value from a list as its default) and the map looks exactly as with those values stored.
// The user's values stay in the profile.
TEST(MainFrame, SettingsOutsideTheirRangeReadAsValuesTheProgramCanUse) {
  const struct {
    // The numbers are stored unsigned but read as signed 32-bit values. 4294967295 is -1 and
    // 4294967291 is -5, so VoiceStyle goes up to 0. 2147483648 is the lowest int, which AutoRoute
    // raises to its lower limit of -1, while 2147483647 comes down to 1000.
    const char* stored;
    // Settings that fall back to their default are left out here. BaudRate 5000 is not a rate from
    // the list, so the first case expects 4800, which a profile without BaudRate gives as well.
    const char* usable;
    // ColorScheme and OpenDialog are not among these values. What they do to the map is covered by
    // the comparison of the two screens.
    std::vector<int> read;  // frame: NaviView .. Bleutooth in reading order; view: period, country, state
  } cases[] = {
      {"NaviView=dword:9\nmServer=dword:7\nmTracking_Period=dword:45\nAutoRoute=dword:2147483647\n"
       "HeadingUp=dword:5\nVoiceStyle=dword:9\nRouteOption=dword:7\nSysColor=dword:3\nTrickle=dword:4\n"
       "BirdView=dword:1000\nBaudRate=dword:5000\nBleutooth=dword:2\nColorScheme=dword:9\nOpenDialog=dword:2\n"
       "CountryIndex=dword:99\nStateIndex=dword:4000000000\n",
       "NaviView=dword:3\nmServer=dword:1\nAutoRoute=dword:1000\nHeadingUp=dword:1\nVoiceStyle=dword:2\n"
       "RouteOption=dword:2\nSysColor=dword:1\nTrickle=dword:1\nBirdView=dword:2\nBleutooth=dword:1\n",
       {3, 1, 30, 1000, 1, 2, 2, 1, 1, 2, 4800, 1, 30, 0, 4}},
      {"NaviView=dword:4294967295\nmTracking_Period=dword:0\nAutoRoute=dword:2147483648\n"
       "VoiceStyle=dword:4294967291\nRouteOption=dword:4294967295\nBirdView=dword:2147483648\n"
       "BaudRate=dword:4294967295\nColorScheme=dword:4294967295\nCountryIndex=dword:4294967295\n"
       "StateIndex=dword:4294967295\n",
       "NaviView=dword:0\nAutoRoute=dword:4294967295\nVoiceStyle=dword:0\n",
       {0, 0, 30, -1, 0, 0, 0, 0, 0, 0, 4800, 0, 30, 0, 4}},
  };
  int shot = 0;
  // Starts the program once on a sample town of its own, so the stored and the usable profile
  // cannot affect each other. The fields come back through `read` and the screen as the return
  // value. `shot` is shared by reference and numbers the screenshots on across all the runs.
  auto run = [&shot](const char* values, std::vector<int>* read) {
    kaviotest::SampleTown town;
    WriteSettings(town.root, values);
    Host::Capture shown;
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      ASSERT_TRUE(h.InitResult());
      // An open dialog would cover part of the map and spoil the pixel comparison.
      ASSERT_EQ(h.ModalDepth(), 0u);
      *read = h.Query<std::vector<int>>([] {
        const CMainFrame* f = Frame();
        const CMapView* v = f->MapView();
        return std::vector<int>{f->naviView,
                                f->serverSite,
                                f->trackingPeriod,
                                f->autoRoute,
                                f->headingUp,
                                f->voiceStyle,
                                f->routeOption,
                                f->nightView,
                                f->trickle,
                                f->birdView,
                                f->baudRate,
                                f->useBluetooth,
                                v->places.trackingPeriod,
                                v->address.countryIndex,
                                v->address.stateIndex};
      });
      shown = h.CaptureScreen();
      std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
      h.Screenshot(KAVIO_SCREENSHOT_DIR "/settings-out-of-range-" + std::to_string(shot++) + ".png");
    });
    const std::string after = ReadFile(town.root.Path() / "registry.ini");
    std::istringstream lines(values);
    // The profile is read again after the program has ended, so a corrected value written back at
    // the start or at the exit would be found. Each line must still be there exactly as it was
    // given.
    for (std::string line; std::getline(lines, line);) EXPECT_NE(after.find(line), std::string::npos) << line;
    return shown;
  };
  for (const auto& c : cases) {
    std::vector<int> read, readUsable;
    const Host::Capture fromStored = run(c.stored, &read);
    EXPECT_EQ(read, c.read) << c.stored;
    const Host::Capture fromUsable = run(c.usable, &readUsable);
    // The usable profile must read as the same numbers. Otherwise equal screens would only show
    // that both profiles were changed in the same way.
    EXPECT_EQ(readUsable, c.read) << c.usable;
    EXPECT_TRUE(fromStored.pixels == fromUsable.pixels) << c.stored;
  }
}

// Without the module, or with one that lacks an export, the frame is refused: the message,
// then the program ends with no window, a failing exit status and the profile as it was.
TEST(MainFrame, MissingModuleOrExportEndsTheProgram) {
  const struct {
    const char* module;
    const char16_t* message;
  } cases[] = {
      {"/nonexistent/libPairix.so", u"BT: Loading PairixPPC.dll failed !"},
      {PAIRIX_MODULE_WITHOUT_PAIR, u"BT: Loading BTDevicePair API failed !"},
  };
  for (const auto& c : cases) {
    testhost::FreshDataRoot root;
    // The profile has something in it, so the comparison at the end notices both a lost setting
    // and an added one.
    WriteSettings(root, "NaviView=dword:3\n");
    const std::string before = ReadFile(root.Path() / "registry.ini");
    // The frame binds the module while it is created, so the path has to be replaced before
    // RunProgram. The empty path afterwards gives later tests the usual module again.
    platform::SetLibraryPath(kBluetoothModuleName, c.module);
    Host::RunProgram(theApp, {}, [&](Host& h) {
      ASSERT_EQ(h.ModalDepth(), 1u);
      EXPECT_EQ(h.ControlText(IDC_STATIC), CString(c.message));
      h.Tap(h.ControlCentre(IDOK));
      // The message box is modal inside the start, so the start has a result only once OK has
      // closed it.
      EXPECT_FALSE(h.InitResult());
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_TRUE(h.Query<bool>([] { return AfxGetMainWnd() == nullptr; }));
      EXPECT_NE(h.Query<int>([] { return theApp.ExitInstance(); }), 0);
    });
    EXPECT_EQ(ReadFile(root.Path() / "registry.ini"), before);
    platform::SetLibraryPath(kBluetoothModuleName, {});
  }
}

// SendMessage returns after the handler has run, so the caller can check the effect at once. The
// id alone in wParam leaves the high word 0, as for a menu command.
void Command(Host& h, UINT id) {
  h.Do([id] { Frame()->SendMessage(WM_COMMAND, id); });
}

// The module's test entry that replaces its Bluetooth backend by a scripted one.
class FakeBluetooth {
 public:
  // Opening a library that is already loaded gives the same image with one more reference. A
  // backend replaced through this handle is therefore the one the frame's own calls reach.
  FakeBluetooth() : module_(dlopen(PAIRIX_MODULE, RTLD_NOW | RTLD_LOCAL)) {
    useFake_ = reinterpret_cast<PairixUseFakeFn>(dlsym(module_, "PairixInternalUseFake"));
  }
  // The null configuration takes the fake out again. That has to come before dlclose, as useFake_
  // points into the module.
  ~FakeBluetooth() {
    useFake_(nullptr);
    dlclose(module_);
  }
  // The configuration refers to the device list and the clock by pointer, so both have to outlive
  // the module calls that use them.
  void Use(const PairixFakeConfig& config) { useFake_(&config); }
  // The log starts zeroed and is filled by the module, so each call gives the state at that
  // moment.
  PairixFakeLog Log() {
    PairixFakeLog log{};
    reinterpret_cast<PairixFakeLogFn>(dlsym(module_, "PairixInternalFakeLog"))(&log);
    return log;
  }

 private:
  void* module_;
  PairixUseFakeFn useFake_;
};

TEST(MainFrame, ConnectBluetoothGpsWithTheFakeReceiver) {
  // The last name differs from the first by a trailing blank only. It must not count as a
  // receiver, which shows that names are compared in full.
  const PairixFakeDevice xs{"Brisel Vela-XS", 0x1111, 0}, xr{"Brisel Vela-XR", 0x2222, 0},
      xsBlank{"Brisel Vela-XS ", 0x3333, 0};
  const struct {
    const char* what;
    std::vector<PairixFakeDevice> devices;
    // One refusal still ends in a pairing and two end in the error, so the frame tries a second
    // time before it gives up.
    int pairRefusals;
    // Bit n stands for port COMn. 0b110 takes ports 1 and 2, so the first free one is COM3:, and
    // 0x3FE has bits 1 to 9 set, which leaves no port.
    uint32_t takenPorts;
    const char16_t* message;  // null: paired
    const char16_t* port;
  } cases[] = {
      {"first name found", {xs}, 0, 0, nullptr, u"COM1:"},
      {"second name found", {xr}, 0, 0, nullptr, u"COM1:"},
      {"ports 1 and 2 taken", {xs}, 1, 0b110, nullptr, u"COM3:"},
      {"no receiver", {xsBlank}, 0, 0, u"BT: Can not find Brisel GPS receiver !", nullptr},
      {"pairing refused", {xs}, 2, 0, u"BT: Pair device error !", nullptr},
      {"no free port", {xs}, 0, 0x3FE, u"BT: Get port error !", nullptr},
  };
  testhost::FreshDataRoot root;
  FakeBluetooth fake;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    for (const auto& c : cases) {
      PairixFakeConfig config;
      config.radioMode = 1;
      config.devices = c.devices.data();
      config.deviceCount = static_cast<int32_t>(c.devices.size());
      config.pairRefusals = c.pairRefusals;
      config.takenPorts = c.takenPorts;
      config.clock = &h.Clock();
      fake.Use(config);
      // All cases share one running program, so each starts by setting the port and the ready flag
      // back. COM9: is not the result of any successful case, so a port left alone can be told
      // from one that was written.
      h.Do([] {
        AfxGetApp()->WriteProfileString(u"Settings", u"ComPort", u"COM9:");
        Frame()->portName = u"COM9:";
        Frame()->btPortReady = 0;
      });
      const int cursorsBefore = h.Query<int>([] { return ui::WaitCursorCount(); });
      // On a failure the call is still inside its message box when Do returns, and it finishes
      // only after the tap on OK below.
      h.Do([] { Frame()->ConnectBluetoothGps(); });
      if (c.message) {
        ASSERT_EQ(h.ModalDepth(), 1u) << c.what;
        EXPECT_EQ(h.ControlText(IDC_STATIC), CString(c.message)) << c.what;
        h.Tap(h.ControlCentre(IDOK));
      }
      EXPECT_EQ(h.ModalDepth(), 0u) << c.what;
      // The count goes up with each wait cursor shown and does not come down, so one more means
      // that it was shown once. The depth of 0 then tells that it was taken away again, after a
      // failure too.
      EXPECT_EQ(h.Query<int>([] { return ui::WaitCursorCount(); }), cursorsBefore + 1);
      EXPECT_EQ(h.Query<int>([] { return ui::WaitCursorDepth(); }), 0);
      // A failed attempt leaves the port in the frame and in the profile as it was, and the flag
      // at 0.
      const CString expected = c.port ? c.port : u"COM9:";
      EXPECT_EQ(h.Query<CString>([] { return Frame()->portName; }), expected) << c.what;
      EXPECT_EQ(h.Query<CString>([] { return AfxGetApp()->GetProfileString(u"Settings", u"ComPort"); }), expected);
      EXPECT_EQ(h.Query<int>([] { return Frame()->btPortReady; }), c.port ? 1 : 0) << c.what;
    }
  });
  EXPECT_NE(ReadFile(root.Path() / "registry.ini").find("cPage=dword:1"), std::string::npos);
}

// Switching Bluetooth off releases the paired receiver's port; switching it on leaves the
// pairing to the next GPS start.
TEST(MainFrame, ToggleBluetoothClosesThePairedPortAndStoresTheSwitch) {
  testhost::FreshDataRoot root;
  FakeBluetooth fake;
  const PairixFakeDevice xs{"Brisel Vela-XS", 0x1111, 0};
  Host::RunProgram(theApp, {}, [&](Host& h) {
    PairixFakeConfig config;
    config.radioMode = 1;
    config.devices = &xs;
    config.deviceCount = 1;
    config.clock = &h.Clock();
    fake.Use(config);
    h.Do([] {
      // The switch is set in the frame without the profile, so the Bleutooth values read further
      // down can come only from the command.
      Frame()->useBluetooth = 1;
      Frame()->ConnectBluetoothGps();
    });
    // Bit 1 is COM1:, the port just paired. Without it the check that the port is released would
    // prove nothing, so the test stops here.
    ASSERT_EQ(fake.Log().registeredPorts, 1u << 1);
    Command(h, ID_GPS_BLUETOOTH);
    EXPECT_EQ(fake.Log().registeredPorts, 0u);
    // Both fields are packed into one number, the switch as tens and the ready flag as units: 1 is
    // off and ready, 10 is on and still to be paired.
    EXPECT_EQ(h.Query<int>([] { return Frame()->useBluetooth * 10 + Frame()->btPortReady; }), 1);
    EXPECT_EQ(h.Query<int>([] { return int(AfxGetApp()->GetProfileInt(u"Settings", u"Bleutooth", -1)); }), 0);
    Command(h, ID_GPS_BLUETOOTH);
    EXPECT_EQ(h.Query<int>([] { return Frame()->useBluetooth * 10 + Frame()->btPortReady; }), 10);
    EXPECT_EQ(h.Query<int>([] { return int(AfxGetApp()->GetProfileInt(u"Settings", u"Bleutooth", -1)); }), 1);
  });
}

// The panel's mode goes to the frame and the setting; the box does not fit a small view.
TEST(MainFrame, NavigationPanelModeGoesToTheFrameAndTheSetting) {
  const struct {
    int screenHeight;
    int mode;
    int shown;    // the frame's mode; -1: it keeps its first one, 1
    // At a height of 240, mode 2 does not fit, so the frame stays at 1 and writes nothing, while
    // mode 3 fits and goes through. Mode 0 hides the panel in the view but is not passed on, so
    // the user's last mode survives.
    int written;  // the setting; -1: not written, as the frame's mode did not change
  } cases[] = {{320, 2, 2, 2}, {240, 2, 1, -1}, {240, 3, 3, 3}, {320, 0, -1, -1}};
  for (const auto& c : cases) {
    testhost::FreshDataRoot root;
    testhost::HostOptions options;
    options.height = c.screenHeight;
    Host::RunProgram(
        theApp, {},
        [&](Host& h) {
          h.Do([&] { static_cast<CMapView*>(Frame()->GetActiveView())->UpdateNavPanel(TRUE, c.mode); });
          // The view takes the requested mode in all the cases, even where the frame keeps its
          // own.
          EXPECT_EQ(h.Query<int>([] { return static_cast<CMapView*>(Frame()->GetActiveView())->naviMode; }), c.mode);
          EXPECT_EQ(h.Query<int>([] { return Frame()->naviView; }), c.shown < 0 ? 1 : c.shown);
          // The default of -1 is not a mode, so it shows that the setting is missing from the
          // profile.
          EXPECT_EQ(h.Query<int>([] { return int(AfxGetApp()->GetProfileInt(u"Settings", u"NaviView", -1)); }),
                    c.written);
        },
        options);
  }
}

// The active view and the control ids of the others (0 map, 1 GPS information, 2 satellites).
struct ViewState {
  const CRuntimeClass* active = nullptr;
  int current = -1;
  const CWnd* byIndex[3] = {};
  bool operator==(const ViewState&) const = default;
};

// The active view has the id AFX_IDW_PANE_FIRST instead of its index, so it is found through
// `active` and not in its slot of byIndex. The other views are found by index once they have been
// created.
ViewState Views() {
  ViewState s;
  s.active = Frame()->GetActiveView()->GetRuntimeClass();
  s.current = Frame()->currentView;
  for (int i = 0; i < 3; ++i) s.byIndex[i] = Frame()->GetDlgItem(i);
  return s;
}

TEST(MainFrame, ViewsAreCreatedOnceAndSwitchedByTheirCommandsAndTaps) {
  testhost::FreshDataRoot root;
  // COM4: differs from the default COM1:, so the check after the return to the map can tell that
  // the stored port was read.
  WriteSettings(root, "ComPort=sz:\"COM4:\"\n");
  Host::RunProgram(theApp, {}, [&](Host& h) {
    // Activated, the program covers the whole screen, as on the device.
    h.Do([] { Frame()->SendMessage(WM_ACTIVATE, WA_ACTIVE); });
    h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/map-view-active.png");
    // The addresses of the views are kept and compared later: a view created a second time would
    // have another one.
    const CWnd* map = h.Query<CWnd*>([] { return Frame()->GetActiveView(); });
    // "GPS Information" from the map shows the satellite view.
    Command(h, ID_VIEW_GPS_INFORMATION);
    ViewState s = h.Query<ViewState>(Views);
    EXPECT_EQ(s.active, RUNTIME_CLASS(CSatInfoView));
    EXPECT_EQ(s.current, 2);
    EXPECT_EQ(s.byIndex[0], map);
    const CWnd* satellites = h.Query<CWnd*>([] { return Frame()->GetActiveView(); });
    // An MFC frame fits the child with this id into its client area. A switch therefore has to
    // give the id to the new view and an index to the old one, or the hidden view would be laid
    // out instead.
    EXPECT_EQ(h.Query<int>([] { return Frame()->GetActiveView()->GetDlgCtrlID(); }), int(AFX_IDW_PANE_FIRST));
    EXPECT_TRUE(h.Query<bool>(
        [] { return Frame()->GetActiveView()->IsWindowVisible() && !Frame()->GetDlgItem(0)->IsWindowVisible(); }));
    h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/satellite-view.png");
    // A tap on the satellite view shows the GPS information view; a tap there, the map.
    h.Tap(120, 150);
    s = h.Query<ViewState>(Views);
    EXPECT_EQ(s.active, RUNTIME_CLASS(CGpsInfoView));
    EXPECT_EQ(s.current, 1);
    EXPECT_EQ(s.byIndex[0], map);
    // The satellite view has given up the pane id and is found under its index 2, as the same
    // window as before.
    EXPECT_EQ(s.byIndex[2], satellites);
    const CWnd* gpsInfo = h.Query<CWnd*>([] { return Frame()->GetActiveView(); });
    h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/gps-info-view.png");
    h.Tap(120, 150);
    s = h.Query<ViewState>(Views);
    EXPECT_EQ(s.active, RUNTIME_CLASS(CMapView));
    EXPECT_EQ(s.current, 0);
    // The first switch to the map reads the port setting once.
    EXPECT_EQ(h.Query<CString>([] { return Frame()->portName; }), CString(u"COM4:"));
    EXPECT_EQ(h.Query<int>([] { return Frame()->reloadPort; }), 0);
    EXPECT_EQ(s.byIndex[1], gpsInfo);
    EXPECT_EQ(s.byIndex[2], satellites);
    // The toggles reuse the views: from either GPS view "GPS Information" returns to the map.
    Command(h, ID_VIEW_GPS_INFO);
    EXPECT_EQ(h.Query<CWnd*>([] { return Frame()->GetActiveView(); }), gpsInfo);
    Command(h, ID_VIEW_GPS_INFORMATION);
    EXPECT_EQ(h.Query<CWnd*>([] { return Frame()->GetActiveView(); }), map);
    Command(h, ID_VIEW_GPS_INFO);
    // The same command leads to the GPS information view and back, so sending it twice ends on the
    // map.
    Command(h, ID_VIEW_GPS_INFO);
    s = h.Query<ViewState>(Views);
    EXPECT_EQ(s.active, RUNTIME_CLASS(CMapView));
    EXPECT_EQ(s.current, 0);
    // Both GPS views belong to the document of the map view.
    EXPECT_EQ(h.Query<size_t>([] { return Frame()->GetActiveDocument()->Views().size(); }), 3u);
  });
}

TEST(MainFrame, FrameCoversTheVisibleDesktopWhenTheSettingsChange) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    const auto frameRect = [] {
      CRect r;
      Frame()->GetWindowRect(r);
      return r;
    };
    // The bars at the top and the bottom take 26 pixels each of the 320, so the frame runs from 26
    // to 294.
    EXPECT_EQ(h.Query<CRect>(frameRect), CRect(0, 26, 240, 294));
    h.Do([] {
      SHFullScreen(Frame()->m_hWnd, SHFS_HIDETASKBAR);
      // Hiding the bar does not resize the frame by itself: the frame measures the desktop again
      // on this message. It is posted, so it is handled after the lambda has returned and before
      // the next query.
      Frame()->PostMessage(WM_SETTINGCHANGE);
    });
    EXPECT_EQ(h.Query<CRect>(frameRect), CRect(0, 0, 240, 320));
    // The view has to follow the frame, or the map would keep its old size inside the larger
    // window.
    EXPECT_EQ(h.Query<CRect>([] {
      CRect r;
      Frame()->GetActiveView()->GetWindowRect(r);
      return r;
    }),
              CRect(0, 0, 240, 320));
    h.Do([] {
      SHFullScreen(Frame()->m_hWnd, SHFS_SHOWTASKBAR);
      Frame()->PostMessage(WM_SETTINGCHANGE);
    });
    EXPECT_EQ(h.Query<CRect>(frameRect), CRect(0, 26, 240, 294));
  });
}

// Timer 101 keeps the device awake on mains: each tick records its key event.
int TicksIn(Host& h, uint64_t ms) {
  platform::TakeDeviceCalls();
  h.Advance(ms);
  int ticks = 0;
  for (const std::string& call : platform::TakeDeviceCalls())
    ticks += call.rfind("keybd_event", 0) == 0 && call.find("0x6") == std::string::npos;
  return ticks;
}

// gpsOn is set before the message is sent, because the activation handler decides by it whether
// the timer runs.
void Activate(Host& h, UINT state, int gpsOn) {
  h.Do([=] {
    Frame()->gpsOn = gpsOn;
    Frame()->SendMessage(WM_ACTIVATE, state);
  });
}

TEST(MainFrame, Timer101RestartsOnActivationOnlyWhileTheGpsIsOn) {
  testhost::FreshDataRoot root;
  // The key events are recorded on mains power, so without this status a running timer would count
  // as stopped. It is set back at the end for the other tests.
  platform::SetPowerStatus(AC_LINE_ONLINE);
  Host::RunProgram(theApp, {}, [&](Host& h) {
    Activate(h, WA_ACTIVE, 0);
    EXPECT_EQ(TicksIn(h, 3000), 0);
    Activate(h, WA_ACTIVE, 1);
    // Three ticks in 3000 ms make a period of one second. Activation must also leave a single
    // timer running, as a second one would raise the count.
    EXPECT_EQ(TicksIn(h, 3000), 3);
    // Deactivated with the GPS on, the timer goes on; with it off, it stops.
    Activate(h, WA_INACTIVE, 1);
    EXPECT_EQ(TicksIn(h, 2000), 2);
    Activate(h, WA_INACTIVE, 0);
    EXPECT_EQ(TicksIn(h, 2000), 0);
  });
  platform::SetPowerStatus(AC_LINE_UNKNOWN);
}

}  // namespace
