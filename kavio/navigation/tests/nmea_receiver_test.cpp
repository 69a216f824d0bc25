// The worker on a pseudo-terminal: it publishes whole fixes, owns its port, serves the
// frame's requests in order and ends before the port closes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "frame/tests/fake_message_box.h"
#include "navigation/nmea_receiver.h"
#include "nmea_support.h"
#include "pseudo_terminal.h"
#include "temp_root.h"
#include "worker_clock.h"

namespace {

using nmea_test::Sentence;

// A valid RMC for the north and east. Its 30.0 knots are 34.5 mph, well above the speed under
// which the course is held.
std::string Rmc(const char* latitude, const char* longitude) {
  return Sentence("GPRMC", {"101010", "A", latitude, "N", longitude, "E", "30.0", "45.0", "010125"});
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The port, clock and data folder are members, while the receivers are locals of the test bodies.
// A receiver is therefore destroyed first, while the clock and the terminal that its worker
// depends on still exist.
class Receiver : public ::testing::Test {
 protected:
  void SetUp() override {
    pty.Register(u"COM5:");
    // The list of shown messages outlives a single test, so it is emptied before the tests that
    // expect none or exactly one.
    ShownMessages().clear();
  }
  // Returns only when the bytes are waiting at the port, so the next clock step reads them in one
  // go. The worker takes them up when the test moves the clock, not before.
  void Feed(const std::string& bytes) {
    pty.Send(bytes);
    pty.WaitBuffered(bytes.size());
  }

  TempDataRoot root;
  WorkerClock clock;
  PseudoTerminal pty;
};

TEST_F(Receiver, StartPublishesAndTheStopEndsTheWorkerBeforeThePortCloses) {
  // Descriptors are compared with this starting count, so the open port shows as exactly one more
  // and a leak as a count that does not come back.
  const int before = OpenDescriptors();
  CNmeaReceiver receiver;
  ASSERT_TRUE(receiver.Start(u"COM5:", 4800));
  EXPECT_FALSE(receiver.Start(u"COM5:", 4800));  // one worker at a time
  EXPECT_EQ(OpenDescriptors(), before + 1);

  Feed(nmea_test::kStandardGga + Rmc("4807.038", "01131.000"));
  // One read period lets the worker do one read, which takes in both sentences.
  clock.RunFor(CNmeaReceiver::kReadPeriodMs);
  GpsFix fix = receiver.Snapshot();
  EXPECT_EQ(fix.status, 'A');
  EXPECT_NEAR(fix.latitude, 48.1173, 1e-9);
  EXPECT_NEAR(fix.speed, 34.5, 1e-9);

  // Silence: 'X' on the ninth empty read.
  clock.RunFor(8 * CNmeaReceiver::kReadPeriodMs);
  // Eight empty reads must still leave the fix as it was; the one after them changes the status.
  EXPECT_EQ(receiver.Snapshot().status, 'A');
  clock.RunFor(CNmeaReceiver::kReadPeriodMs);
  EXPECT_EQ(receiver.Snapshot().status, 'X');

  // The worker must have ended before the port is closed, and stopping leaves the port open on
  // purpose. The descriptor counts around these calls check both steps.
  receiver.StopAndWait();
  EXPECT_FALSE(receiver.IsRunning());
  EXPECT_TRUE(receiver.IsPortOpen());  // closing is the caller's next step
  EXPECT_EQ(OpenDescriptors(), before + 1);
  receiver.ClosePort();
  EXPECT_FALSE(receiver.IsPortOpen());
  EXPECT_EQ(OpenDescriptors(), before);

  // Started again, and left running: the destructor stops, joins and closes.
  {
    // No explicit stop or close here: the end of the block is the step under test.
    CNmeaReceiver second;
    ASSERT_TRUE(second.Start(u"COM5:", 4800));
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_TRUE(ShownMessages().empty());
}

TEST_F(Receiver, AVanishedDeviceReadsAsNoDataWithinNineReads) {
  CNmeaReceiver receiver;
  ASSERT_TRUE(receiver.Start(u"COM5:", 4800));
  Feed(Rmc("4807.038", "01131.000"));
  clock.RunFor(CNmeaReceiver::kReadPeriodMs);
  ASSERT_EQ(receiver.Snapshot().status, 'A');
  // Reads on a device that is gone count like empty ones, so the limit is the same as for silence:
  // 'A' after eight, 'X' on the ninth.
  pty.Unplug();
  clock.RunFor(8 * CNmeaReceiver::kReadPeriodMs);
  EXPECT_EQ(receiver.Snapshot().status, 'A');
  clock.RunFor(CNmeaReceiver::kReadPeriodMs);
  EXPECT_EQ(receiver.Snapshot().status, 'X');
  receiver.StopAndWait();
  receiver.ClosePort();
  EXPECT_TRUE(ShownMessages().empty());
}

std::string Damaged(std::string sentence) {
  // Flips the lowest bit of the first character after the first comma, so time 101010 becomes
  // 001010. The sentence keeps its length and shape and its old checksum, so the checksum is what
  // has to reject it.
  sentence[sentence.find(',') + 1] ^= 1;  // the checksum no longer holds
  return sentence;
}

// Bytes keep coming but no position sentence parses (each fails its checksum, while the
// satellite sentences beside them may hold): the last good fix is withdrawn once no RMC or
// GGA has confirmed it for three seconds, and the next good one brings it back.
TEST_F(Receiver, AFixThatNoPositionSentenceConfirmsIsWithdrawnAfterThreeSeconds) {
  const std::string damaged = Damaged(Rmc("4807.038", "01131.000"));
  const std::string satellites =
      Sentence("GPGSA", {"A", "3", "04", "05", "09", "", "", "", "", "", "", "", "", "", "2.5", "1.3", "2.1"}) +
      Sentence("GPGSV", {"1", "1", "03", "04", "40", "083", "46", "05", "17", "308", "41", "09", "07", "344", "39"});
  // The second stream adds GSA and GSV sentences with right checksums. They prove that the
  // receiver is talking but say nothing about the position, so they must not put off the
  // withdrawal.
  const struct {
    const char* name;
    std::string stream;
  } cases[] = {
      {"damaged RMC only", damaged},
      {"damaged RMC and GGA beside good GSA and GSV", damaged + Damaged(nmea_test::kStandardGga) + satellites},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CNmeaReceiver receiver;
    ASSERT_TRUE(receiver.Start(u"COM5:", 4800));
    Feed(Rmc("4807.038", "01131.000"));
    clock.RunFor(CNmeaReceiver::kReadPeriodMs);
    ASSERT_EQ(receiver.Snapshot().status, 'A');
    // The number of read periods in the time limit. The status must change exactly on the last of
    // them, so the loop catches a withdrawal that comes one read early as well as one that comes
    // late.
    constexpr DWORD kReadsToWithdraw = CNmeaReceiver::kUnconfirmedFixMs / CNmeaReceiver::kReadPeriodMs;
    for (DWORD read = 1; read <= kReadsToWithdraw; ++read) {
      Feed(c.stream);
      clock.RunFor(CNmeaReceiver::kReadPeriodMs);
      EXPECT_EQ(receiver.Snapshot().status, read < kReadsToWithdraw ? 'A' : 'X') << read;
    }
    for (int read = 0; read < 20; ++read) {  // long damage keeps it withdrawn
      Feed(c.stream);
      clock.RunFor(CNmeaReceiver::kReadPeriodMs);
    }
    EXPECT_EQ(receiver.Snapshot().status, 'X');
    // The latitude is slightly different from the first one: 4807.040 is 48.1173333 against
    // 48.1173. The gap is far wider than the 1e-6 tolerance, so bringing back the old fix would
    // not pass.
    Feed(Rmc("4807.040", "01131.000"));
    clock.RunFor(CNmeaReceiver::kReadPeriodMs);
    EXPECT_EQ(receiver.Snapshot().status, 'A');
    EXPECT_NEAR(receiver.Snapshot().latitude, 48.1173333, 1e-6);
    receiver.StopAndWait();
    receiver.ClosePort();
  }
}

TEST_F(Receiver, OpenFailuresAndTheirMessages) {
  CNmeaReceiver receiver;
  EXPECT_FALSE(receiver.Start(u"COM6:", 4800));  // unmapped: no message from Start
  EXPECT_FALSE(receiver.Start(u"/dev/tty", 4800));
  EXPECT_TRUE(ShownMessages().empty());

  struct Case {
    const char16_t* port;
    DWORD baud;
    const char16_t* message;
  } cases[] = {
      {u"COM6:", 4800, u"Communication Port Not Found!"},
      {u"", 4800, u"Communication Port Not Found!"},  // "COM1:", unmapped here
      {u"COM5:", 4801, u"Comm Open Error!"},
  };
  for (const auto& c : cases) {
    ShownMessages().clear();
    // TRUE asks OpenPort to report the failure itself. Start with the same ports stayed silent
    // above, so the message belongs to this call alone.
    EXPECT_FALSE(receiver.OpenPort(c.port, c.baud, TRUE));
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0], CString(c.message));
  }

  // Holds the port until the test ends, so that the receiver's attempts meet a port already in
  // use.
  platform::SerialPort holder;
  ASSERT_EQ(holder.Open(u"COM5:", 4800), platform::PortError::None);
  ShownMessages().clear();
  EXPECT_FALSE(receiver.Start(u"COM5:", 4800));
  EXPECT_TRUE(ShownMessages().empty());
  EXPECT_FALSE(receiver.OpenPort(u"COM5:", 4800, TRUE));
  ASSERT_EQ(ShownMessages().size(), 1u);
  EXPECT_EQ(ShownMessages()[0], CString(u"Access Denied!"));
}

TEST_F(Receiver, RequestsAreServedInOrderBetweenReads) {
  CNmeaReceiver receiver;
  ASSERT_TRUE(receiver.Start(u"COM5:", 4800));
  // The three requests are made before the clock moves, so they wait together and the worker must
  // serve them in this order, with the repeated one finished before the last begins.
  receiver.RequestWrite(kSirfLowPower);
  receiver.RequestWrite(kSirfFullPower, kSirfFullPowerRepeats, kSirfFullPowerSpacingMs);
  receiver.RequestWrite(kSirfInitialize);
  // One read period brings the worker to the requests. The first full-power sentence goes out at
  // once and the others follow one spacing apart, so two spacings make three sentences.
  clock.RunFor(CNmeaReceiver::kReadPeriodMs + 2 * kSirfFullPowerSpacingMs);
  // The full-power sentences are spaced on the clock: three have gone out so far.
  EXPECT_EQ(pty.Received(), std::string(kSirfLowPower) + kSirfFullPower + kSirfFullPower + kSirfFullPower);
  clock.RunFor(5 * kSirfFullPowerSpacingMs);
  std::string rest;
  // Starts at 3 because three were received above and Received gives only what has come in since
  // the previous call.
  for (int i = 3; i < kSirfFullPowerRepeats; ++i) rest += kSirfFullPower;
  EXPECT_EQ(pty.Received(), rest + kSirfInitialize);

  // A close requested while the worker runs is the worker's to do; the next reads fail.
  receiver.ClosePort();
  // ClosePort returned without closing anything itself; the worker does it when the clock lets it
  // run.
  clock.RunFor(CNmeaReceiver::kReadPeriodMs);
  EXPECT_FALSE(receiver.IsPortOpen());
  receiver.RequestReopen(u"COM5:", 4800);
  // The worker pauses between taking up the request and having the port open again, so the clock
  // has to cover the pause as well as the read period.
  clock.RunFor(CNmeaReceiver::kReadPeriodMs + CNmeaReceiver::kReopenPauseMs);
  EXPECT_TRUE(receiver.IsPortOpen());
  receiver.StopAndWait();
  receiver.ClosePort();
}

TEST_F(Receiver, AThousandReopensAndWritesLeaveOnlyThePortOpen) {
  const int before = OpenDescriptors();
  CNmeaReceiver receiver;
  ASSERT_TRUE(receiver.Start(u"COM5:", 4800));
  const std::string fix = Rmc("4807.038", "01131.000");
  constexpr int kRounds = 1000;
  size_t commands = 0;
  for (int i = 0; i < kRounds; ++i) {
    receiver.RequestReopen(u"COM5:", 4800);
    // Queued behind the reopen, so the command must go out through the newly opened port. A
    // command lost during a reopen would leave the total below kRounds.
    receiver.RequestWrite(kSirfLowPower);
    clock.RunFor(CNmeaReceiver::kReadPeriodMs + CNmeaReceiver::kReopenPauseMs);
    Feed(fix);
    clock.RunFor(CNmeaReceiver::kReadPeriodMs);
    // Checked in each round and fatal, so a leaked descriptor is reported at the round where it
    // appears and not after a thousand.
    ASSERT_EQ(OpenDescriptors(), before + 1) << "round " << i;
    commands += Count(pty.Received(), kSirfLowPower);
  }
  EXPECT_EQ(commands, static_cast<size_t>(kRounds));
  EXPECT_EQ(receiver.Snapshot().status, 'A');
  receiver.StopAndWait();
  receiver.ClosePort();
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(Receiver, ReadersNeverSeeHalfOfAFix) {
  CNmeaReceiver receiver;
  ASSERT_TRUE(receiver.Start(u"COM5:", 4800));
  // The two positions differ in both coordinates, so a torn copy such as latitude 60 with
  // longitude -70 matches neither. They are whole degrees, which doubles hold exactly, so the
  // reader can compare with ==.
  const std::string north = Rmc("6000.000", "02500.000");
  const std::string south =
      Sentence("GPRMC", {"101011", "A", "3400.000", "S", "07000.000", "W", "30.0", "45.0", "010125"});

  std::atomic<bool> done{false};
  // The reader thread only counts; the expectations are checked on the test thread after the join.
  std::atomic<int> mixed{0}, seen{0};
  std::thread reader([&] {
    while (!done.load()) {
      const GpsFix fix = receiver.Snapshot();
      const bool isNorth = fix.latitude == 60 && fix.longitude == 25;
      const bool isSouth = fix.latitude == -34 && fix.longitude == -70;
      // Until the first sentence is published a snapshot holds 0, 0, which is no mixture and must
      // not be counted as one.
      const bool isStart = fix.latitude == 0 && fix.longitude == 0;
      if (!isNorth && !isSouth && !isStart) ++mixed;
      if (isNorth || isSouth) ++seen;
    }
  });
  // Goes on until the reader has seen published fixes, however the threads are scheduled.
  for (int i = 0; i < 300 || seen.load() < 2; ++i) {
    Feed(i % 2 ? south : north);
    clock.RunFor(CNmeaReceiver::kReadPeriodMs);
  }
  // Must come before the join, since the reader loops until it sees this flag.
  done = true;
  reader.join();
  EXPECT_EQ(mixed.load(), 0);
  // With no published fix seen, the zero count of mixtures would prove nothing.
  EXPECT_GT(seen.load(), 0);
  receiver.StopAndWait();
  receiver.ClosePort();
}

}  // namespace
