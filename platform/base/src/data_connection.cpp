/*
 * Tests whether an IPv4 address accepts a TCP connection in time, and plays a scripted data link.
 * The four link calls share one process-wide record under its mutex: each logs itself, and the
 * answers come from the script. Establishing a link restarts the poll count, and that count
 * decides when the status turns from waiting into the script's final value. The TCP test opens
 * real sockets and touches none of this record.
 */
#include "platform/data_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <utility>

namespace platform {
namespace {

constexpr int kMaxPort = 65535;
// What a poll answers while the link is still being set up: neither connected nor failed.
constexpr uint32_t kDataStatusWaiting = 0x40;

struct StandIn {
  std::mutex mutex;
  DataConnectionScript script;
  std::vector<DataConnectionCall> calls;
  int pollsSinceEstablish = 0;
  // Raised before each use, so the first handle is 1 and null stays free to mean that no link was
  // made.
  uintptr_t lastHandle = 0;
};

// Built on first use, which the language makes thread-safe. Callers must take the record's mutex
// before they touch its other fields.
StandIn& TheStandIn() {
  static StandIn standIn;
  return standIn;
}

// Waits for a non-blocking connect to finish, asking `giveUp` between ticks; true when it
// succeeded in time.
bool ConnectFinished(int fd, int timeoutMs, const std::function<bool()>& giveUp) {
  // The deadline is fixed once on the steady clock, so neither ticks, interrupted polls nor a
  // change of the wall clock can move it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd watch{fd, POLLOUT, 0};
    // With a callback the sleep is cut to one tick, so the callback is asked regularly; without
    // one a single poll may cover all the time left.
    const int ready = ::poll(&watch, 1, static_cast<int>(giveUp ? std::min<long long>(left, kConnectTickMs) : left));
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0) {
      int error = 0;
      socklen_t length = sizeof error;
      // A refused connect wakes the poll too, so being ready only says that the attempt is over.
      // The socket's pending error tells how it ended.
      return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    if (ready == 0 && giveUp && giveUp()) return false;
  }
}

}  // namespace

bool TcpConnectTest(const std::string& ipv4, int port, int timeoutMs) {
  return TcpConnectTest(ipv4, port, timeoutMs, {});
}

bool TcpConnectTest(const std::string& ipv4, int port, int timeoutMs, const std::function<bool()>& giveUp) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // inet_pton takes numeric dotted addresses only, so a host name fails here without a lookup.
  if (port <= 0 || port > kMaxPort || ::inet_pton(AF_INET, ipv4.c_str(), &address.sin_addr) != 1) return false;
  address.sin_port = htons(static_cast<uint16_t>(port));
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int started = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // A non-blocking connect normally reports EINPROGRESS, and only then is waiting useful. Any
  // other error is final.
  const bool connected = started == 0 || (errno == EINPROGRESS && ConnectFinished(fd, timeoutMs, giveUp));
  ::close(fd);
  return connected;
}

bool DataConnectionDestination(int index, std::string& network) {
  StandIn& s = TheStandIn();
  std::lock_guard lock(s.mutex);
  s.calls.push_back({"destination " + std::to_string(index)});
  // With two destinations, indexes 0 and 1 give net0 and net1, and index 2 ends the enumeration.
  if (index < 0 || index >= s.script.destinations) return false;
  network = "net" + std::to_string(index);
  return true;
}

bool DataConnectionEstablish(const std::string& network, DataConnectionHandle& handle) {
  StandIn& s = TheStandIn();
  std::lock_guard lock(s.mutex);
  s.calls.push_back({"establish " + network});
  // Cleared before the refusal test, so a refused caller is not left holding an older handle.
  handle = nullptr;
  if (s.script.refuseEstablish) return false;
  s.pollsSinceEstablish = 0;
  handle = reinterpret_cast<DataConnectionHandle>(++s.lastHandle);
  return true;
}

uint32_t DataConnectionStatus(DataConnectionHandle) {
  StandIn& s = TheStandIn();
  std::lock_guard lock(s.mutex);
  s.calls.push_back({"poll"});
  // With connectingPolls at 2, the first two polls answer waiting and the third and later ones
  // give the final status.
  return s.pollsSinceEstablish++ < s.script.connectingPolls ? kDataStatusWaiting : s.script.finalStatus;
}

void DataConnectionRelease(DataConnectionHandle, int cacheSeconds) {
  StandIn& s = TheStandIn();
  std::lock_guard lock(s.mutex);
  s.calls.push_back({"release " + std::to_string(cacheSeconds)});
}

void SetDataConnectionScript(const DataConnectionScript& script) {
  StandIn& s = TheStandIn();
  std::lock_guard lock(s.mutex);
  s.script = script;
  s.pollsSinceEstablish = 0;
}

std::vector<DataConnectionCall> TakeDataConnectionCalls() {
  StandIn& s = TheStandIn();
  std::lock_guard lock(s.mutex);
  // Hands the log over and leaves an empty one, so a call is reported once.
  return std::exchange(s.calls, {});
}

}  // namespace platform
