// The GPS receiver: the serial link and the program's one worker thread, which reads the
// port every 300 ms and publishes the fix. The worker owns the port while it runs; the
// frame asks it for a reopen, a command or a close through its mailbox, and every reader
// takes the fix with Snapshot().
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include <platform/afx.h>

#include "navigation/nmea_parse.h"
#include "navigation/nmea_stream.h"

// Receiver commands as they go on the wire.
inline constexpr char kSirfLowPower[] = "$PSRFLP,20,200,60,120,1,0,1800*2A\r\n";
inline constexpr char kSirfFullPower[] = "$PSRFLP,100,200,60,120,0,0,1800*18\r\n";
inline constexpr char kSirfInitialize[] = "$PSRF104,0.0,0.0,0.0,96000,100,100,12,4*04\r\n";
// The full-power command goes out this many times, this far apart.
constexpr int kSirfFullPowerRepeats = 8;
constexpr DWORD kSirfFullPowerSpacingMs = 100;

// The message for a port that did not open: "Communication Port Not Found!", "Access
// Denied!" or "Comm Open Error!".
const char16_t* PortErrorText(platform::PortError error);

class CNmeaReceiver {
 public:
  // The worker's period and its pause before it ends.
  static constexpr DWORD kReadPeriodMs = 300;
  static constexpr DWORD kEndPauseMs = 100;
  static constexpr DWORD kStopPollMs = 150;
  // A reopen waits this long between the close and the open.
  static constexpr DWORD kReopenPauseMs = 200;
  static constexpr size_t kReadSize = 1024;
  // A fix that no position sentence (RMC, GGA) has confirmed for this long is withdrawn
  // (status 'X'), even while damaged bytes or satellite sentences keep arriving.
  static constexpr DWORD kUnconfirmedFixMs = 3000;

  CNmeaReceiver();
  // Stops and joins the worker, then closes the port.
  ~CNmeaReceiver();
  CNmeaReceiver(const CNmeaReceiver&) = delete;
  CNmeaReceiver& operator=(const CNmeaReceiver&) = delete;

  // Opens the port on the calling thread (no messages) and hands it to a new worker.
  // 0 when a worker runs already or the port does not open.
  BOOL Start(const CString& portName, DWORD baud);
  // Sets the stop flag and waits (in clock sleeps of 150 ms) until the worker has ended,
  // then joins it. The port stays open for ClosePort.
  void StopAndWait();
  // Only while no worker runs (the worker reopens through RequestReopen). An empty name
  // means "COM1:". With showErrors a failure shows "Communication Port Not Found!",
  // "Access Denied!" or "Comm Open Error!".
  BOOL OpenPort(const CString& portName, DWORD baud, BOOL showErrors);
  // Closes the port now when no worker runs; otherwise asks the worker to close it.
  void ClosePort();
  // Whether a port is open (as the worker last left it).
  BOOL IsPortOpen() const { return portOpen_.load() ? TRUE : FALSE; }
  BOOL IsRunning() const { return running_.load() ? TRUE : FALSE; }
  // Why the last open on the calling thread failed (None after a success).
  platform::PortError LastOpenError() const { return lastOpenError_; }

  // Requests served by the worker between two reads, in the order asked. Without a
  // worker a write goes out at once (with its spacing) and a reopen is an open.
  void RequestReopen(const CString& portName, DWORD baud);
  void RequestWrite(std::string bytes, int times = 1, DWORD spacingMs = 0);

  // A whole copy of the fix as last published: never half of one sentence's update.
  GpsFix Snapshot() const;
  // Publishes a fix made elsewhere (the route simulation, while no worker runs).
  void Publish(const GpsFix& fix);
  void SetStatus(char status);
  // Time and date from the system clock, position, satellites, course and speed 0,
  // status 'X'; the used flags and the satellites-in-use count stay.
  void ResetFix();
  void CopySatelliteTable(GpsSatellite out[kMaxSatellites]) const;

  // Kept by the route simulation and guidance on the user-interface thread only.
  DWORD simulation = 0;
  DWORD simulationRestart = 0;
  DWORD simulationPoints = 0;

 private:
  struct Reopen {
    CString portName;
    DWORD baud;
  };
  struct Write {
    std::string bytes;
    int times;
    DWORD spacingMs;
  };
  struct Close {};
  using Request = std::variant<Reopen, Write, Close>;

  void ThreadProc();
  void ReadGpsPort();
  void ServeRequests();
  void Serve(const Request& request);
  void WithdrawUnconfirmedFix();
  void PublishWorking();

  platform::SerialPort port_;  // the worker's while it runs
  platform::PortError lastOpenError_ = platform::PortError::None;
  std::atomic<bool> portOpen_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::thread worker_;
  NmeaStream stream_;  // the worker's working copy
  // The worker's: the stream's count of sentences read, and when it last grew.
  uint64_t confirmedSentences_ = 0;
  DWORD confirmedAtMs_ = 0;

  mutable std::mutex fixMutex_;
  GpsFix published_{};

  std::mutex mailboxMutex_;
  std::deque<Request> mailbox_;
};

extern CNmeaReceiver theNmeaReceiver;
