// A GPS receiver on a pseudo-terminal as the place walks drive it: the sample town with the
// receiver's port, the frame turned to it, one second of sentences delivered and read on the
// manual clock, and the receiver forgotten after the walk.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "frame/main_frame.h"
#include "navigation/nmea_receiver.h"
#include "pseudo_terminal.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

namespace receiverwalk {

inline constexpr const char16_t* kPort = u"COM4:";
// The sample town's centre.
inline constexpr double kTownLatitude = 61.0;
inline constexpr double kTownLongitude = 25.5;

// The receiver stopped, its port closed and its fix dropped, so that the next walk starts
// with no position.
inline void ForgetReceiver() {
  theNmeaReceiver.StopAndWait();
  theNmeaReceiver.ClosePort();
  theNmeaReceiver.ResetFix();
}

// A walk on the sample town with the receiver's pseudo-terminal at kPort.
class TownWithReceiver : public ::testing::Test {
 protected:
  void SetUp() override { pty.Register(kPort); }
  void TearDown() override { ForgetReceiver(); }

  kaviotest::SampleTown town;
  PseudoTerminal pty;
};

inline void TurnGpsOn(testhost::Host& h, const char16_t* port) {
  h.Do([port] {
    GetMainFrame()->portName = port;
    GetMainFrame()->TurnGpsOn();
  });
  ASSERT_TRUE(theNmeaReceiver.IsRunning());
}

// Sends one second of sentences and lets the worker read them in its quarter-second steps.
inline void SendSecond(testhost::Host& h, PseudoTerminal& pty, const std::string& second) {
  // The worker asleep first: a read running meanwhile could take part of the second and
  // leave fewer bytes waiting than were sent.
  h.Clock().WaitForSleepers(1);
  pty.Send(second);
  pty.WaitBuffered(second.size());
  for (int step = 0; step < 4; ++step) {
    h.Clock().WaitForSleepers(1);
    h.Advance(250);
  }
}

}  // namespace receiverwalk
