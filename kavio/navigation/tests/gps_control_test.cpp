// The frame's GPS control on the real program: the question, the receiver commands on a
// pseudo-terminal, the GPS state from the published fix, the watch over a silent port,
// the pickers and the settings they write, and the clock from the first valid ticks.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>

#include <poll.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include <pairix_bus.h>
#include <pairix_fake.h>

#include "bluez_mock.h"
#include "frame/kavio_app.h"
#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/utility.h"
#include "navigation/nmea_receiver.h"
#include "nmea_support.h"
#include "platform/serial_port.h"
#include "platform/system_time.h"
#include "pseudo_terminal.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

using testhost::Host;

namespace {

// Runs theApp inside the test host and checks how the main frame and the global receiver behave
// together. The tests change and read the frame through h.Do and h.Query, answer its dialogs by
// taps and move time on with h.Advance. Receiver data arrives in one of two ways: as bytes on a
// pseudo-terminal that a running worker reads, or as a fix handed straight to
// theNmeaReceiver.Publish with no worker. The receiver outlives a single program run, so the
// fixture stops and clears it after each test.
CMainFrame* Frame() { return GetMainFrame(); }

// The middle of the top-left button, in the map view's client area.
constexpr int kGpsButtonMiddle = 16;

// A missing registry.ini gives an empty string, so a search for a key then ends in npos, just as
// it does for a key that was never written.
std::string Settings(const testhost::FreshDataRoot& root) {
  std::ifstream in(root.Path() / "registry.ini", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The message box's edit control keeps line feeds only.
CString EditText(std::u16string text) {
  std::erase(text, u'\r');
  return CString(text.c_str());
}

// Status and satellite count are what the state rules look at, so they are the parameters. The
// date and time are fixed at 2026-12-12 15:04:05, which the clock test compares field by field;
// members not set here are zero.
GpsFix FixWith(char status, int inUse) {
  GpsFix fix{};
  fix.status = status;
  fix.satellitesInUse = inUse;
  fix.latitude = 60.1;
  fix.longitude = 24.9;
  fix.year = 2026, fix.month = 12, fix.day = 12;
  fix.hour = 15, fix.minute = 4, fix.second = 5;
  return fix;
}

// The program's receiver with a port but no worker: the frame's requests go out at once.
class GpsControl : public ::testing::Test {
 protected:
  // The port name has to be mapped before a test starts the program and opens COM4:.
  void SetUp() override { pty.Register(u"COM4:"); }
  // The worker is stopped before its port is closed, so it is not left reading a closed port.
  // Clearing the fix keeps a status such as 'A' from reaching the next test. This also covers a
  // test that ends early on a failed assertion.
  void TearDown() override {
    theNmeaReceiver.StopAndWait();
    theNmeaReceiver.ClosePort();
    theNmeaReceiver.ResetFix();
  }
  // Sets the frame's fields and opens the port directly instead of going through TurnGpsOn. With
  // no worker reading, the fix changes just when a test publishes one or sets its status, so ticks
  // can be counted exactly.
  static void GpsOnWithoutWorker(Host& h) {
    ASSERT_TRUE(h.Query<BOOL>([] {
      Frame()->portName = u"COM4:";
      Frame()->gpsOn = 1;
      return theNmeaReceiver.OpenPort(u"COM4:", 4800, FALSE);
    }));
  }

  // Declared before the terminal, so the data directory exists when COM4: is registered in its
  // .ports file and is still there when the terminal is destroyed.
  testhost::FreshDataRoot root;
  PseudoTerminal pty;
};

TEST_F(GpsControl, QuestionTextsFollowTheStateAndTheThirdButtonInitialisesTheReceiver) {
  Host::RunProgram(theApp, {}, [&](Host& h) {
    struct Case {
      int gpsOn, state;
      const char16_t* text;
      bool initButton;
    };
    // The first line of the text follows gpsOn and the rest follows the state. State 1 gains "GPS
    // on." when the GPS is on, and state 4 is the row without the third button.
    const Case cases[] = {
        {0, 1, u"POWER ON GPS?\r\n\r\nNo GPS signal\r\nPlease check GPS connections.", true},
        {1, 1, u"POWER OFF GPS?\r\n\r\nNo GPS signal\r\nPlease check GPS connections.\r\nGPS on.", true},
        {1, 2,
         u"POWER OFF GPS?\r\n\r\nAcquiring GPS data...\r\nPlease wait for 90 seconds. If still no fix, go to an open "
         u"area where your GPS receiver can have the maximum exposure to the sky.",
         true},
        {1, 4, u"POWER OFF GPS?\r\n\r\nGPS is tracking\r\nFor more details, use:\r\nView->GPS Info.", false},
    };
    for (const Case& c : cases) {
      h.Do([&] {
        Frame()->gpsOn = c.gpsOn;
        Frame()->gpsState = c.state;
        // The command opens a modal message box. Posting it lets h.Do return while the box is up;
        // sending it would wait for the answer that the test has yet to give.
        Frame()->PostMessage(WM_COMMAND, ID_GPS_ON_OFF);
      });
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
      EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), EditText(c.text));
      EXPECT_EQ(h.ControlVisible(IDC_MESSAGE_EXTRA1), c.initButton);
      h.Tap(h.ControlCentre(IDCANCEL));
      EXPECT_EQ(h.ModalDepth(), 0u);
    }

    // GPS off: the third button writes the initialisation, shows its notice for 2000 ms
    // and asks again.
    h.Do([] {
      // The last table row left the GPS on in state 4, so both fields are put back to off and no
      // signal.
      Frame()->gpsOn = 0;
      Frame()->gpsState = 1;
      // The switch to the map view reads the port from the profile when it is marked for
      // reloading (the view's first update has read it already).
      AfxGetApp()->WriteProfileString(u"Settings", u"ComPort", u"COM4:");
      Frame()->reloadPort = 1;
      Frame()->PostMessage(WM_COMMAND, ID_GPS_ON_OFF);
    });
    h.Tap(h.ControlCentre(IDC_MESSAGE_EXTRA1));
    EXPECT_EQ(pty.Received(), "$PSRF104,0.0,0.0,0.0,96000,100,100,12,4*04\r\n");
    EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(u"GPS Initialization OK!"));
    h.Advance(2000);
    EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT),
              EditText(u"POWER ON GPS?\r\n\r\nNo GPS signal\r\nPlease check GPS connections."));
    // Cancelling the repeated question leaves the GPS off: the initialisation alone does not turn
    // it on.
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.Query<int>([] { return Frame()->gpsOn; }), 0);
  });
}

TEST_F(GpsControl, GpsOnThroughTheQuestionFollowsTheReceiverUntilTurnedOff) {
  Host::RunProgram(theApp, {}, [&](Host& h) {
    h.Do([] {
      // The port goes into both the profile and the frame, so a reload from the profile gives the
      // same name.
      AfxGetApp()->WriteProfileString(u"Settings", u"ComPort", u"COM4:");
      Frame()->portName = u"COM4:";
      Frame()->PostMessage(WM_COMMAND, ID_GPS_ON_OFF);
    });
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.Query<int>([] { return Frame()->gpsOn; }), 1);
    EXPECT_TRUE(theNmeaReceiver.IsRunning());

    nmea_test::ReceiverModel model("GP", {2026, 12, 12, 15, 4, 5}, 8);
    const std::string second = model.Second({60.17, 24.94, 20, 90});
    pty.Send(second);
    // The order makes the read predictable. The bytes must be buffered and the worker asleep on
    // the clock before time moves; 300 ms then wakes it for one round, and the second wait lets
    // that round finish before the snapshot is taken.
    pty.WaitBuffered(second.size());
    h.Clock().WaitForSleepers(1);
    h.Advance(300);
    h.Clock().WaitForSleepers(1);
    const GpsFix fix = theNmeaReceiver.Snapshot();
    EXPECT_EQ(fix.status, 'A');
    EXPECT_NEAR(fix.latitude, 60.17, 1e-6);
    // The expected state is worked out from the count in the snapshot, with the same limits as the
    // state table further down: 6 or more gives 5, 4 or 5 gives 4, fewer gives 3.
    EXPECT_EQ(h.Query<int>([] {
      Frame()->UpdateGpsState();
      return Frame()->gpsState;
    }),
              fix.satellitesInUse >= 6   ? 5
              : fix.satellitesInUse >= 4 ? 4
                                         : 3);

    // Tracking: two buttons; yes stops the worker, then the port closes.
    h.Do([] { Frame()->PostMessage(WM_COMMAND, ID_GPS_ON_OFF); });
    EXPECT_FALSE(h.ControlVisible(IDC_MESSAGE_EXTRA1));
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.Query<int>([] { return Frame()->gpsOn; }), 0);
    EXPECT_EQ(h.Query<int>([] { return Frame()->gpsState; }), 1);
    EXPECT_FALSE(theNmeaReceiver.IsRunning());
    EXPECT_FALSE(theNmeaReceiver.IsPortOpen());
  });
}

// The GPS is left on when the test body returns, so stopping the worker and closing the port falls
// to the program's own shutdown. The checks come after RunProgram for that reason, and before
// TearDown would do the same work.
TEST_F(GpsControl, TheGpsGoesOffWithTheFrame) {
  Host::RunProgram(theApp, {}, [&](Host& h) {
    h.Do([] {
      Frame()->portName = u"COM4:";
      Frame()->TurnGpsOn();
    });
    ASSERT_TRUE(theNmeaReceiver.IsRunning());
  });
  EXPECT_FALSE(theNmeaReceiver.IsRunning());
  EXPECT_FALSE(theNmeaReceiver.IsPortOpen());
}

TEST_F(GpsControl, StateComesFromTheStatusAndTheSatellitesInUse) {
  Host::RunProgram(theApp, {}, [&](Host& h) {
    GpsOnWithoutWorker(h);
    struct Case {
      char status;
      int inUse, state;
    };
    // Statuses 'V' and 'Z' both mean state 2. For 'A' the count decides, with steps at 4 and 6: 3
    // gives 3, 5 still gives 4, and 6 gives 5. The statuses 'X' and '0' give state 1 even though
    // the GPS is on.
    const Case cases[] = {{'V', 0, 2}, {'Z', 0, 2},  {'A', 3, 3}, {'A', 4, 4}, {'A', 5, 4},
                          {'A', 6, 5}, {'A', 12, 5}, {'X', 0, 1}, {'0', 0, 1}};
    for (const Case& c : cases) {
      theNmeaReceiver.Publish(FixWith(c.status, c.inUse));
      EXPECT_EQ(h.Query<int>([] {
        // SendMessage returns after the command has been handled, so gpsState can be read on the
        // next line.
        Frame()->SendMessage(WM_COMMAND, ID_GPS_STATE);
        return Frame()->gpsState;
      }),
                c.state)
          << c.status << " " << c.inUse;
    }
    // Simulation is state 0; GPS off is state 1.
    h.Do([] { Frame()->simulationOn = 1; });
    EXPECT_EQ(h.Query<int>([] {
      Frame()->SendMessage(WM_COMMAND, ID_GPS_STATE);
      return Frame()->gpsState;
    }),
              0);
    h.Do([] {
      Frame()->simulationOn = 0;
      Frame()->gpsOn = 0;
    });
    EXPECT_EQ(h.Query<int>([] {
      Frame()->SendMessage(WM_COMMAND, ID_GPS_STATE);
      return Frame()->gpsState;
    }),
              1);
  });
}

TEST_F(GpsControl, TheFrameTickDrivesTheStateThroughTheMapViewWhileMapsAreOpen) {
  Host::RunProgram(theApp, {}, [&](Host& h) {
    GpsOnWithoutWorker(h);
    theNmeaReceiver.Publish(FixWith('A', 6));
    // Taking the requests also empties the list. Dropping what is there now makes the later count
    // cover this test's ticks alone.
    platform::TakeSystemTimeRequests();
    h.Do([] { Frame()->StartGpsTimer(); });
    // One second is one tick of the frame timer, which is why exactly one clock request is
    // expected below.
    h.Advance(1000);
    EXPECT_EQ(h.Query<int>([] { return Frame()->gpsState; }), 1);  // no maps: no state update
    EXPECT_EQ(platform::TakeSystemTimeRequests().size(), 1u);      // the clock step runs anyway
    // The flag is set by hand, with no map loaded; it is what lets the tick go on to the state
    // update. The same fix that left the state at 1 now gives 5 for its six satellites.
    h.Do([] { dynamic_cast<CKavio6Doc*>(Frame()->MapView()->GetDocument())->mapsOpen = 1; });
    h.Advance(1000);
    EXPECT_EQ(h.Query<int>([] { return Frame()->gpsState; }), 5);
    // The flag is taken back before the program closes, since no maps stand behind it.
    h.Do([] {
      dynamic_cast<CKavio6Doc*>(Frame()->MapView()->GetDocument())->mapsOpen = 0;
      Frame()->StopGps();
    });
  });
}

// Timer 101 drives the map view's tick, which sets the clock from a valid fix while no maps
// are open: after the GPS goes off through the question, time passes without any tick.
TEST_F(GpsControl, TheFrameTimerStopsWhenTheGpsGoesOff) {
  Host::RunProgram(theApp, {}, [&](Host& h) {
    GpsOnWithoutWorker(h);
    theNmeaReceiver.Publish(FixWith('A', 6));
    platform::TakeSystemTimeRequests();
    h.Do([] { Frame()->StartGpsTimer(); });
    h.Advance(1000);
    // Shows that the timer does set the clock while it runs; without this, the empty list at the
    // end would prove nothing.
    ASSERT_EQ(platform::TakeSystemTimeRequests().size(), 1u);

    h.Do([] { Frame()->PostMessage(WM_COMMAND, ID_GPS_ON_OFF); });
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.Query<int>([] { return Frame()->gpsOn; }), 0);
    // A valid fix is published again so that a missing tick is the one reason for an empty list.
    // The clock is set on three valid ticks and one has been used, so a timer still running would
    // add requests during these three seconds.
    theNmeaReceiver.Publish(FixWith('A', 6));
    h.Advance(3000);
    EXPECT_TRUE(platform::TakeSystemTimeRequests().empty());
  });
}

// "POWER ON GPS?" answered Yes on the default port, which names no device here: the user is told
// that no receiver is on it and where another port is chosen, on each try, by taps on the
// GPS button.
TEST_F(GpsControl, YesOnAPortWithoutDeviceSaysWhereToChooseOne) {
  // Run once upright and once sideways, because the button, the boxes and the taps all depend on
  // the screen size.
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    kaviotest::SampleTown town;
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          // The button's place is known in client coordinates, while taps use screen coordinates,
          // so the view converts the point.
          const CPoint gpsButton = h.Query<CPoint>([] {
            CPoint p(kGpsButtonMiddle, kGpsButtonMiddle);
            Frame()->MapView()->ClientToScreen(&p);
            return p;
          });
          // The second round shows that a failed start leaves the button and the question working.
          for (int attempt = 0; attempt < 2; ++attempt) {
            h.Tap(gpsButton);
            ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
            // The first 13 characters are exactly "POWER ON GPS?"; the text after them depends on
            // the GPS state and is not the concern here.
            EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT).Left(13), CString(u"POWER ON GPS?"));
            h.Tap(h.ControlCentre(IDOK));
            // Yes closes the question and brings up a second message box, so the dialog id is the
            // same and the text has to tell them apart.
            ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
            EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT),
                      EditText(u"No GPS receiver was found on COM1.\r\n\r\nChoose the receiver's port in Tools > "
                               u"Select Comm Port."));
            if (attempt == 0) {
              std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
              h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/gps-no-receiver-" + std::to_string(screen.width) +
                           "x" + std::to_string(screen.height) + ".png");
            }
            h.Tap(h.ControlCentre(IDOK));
            EXPECT_EQ(h.ModalDepth(), 0u);
            EXPECT_EQ(h.Query<int>([] { return Frame()->gpsOn; }), 0);
          }
        },
        screen);
  }
}

// A port the map names that does not open leaves the GPS off with the port's message on the
// status line; a user's file named as the port is not touched.
TEST_F(GpsControl, AMappedPortThatFailsIsReportedOnTheStatusLine) {
  const std::string notes = "my notes\n";
  std::ofstream(root.Path() / "notes.txt", std::ios::binary) << notes;
  // The name is mapped, but to an ordinary text file, so the lookup succeeds and opening it as a
  // serial port fails. COM9: in the table below has no mapping at all, which leads to the other
  // message and an empty status line.
  ASSERT_TRUE(platform::RegisterPort(u"COM5:", (root.Path() / "notes.txt").string()));
  Host::RunProgram(theApp, {}, [&](Host& h) {
    struct Case {
      const char16_t* port;
      const char16_t* statusLine;
      const char16_t* message;
    } cases[] = {
        {u"COM5:", u"Comm Open Error!",
         u"Comm Open Error! (COM5:)\r\n\r\nChoose the receiver's port in Tools > Select Comm Port."},
        {u"COM9:", u"",
         u"No GPS receiver was found on COM9.\r\n\r\nChoose the receiver's port in Tools > Select Comm Port."}};
    for (const Case& c : cases) {
      h.Do([&] {
        Frame()->portName = c.port;
        Frame()->PostMessage(WM_COMMAND, ID_GPS_ON_OFF);
      });
      h.Tap(h.ControlCentre(IDOK));
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
      EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), EditText(c.message)) << CString(c.port).ToUtf8();
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(h.Query<int>([] { return Frame()->gpsOn; }), 0) << CString(c.port).ToUtf8();
      // COM9: runs after COM5:, so its empty line also shows that the earlier error word does not
      // linger.
      EXPECT_EQ(h.Query<CString>([] { return Frame()->gpsStatusLine; }), CString(c.statusLine))
          << CString(c.port).ToUtf8();
    }
    // The next start that works takes the word away.
    h.Do([] {
      // The failing port is tried again first, because the COM9: row left the line empty and there
      // would be no word to take away.
      Frame()->portName = u"COM5:";
      Frame()->TurnGpsOn();
      Frame()->portName = u"COM4:";
      Frame()->TurnGpsOn();
    });
    EXPECT_EQ(h.Query<int>([] { return Frame()->gpsOn; }), 1);
    EXPECT_TRUE(h.Query<CString>([] { return Frame()->gpsStatusLine; }).IsEmpty());
    h.Do([] { Frame()->StopGps(); });
  });
  // Read after the program has ended, so writes made during shutdown would show as well.
  std::ifstream in(root.Path() / "notes.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), notes);
}

TEST_F(GpsControl, AnUnchangedStateIsPublishedAgainAfter121Ticks) {
  Host::RunProgram(theApp, {}, [&](Host& h) {
    GpsOnWithoutWorker(h);
    theNmeaReceiver.Publish(FixWith('V', 0));
    // The first update reports the change to state 2 and fills the status line. After the line is
    // emptied, the loop counts updates until it is filled again: 120 leave it empty and the 121st
    // writes it. The loop has no other end, so it relies on that repeat.
    auto ticksUntilPublished = [] {
      Frame()->UpdateGpsState();
      Frame()->gpsStatusLine.Empty();
      for (int tick = 1;; ++tick) {
        Frame()->UpdateGpsState();
        if (!Frame()->gpsStatusLine.IsEmpty()) return tick;
      }
    };
    EXPECT_EQ(h.Query<int>(ticksUntilPublished), 121);
    EXPECT_EQ(h.Query<CString>([] { return Frame()->gpsStatusLine; }), CString(u"Acquiring GPS Signal..."));
  });
}

TEST_F(GpsControl, SilentTicksReopenThePortAndGiveUpAtThe721stReopen) {
  Host::RunProgram(theApp, {}, [&](Host& h) {
    GpsOnWithoutWorker(h);
    h.Do([] {
      // No data has arrived, so each update counts as silent. Six leave the port alone and the
      // seventh reopens it, which the port being open afterwards confirms.
      for (int tick = 0; tick < 6; ++tick) Frame()->UpdateGpsState();
      EXPECT_EQ(Frame()->reopenCount, 0);
      Frame()->UpdateGpsState();
      EXPECT_EQ(Frame()->reopenCount, 1);
      EXPECT_TRUE(theNmeaReceiver.IsPortOpen());
      // Data in between starts the count again.
      theNmeaReceiver.Publish(FixWith('V', 0));
      Frame()->UpdateGpsState();
      EXPECT_EQ(Frame()->reopenCount, 0);
      // Puts the receiver back to silent; the published 'V' would otherwise keep counting as data.
      theNmeaReceiver.SetStatus('X');
      // The loop runs 720 times with 7 updates each, 5040 in all, and the GPS is still on at the
      // end. The next 7 reach the 721st reopen, where the frame turns the GPS off, closes the port
      // and clears the count.
      for (int reopen = 1; reopen < 721; ++reopen) {
        for (int tick = 0; tick < 7; ++tick) Frame()->UpdateGpsState();
      }
      EXPECT_EQ(Frame()->reopenCount, 720);
      EXPECT_EQ(Frame()->gpsOn, 1);
      for (int tick = 0; tick < 7; ++tick) Frame()->UpdateGpsState();
      EXPECT_EQ(Frame()->reopenCount, 0);
      EXPECT_EQ(Frame()->gpsOn, 0);
      EXPECT_FALSE(theNmeaReceiver.IsPortOpen());
    });
  });
}

TEST_F(GpsControl, TrickleSendsLowPowerOnceAndFullPowerEightTimesWhenTheFixDrops) {
  Host::RunProgram(theApp, {}, [&](Host& h) {
    GpsOnWithoutWorker(h);
    // The timer message is sent directly, so each call is exactly one tick and the clock need not
    // move.
    auto tick = [&] { h.Do([] { Frame()->SendMessage(WM_TIMER, kFrameTimer); }); };
    h.Do([] { Frame()->trickle = 1; });
    theNmeaReceiver.Publish(FixWith('A', 5));
    tick();
    tick();
    // Two ticks with a good fix give one command. Received hands over what has come in since the
    // previous call, so each comparison covers just the step before it.
    EXPECT_EQ(pty.Received(), "$PSRFLP,20,200,60,120,1,0,1800*2A\r\n");
    theNmeaReceiver.Publish(FixWith('V', 0));
    tick();
    tick();
    // All eight copies are expected after two ticks, so the number belongs to the loss of the fix
    // and does not grow with the ticks.
    std::string eight;
    for (int i = 0; i < 8; ++i) eight += "$PSRFLP,100,200,60,120,0,0,1800*18\r\n";
    EXPECT_EQ(pty.Received(), eight);
    // A new fix after the loss brings the low power command again: it is sent once for each return
    // of the fix, not once per run.
    theNmeaReceiver.Publish(FixWith('A', 5));
    tick();
    EXPECT_EQ(pty.Received(), "$PSRFLP,20,200,60,120,1,0,1800*2A\r\n");
  });
}

TEST(GpsCommands, ChecksumsOfTheReceiverCommandsAreRight) {
  for (std::string_view command :
       {std::string_view(kSirfLowPower), std::string_view(kSirfFullPower), std::string_view(kSirfInitialize)}) {
    const size_t star = command.find('*');
    ASSERT_NE(star, std::string_view::npos);
    unsigned sum = 0;
    // The checksum is the exclusive or of the characters between '$' and '*'. The text starts at
    // index 1, so star - 1 characters end just before the star.
    for (char c : command.substr(1, star - 1)) sum ^= static_cast<unsigned char>(c);
    // The result fits in one byte, so two hex digits and the terminating zero are enough.
    char digits[3];
    snprintf(digits, sizeof digits, "%02X", sum);
    // Compares everything after the star, so the line must end in a carriage return and line feed
    // with nothing behind them.
    EXPECT_EQ(command.substr(star + 1), std::string(digits) + "\r\n") << command;
  }
}

// Keeps what the frame passed to the picker. The initial row is -1 until a call arrives, which
// lets a test see that no picker was opened.
struct PickerCall {
  CString title;
  std::vector<CString> rows;
  int initial = -1;
};
PickerCall lastPicker;
int pickerAnswer = -1;
int RecordingPicker(CWnd*, LPCTSTR title, const CString* rows, int count, int initial) {
  // The rows are copied, because the test looks at them after the call that owns the array has
  // returned.
  lastPicker = {title, std::vector<CString>(rows, rows + count), initial};
  return pickerAnswer;
}

// The port picker lists the ports the map names (the fixture's COM4: and two more), in
// number order, after "Auto Select".
// The full menu popped up from the map, then a row of each level tapped by its text.
void OpenFullMenuItem(Host& h, std::initializer_list<const char16_t*> path) {
  h.Do([] { Frame()->PostMessage(WM_COMMAND, ID_MAPS_MENU); });
  for (const char16_t* text : path) {
    // Fetched anew for each level, since the previous tap has opened another menu.
    const std::vector<ui::MenuRowInfo> rows = h.MenuRows();
    // Searches from the back, so that when several rows share a text the last one in the list is
    // tapped.
    auto row = std::find_if(rows.rbegin(), rows.rend(), [&](const ui::MenuRowInfo& r) { return r.text == text; });
    ASSERT_NE(row, rows.rend()) << CString(text).ToUtf8();
    h.Tap(row->rect.CenterPoint());
  }
}

TEST_F(GpsControl, PortAndBaudPickersPreselectTheCurrentValueAndWriteTheChoice) {
  // The runner is shared by all program runs in this process. It is saved here and restored at the
  // end, so that later tests get the real dialog again.
  const CMainFrame::PickListRunner before = CMainFrame::pickListRunner;
  CMainFrame::pickListRunner = RecordingPicker;
  // COM12: is registered before COM2:, and would also come first in text order. The expected rows
  // therefore show sorting by number.
  ASSERT_TRUE(platform::RegisterPort(u"COM12:", "/dev/null"));
  ASSERT_TRUE(platform::RegisterPort(u"COM2:", "/dev/null"));
  Host::RunProgram(theApp, {}, [&](Host& h) {
    struct Case {
      const char16_t* port;
      int initial;
    };
    // With the rows Auto Select, COM2:, COM4: and COM12:, the name com12: finds row 3 despite its
    // lower case. COM1: is a well-formed name but not in the map, so it falls back to row 0 like
    // the malformed ones.
    for (const Case& c : {Case{u"COM2:", 1}, Case{u"com12:", 3}, Case{u"COM4:", 2}, Case{u"COM1:", 0},
                          Case{u"COM0:", 0}, Case{u"/dev/ttyS0", 0}, Case{u"COM:", 0}}) {
      pickerAnswer = -1;
      h.Do([&] {
        Frame()->portName = c.port;
        Frame()->SendMessage(WM_COMMAND, ID_GPS_COM_PORT);
      });
      EXPECT_EQ(lastPicker.initial, c.initial) << CString(c.port).ToUtf8();
    }
    EXPECT_EQ(lastPicker.title, CString(u"Select Comm Port"));
    EXPECT_EQ(lastPicker.rows, (std::vector<CString>{u"Auto Select", u"COM2:", u"COM4:", u"COM12:"}));
    pickerAnswer = 3;
    h.Do([] { Frame()->SendMessage(WM_COMMAND, ID_GPS_COM_PORT); });
    EXPECT_EQ(h.Query<CString>([] { return Frame()->portName; }), CString(u"COM12:"));
    EXPECT_NE(Settings(root).find("ComPort=sz:\"COM12:\""), std::string::npos);
    EXPECT_NE(Settings(root).find("cPage=dword:1"), std::string::npos);

    pickerAnswer = -1;
    h.Do([] {
      Frame()->baudRate = 9600;
      Frame()->SendMessage(WM_COMMAND, ID_GPS_BAUD_RATE);
    });
    EXPECT_EQ(lastPicker.title, CString(u"Select Baud Rate"));
    EXPECT_EQ(lastPicker.rows,
              (std::vector<CString>{u"Default", u"4800", u"9600", u"19200", u"38400", u"57600", u"115200"}));
    EXPECT_EQ(lastPicker.initial, 2);
    // 1200 is not among the offered rates, so the picker starts on row 0.
    h.Do([] {
      Frame()->baudRate = 1200;
      Frame()->SendMessage(WM_COMMAND, ID_GPS_BAUD_RATE);
    });
    EXPECT_EQ(lastPicker.initial, 0);
    // Row 0, "Default", is stored as 4800 and not as a zero or an empty value. The settings file
    // writes the number in decimal after dword:.
    pickerAnswer = 0;
    h.Do([] { Frame()->SendMessage(WM_COMMAND, ID_GPS_BAUD_RATE); });
    EXPECT_EQ(h.Query<int>([] { return Frame()->baudRate; }), 4800);
    EXPECT_NE(Settings(root).find("BaudRate=dword:4800"), std::string::npos);
    pickerAnswer = 6;
    h.Do([] { Frame()->SendMessage(WM_COMMAND, ID_GPS_BAUD_RATE); });
    EXPECT_NE(Settings(root).find("BaudRate=dword:115200"), std::string::npos);

    // The pickers are for a GPS that is off.
    lastPicker = {};
    h.Do([] {
      Frame()->gpsOn = 1;
      Frame()->SendMessage(WM_COMMAND, ID_GPS_COM_PORT);
      Frame()->gpsOn = 0;
    });
    EXPECT_EQ(lastPicker.initial, -1);
  });
  CMainFrame::pickListRunner = before;
}

// The picker as the user meets it, through Tools > Select Comm Port on the dialog: only the
// map's ports, whatever the names it does not hold.
TEST_F(GpsControl, PortPickerOnThePickListDialog) {
  constexpr UINT kPickListDialog = 279;
  constexpr int kPickListLines = 1541;
  ASSERT_TRUE(platform::RegisterPort(u"COM5:", "/dev/null"));
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    Host::RunProgram(
        theApp, {},
        [&](Host& h) {
          // Set again for each screen, because the previous round ended by choosing COM4:.
          h.Do([] { Frame()->portName = u"COM5:"; });
          OpenFullMenuItem(h, {u"Tools", u"Select Comm Port"});
          ASSERT_EQ(h.TopDialogId(), kPickListDialog);
          const Host::ListState list = h.List(kPickListLines);
          ASSERT_EQ(list.rows.size(), 3u);
          EXPECT_EQ(list.rows[0].text, CString(u"Auto Select"));
          EXPECT_EQ(list.rows[1].text, CString(u"COM4:"));
          EXPECT_EQ(list.rows[2].text, CString(u"COM5:"));
          EXPECT_TRUE(list.rows[2].selected);
          std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
          EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/select-comm-port-" + size + ".png"));
          // COM5: is selected on row 2, so one step up reaches COM4: on row 1 and Enter takes it.
          h.Key(VK_UP);
          h.Key(VK_RETURN);
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(h.Query<CString>([] { return Frame()->portName; }), CString(u"COM4:"));
          EXPECT_NE(Settings(root).find("ComPort=sz:\"COM4:\""), std::string::npos);
        },
        screen);
  }
}

TEST_F(GpsControl, AScanWithoutAReceiverKeepsTheOldPort) {
  const CMainFrame::PickListRunner before = CMainFrame::pickListRunner;
  CMainFrame::pickListRunner = RecordingPicker;
  pickerAnswer = 0;  // "Auto Select"
  Host::RunProgram(theApp, {}, [&](Host& h) {
    // COM4: is mapped but silent: the worker reads nothing, so no status comes.
    h.Do([] {
      // The old port differs from the one mapped port, so a scan that wrongly kept its last
      // candidate would show up as COM4:.
      Frame()->portName = u"COM7:";
      Frame()->PostMessage(WM_COMMAND, ID_GPS_COM_PORT);
    });
    ASSERT_EQ(h.ModalDepth(), 1u);
    EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), EditText(u"GPS setup failed !\r\nPlease check your GPS receiver."));
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.Query<CString>([] { return Frame()->portName; }), CString(u"COM7:"));
    EXPECT_EQ(h.Query<int>([] { return Frame()->gpsOn; }), 0);
    EXPECT_FALSE(theNmeaReceiver.IsRunning());
    EXPECT_FALSE(theNmeaReceiver.IsPortOpen());
    // A failed scan must not leave a trace in the settings either, or the next start would use a
    // port where nothing answered.
    EXPECT_EQ(Settings(root).find("ComPort"), std::string::npos);
  });
  CMainFrame::pickListRunner = before;
}

// The pairing module loaded a second time by the test, with its scripted backend.
class FakeBluetooth {
 public:
  // Loading a library that is already in the process gives a handle to the same instance, so a
  // backend set here is the one the program's calls reach. The entry points are found by name, as
  // RTLD_LOCAL keeps the symbols out of the global scope.
  FakeBluetooth() : module_(dlopen(PAIRIX_MODULE, RTLD_NOW | RTLD_LOCAL)) {
    useFake_ = reinterpret_cast<PairixUseFakeFn>(dlsym(module_, "PairixInternalUseFake"));
  }
  ~FakeBluetooth() {
    // The scripted backend is taken out while the module is still loaded; useFake_ points into it
    // and cannot be called after dlclose.
    useFake_(nullptr);
    dlclose(module_);
  }
  void Use(const PairixFakeConfig& config) { useFake_(&config); }

 private:
  void* module_;
  PairixUseFakeFn useFake_;
};

TEST_F(GpsControl, BluetoothGpsIsPairedAtTheStartAndItsPortRead) {
  PseudoTerminal paired;
  paired.Register(u"COM3:");
  const PairixFakeDevice receiver{"Brisel Vela-XS", 0x1111, 0};
  // Created outside RunProgram, so it lives until the program has shut down.
  FakeBluetooth fake;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    PairixFakeConfig config;
    config.radioMode = 1;
    config.devices = &receiver;
    config.deviceCount = 1;
    // Bit n stands for port n. With bits 1 and 2 set, port 3 is the next one free, which is why
    // the second terminal was registered as COM3:.
    config.takenPorts = 0b110;  // ports 1 and 2 belong to something else
    config.clock = &h.Clock();
    fake.Use(config);
    h.Do([] {
      // Bluetooth is switched on with a sent message, so it is done before the posted question
      // appears.
      Frame()->SendMessage(WM_COMMAND, ID_GPS_BLUETOOTH);
      Frame()->PostMessage(WM_COMMAND, ID_GPS_ON_OFF);
    });
    // While the question is open nothing has been paired; the port becomes ready after the answer
    // Yes.
    ASSERT_EQ(h.Query<int>([] { return Frame()->btPortReady; }), 0);
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.Query<CString>([] { return Frame()->portName; }), CString(u"COM3:"));
    ASSERT_EQ(h.Query<int>([] { return Frame()->gpsOn; }), 1);
    const std::string rmc = nmea_test::kStandardRmc;
    paired.Send(rmc);
    paired.WaitBuffered(rmc.size());
    h.Clock().WaitForSleepers(1);
    h.Advance(300);
    h.Clock().WaitForSleepers(1);
    EXPECT_EQ(theNmeaReceiver.Snapshot().status, 'A');
    h.Do([] { Frame()->StopGps(); });
  });
}

// The pairing module loaded a second time by the test, over a private bus with a mocked
// bluetoothd and pseudo-terminals in place of the kernel's RFCOMM devices.
class BusBluetooth {
 public:
  BusBluetooth() : module_(dlopen(PAIRIX_MODULE, RTLD_NOW | RTLD_LOCAL)) {
    useBus_ = reinterpret_cast<PairixUseBusFn>(dlsym(module_, "PairixInternalUseBus"));
    useDouble_ = reinterpret_cast<PairixUseRfcommDoubleFn>(dlsym(module_, "PairixInternalUseRfcommDouble"));
    log_ = reinterpret_cast<PairixRfcommLogFn>(dlsym(module_, "PairixInternalRfcommLog"));
  }
  // The bus and the RFCOMM double are switched off through the module's own functions, so both
  // calls come before dlclose.
  ~BusBluetooth() {
    useBus_(nullptr, nullptr);
    useDouble_(0);
    dlclose(module_);
  }
  // A copy would close the same module handle a second time.
  BusBluetooth(const BusBluetooth&) = delete;
  BusBluetooth& operator=(const BusBluetooth&) = delete;

  void Use(const std::string& address, platform::Clock& clock) {
    // The double goes in before the bus, so no pairing over the bus can reach for a kernel device
    // first.
    useDouble_(1);
    useBus_(address.c_str(), &clock);
  }
  PairixRfcommLog Log() const {
    PairixRfcommLog log{};
    log_(&log);
    return log;
  }

 private:
  void* module_;
  PairixUseBusFn useBus_;
  PairixUseRfcommDoubleFn useDouble_;
  PairixRfcommLogFn log_;
};

// What the receiver sends, into the pseudo-terminal's master side.
void SendFromReceiver(int master, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master, bytes.data(), bytes.size());
    if (n > 0) {
      // A write may accept part of the bytes, so the rest goes out in the next round.
      bytes.remove_prefix(static_cast<size_t>(n));
    } else {
      // When the line takes nothing, wait up to a second for room and try again.
      pollfd waiter{master, POLLOUT, 0};
      poll(&waiter, 1, 1000);
    }
  }
}

std::optional<std::string> FileText(const std::filesystem::path& path) {
  // No value means no file, which differs from an empty one; the check that .ports.owned is gone
  // depends on this.
  if (!std::filesystem::exists(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(GpsControl, BluetoothGpsPairsOverBluezAndOffReleasesItsPort) {
  using pairix::testing::BluezMock;
  if (!BluezMock::Available()) GTEST_SKIP() << "python3-dbusmock is not installed";
  constexpr char kReceiverAddress[] = "00:02:5B:0A:1C:2D";
  constexpr int kMaxFixRounds = 100;  // worker rounds of 300 ms before the fix must show
  BluezMock mock;
  ASSERT_TRUE(mock.StartBluez()) << mock.Error();
  ASSERT_FALSE(mock.AddAdapter().empty());
  mock.AddDevice("hci0", kReceiverAddress, "Brisel Vela-XS");
  mock.SetPairing(kReceiverAddress, "60418273", 0);
  const auto userMap = FileText(root.Path() / ".ports");  // COM4: of the fixture
  BusBluetooth bluetooth;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    bluetooth.Use(mock.Address(), h.Clock());
    h.Do([] {
      Frame()->SendMessage(WM_COMMAND, ID_GPS_BLUETOOTH);
      Frame()->PostMessage(WM_COMMAND, ID_GPS_ON_OFF);
    });
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.Query<int>([] { return Frame()->gpsOn; }), 1);
    // No ports are marked as taken here, so pairing gets the first number, unlike COM3: in the
    // scripted test.
    EXPECT_EQ(h.Query<CString>([] { return Frame()->portName; }), CString(u"COM1:"));
    const PairixRfcommLog bound = bluetooth.Log();
    ASSERT_EQ(bound.bound, 1);
    // The new name leads to the bound device, while the user's own COM4: still leads to the
    // fixture's terminal.
    EXPECT_EQ(platform::ResolvePort(u"COM1:"), std::string(bound.device));
    EXPECT_EQ(platform::ResolvePort(u"COM4:"), pty.SlavePath());

    const std::string rmc = nmea_test::kStandardRmc;
    SendFromReceiver(bound.masterFd, rmc);
    // The master hands the bytes to the line on its own time; the worker reads each round.
    for (int round = 0; round < kMaxFixRounds && theNmeaReceiver.Snapshot().status != 'A'; ++round) {
      // A short real pause gives the kernel time to pass the bytes on, which the host's clock
      // cannot do. Then one worker round of 300 ms runs; the loop stops at the first valid fix.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      h.Clock().WaitForSleepers(1);
      h.Advance(300);
    }
    EXPECT_EQ(theNmeaReceiver.Snapshot().status, 'A');

    h.Do([] {
      // The port is closed before the second Bluetooth command, which turns the option off and
      // releases the device.
      Frame()->StopGps();
      Frame()->SendMessage(WM_COMMAND, ID_GPS_BLUETOOTH);
    });
    EXPECT_EQ(h.Query<int>([] { return Frame()->useBluetooth; }), 0);
    EXPECT_EQ(bluetooth.Log().releases, 1);
    EXPECT_EQ(bluetooth.Log().bound, 0);
    EXPECT_FALSE(platform::ResolvePort(u"COM1:").has_value());
    EXPECT_TRUE(platform::OwnedPorts().empty());
    // Releasing removes the pairing's port and its .ports.owned file, but the user's map must be
    // the same, byte for byte, as before the program ran.
    EXPECT_EQ(FileText(root.Path() / ".ports"), userMap);
    EXPECT_EQ(FileText(root.Path() / ".ports.owned"), std::nullopt);
  });
}

TEST_F(GpsControl, HeadingUpFlipsAndIsStored) {
  Host::RunProgram(theApp, {}, [&](Host& h) {
    // The fresh data directory starts with the option off, so the first command gives 1 and the
    // second returns to 0. The file is read after each, which shows that the value is written at
    // once and not at exit.
    h.Do([] { Frame()->SendMessage(WM_COMMAND, ID_HEADING_UP); });
    EXPECT_EQ(h.Query<int>([] { return Frame()->headingUp; }), 1);
    EXPECT_NE(Settings(root).find("HeadingUp=dword:1"), std::string::npos);
    h.Do([] { Frame()->SendMessage(WM_COMMAND, ID_HEADING_UP); });
    EXPECT_NE(Settings(root).find("HeadingUp=dword:0"), std::string::npos);
  });
}

TEST_F(GpsControl, TheClockIsSetFromTheFirstThreeValidTicksOnly) {
  Host::RunProgram(theApp, {}, [&](Host& h) {
    platform::TakeSystemTimeRequests();
    h.Do([] {
      // The invalid fix and the one during simulation ask for no clock change, and they do not use
      // up any of the three. Of the five valid calls that follow, the first three count, so seven
      // calls give three requests.
      Frame()->SetClockFromFix(FixWith('V', 0));
      Frame()->simulationOn = 1;
      Frame()->SetClockFromFix(FixWith('A', 5));
      Frame()->simulationOn = 0;
      for (int tick = 0; tick < 5; ++tick) Frame()->SetClockFromFix(FixWith('A', 5));
    });
    const std::vector<SYSTEMTIME> set = platform::TakeSystemTimeRequests();
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set[0].wYear, 2026);
    EXPECT_EQ(set[0].wMonth, 12);
    EXPECT_EQ(set[0].wDay, 12);
    EXPECT_EQ(set[0].wHour, 15);
    EXPECT_EQ(set[0].wMinute, 4);
    EXPECT_EQ(set[0].wSecond, 5);
  });
}

}  // namespace
