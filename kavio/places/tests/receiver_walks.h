// A GPS receiver on a pseudo-terminal as the place walks drive it: the frame turned to its
// port, and one second of sentences delivered and read on the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "frame/main_frame.h"
#include "navigation/nmea_receiver.h"
#include "pseudo_terminal.h"
#include "testhost/host.h"

namespace receiverwalk {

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
