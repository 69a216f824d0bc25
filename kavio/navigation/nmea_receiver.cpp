/*
 * Reads a GPS receiver's serial port on a worker thread and publishes each resulting fix for other
 * threads to copy. The worker alternates between serving queued port requests and feeding the
 * bytes read to stream_, whose working fix then replaces published_ whole under fixMutex_. While
 * running_ is set, closing, reopening and writing go through mailbox_, so that the worker alone
 * touches the port; otherwise they run directly on the caller's thread.
 */
#include "navigation/nmea_receiver.h"

#include <algorithm>
#include <utility>

#include "frame/message_box.h"

CNmeaReceiver theNmeaReceiver;

const char16_t* PortErrorText(platform::PortError error) {
  switch (error) {
    case platform::PortError::NotFound: return u"Communication Port Not Found!";
    case platform::PortError::AccessDenied: return u"Access Denied!";
    default: return u"Comm Open Error!";
  }
}

namespace {

constexpr char16_t kDefaultPort[] = u"COM1:";

// The pause falls between writes, not after the last: 3 times at 100 ms sleeps 200 ms in all.
void WriteRepeated(platform::SerialPort& port, const std::string& bytes, int times, DWORD spacingMs) {
  for (int i = 0; i < times; ++i) {
    if (i > 0) Sleep(spacingMs);
    port.Write(bytes);
  }
}

}  // namespace

CNmeaReceiver::CNmeaReceiver() { ResetFix(); }

CNmeaReceiver::~CNmeaReceiver() {
  // The worker must end first: with running_ still set, ClosePort would only queue a request.
  StopAndWait();
  ClosePort();
}

BOOL CNmeaReceiver::Start(const CString& portName, DWORD baud) {
  if (running_.load()) return FALSE;
  // An ended worker stays joinable, and assigning a new std::thread over a joinable one terminates
  // the process.
  if (worker_.joinable()) worker_.join();
  if (!OpenPort(portName, baud, FALSE)) return FALSE;
  stream_ = NmeaStream(Snapshot());
  confirmedSentences_ = 0;
  confirmedAtMs_ = GetTickCount();
  {
    std::lock_guard lock(mailboxMutex_);
    mailbox_.clear();
  }
  stop_ = false;
  // Set before the thread exists, so that a request made from now on is queued instead of reaching
  // the port beside the worker.
  running_ = true;
  worker_ = std::thread([this] { ThreadProc(); });
  return TRUE;
}

// Must not be called on the worker itself, which would wait for its own end.
void CNmeaReceiver::StopAndWait() {
  if (running_.load()) {
    stop_ = true;
    do {
      Sleep(kStopPollMs);
    } while (running_.load());
  }
  if (worker_.joinable()) worker_.join();
}

BOOL CNmeaReceiver::OpenPort(const CString& portName, DWORD baud, BOOL showErrors) {
  if (running_.load()) return FALSE;
  const platform::PortError error = port_.Open(portName.IsEmpty() ? CString(kDefaultPort) : portName, baud);
  lastOpenError_ = error;
  portOpen_ = port_.IsOpen();
  if (error == platform::PortError::None) return TRUE;
  if (showErrors) ShowMessageBox(PortErrorText(error), 1, 0, 0);
  return FALSE;
}

void CNmeaReceiver::ClosePort() {
  if (running_.load()) {
    std::lock_guard lock(mailboxMutex_);
    mailbox_.emplace_back(Close{});
    return;
  }
  port_.Close();
  portOpen_ = false;
}

void CNmeaReceiver::RequestReopen(const CString& portName, DWORD baud) {
  if (!running_.load()) {
    OpenPort(portName, baud, FALSE);
    return;
  }
  std::lock_guard lock(mailboxMutex_);
  mailbox_.emplace_back(Reopen{portName, baud});
}

void CNmeaReceiver::RequestWrite(std::string bytes, int times, DWORD spacingMs) {
  if (!running_.load()) {
    WriteRepeated(port_, bytes, times, spacingMs);
    return;
  }
  std::lock_guard lock(mailboxMutex_);
  mailbox_.emplace_back(Write{std::move(bytes), times, spacingMs});
}

GpsFix CNmeaReceiver::Snapshot() const {
  std::lock_guard lock(fixMutex_);
  return published_;
}

void CNmeaReceiver::Publish(const GpsFix& fix) {
  std::lock_guard lock(fixMutex_);
  published_ = fix;
}

void CNmeaReceiver::SetStatus(char status) {
  std::lock_guard lock(fixMutex_);
  published_.status = status;
}

// The used flags and the count in use survive the reset; the clock fields take the current UTC.
void CNmeaReceiver::ResetFix() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  std::lock_guard lock(fixMutex_);
  GpsFix fix{};
  std::copy(std::begin(published_.usedFlags), std::end(published_.usedFlags), fix.usedFlags);
  fix.satellitesInUse = published_.satellitesInUse;
  fix.hour = now.wHour;
  fix.minute = now.wMinute;
  fix.second = now.wSecond;
  fix.year = now.wYear;
  fix.month = now.wMonth;
  fix.day = now.wDay;
  fix.status = 'X';
  published_ = fix;
  simulation = 0;
  simulationRestart = 1;
  simulationPoints = 0;
}

// The array parameter is really a pointer, so the caller must provide room for kMaxSatellites
// entries.
void CNmeaReceiver::CopySatelliteTable(GpsSatellite out[kMaxSatellites]) const {
  std::lock_guard lock(fixMutex_);
  std::copy(std::begin(published_.satellites), std::end(published_.satellites), out);
}

void CNmeaReceiver::ThreadProc() {
  while (!stop_.load()) {
    Sleep(kReadPeriodMs);
    ServeRequests();
    ReadGpsPort();
  }
  // Requests queued during the last round are still served.
  ServeRequests();
  Sleep(kEndPauseMs);
  // Comes last, since from here other threads may use the port directly.
  running_ = false;
}

void CNmeaReceiver::ReadGpsPort() {
  if (!port_.IsOpen()) return;
  char buffer[kReadSize];
  const long n = port_.Read(buffer, sizeof buffer);
  if (n > 0) {
    stream_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  } else {
    stream_.EmptyRead();
  }
  WithdrawUnconfirmedFix();
  PublishWorking();
}

// Bytes that never parse, and satellite sentences that do, keep the empty-read count at zero,
// so the silence rule alone would keep showing the last fix as tracking for as long as the
// position sentences stay damaged.
void CNmeaReceiver::WithdrawUnconfirmedFix() {
  // Unsigned subtraction keeps the elapsed time right when the tick count wraps: from 0xFFFFFF00
  // to 0x100 is 512 ms.
  const DWORD now = GetTickCount();
  if (stream_.PositionSentences() != confirmedSentences_) {
    confirmedSentences_ = stream_.PositionSentences();
    confirmedAtMs_ = now;
  } else if (now - confirmedAtMs_ >= kUnconfirmedFixMs) {
    stream_.Fix().status = 'X';
  }
}

void CNmeaReceiver::PublishWorking() {
  std::lock_guard lock(fixMutex_);
  published_ = stream_.Fix();
}

void CNmeaReceiver::ServeRequests() {
  for (;;) {
    Request request;
    {
      std::lock_guard lock(mailboxMutex_);
      if (mailbox_.empty()) return;
      request = std::move(mailbox_.front());
      mailbox_.pop_front();
    }
    // Served with the mailbox unlocked, so that callers can queue more during its pauses and
    // writes.
    Serve(request);
  }
}

void CNmeaReceiver::Serve(const Request& request) {
  if (const auto* reopen = std::get_if<Reopen>(&request)) {
    port_.Close();
    portOpen_ = false;
    Sleep(kReopenPauseMs);
    port_.Open(reopen->portName.IsEmpty() ? CString(kDefaultPort) : reopen->portName, reopen->baud);
    // A failed reopen shows no message; it leaves portOpen_ false.
    portOpen_ = port_.IsOpen();
  } else if (const auto* write = std::get_if<Write>(&request)) {
    WriteRepeated(port_, write->bytes, write->times, write->spacingMs);
  } else {
    port_.Close();
    portOpen_ = false;
  }
}
