// The phone's packet-data link, as the program's online requests see it.
//
// This machine is always connected, so the link is a stand-in: it records what the program
// asked (which destination, each establish, each status poll, each release with its cache
// time) and answers from a script that tests set. By default every destination is there and
// every establish reports "connected" at the first poll. A request that fails on the
// network is what a missing link looks like to the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

using DataConnectionHandle = void*;

// Status bits of a poll, as the program tests them.
constexpr uint32_t kDataStatusConnected = 0x10;
constexpr uint32_t kDataStatusFailedBits = 0x20 | 0x02 | 0x01;

// True when a TCP connection to `ipv4` (dotted text, never looked up) on `port` was made
// within `timeoutMs`; the connection is closed again at once.
bool TcpConnectTest(const std::string& ipv4, int port, int timeoutMs);
// The same while `giveUp` runs about every kConnectTickMs of the wait: false as soon as it
// returns true, so that a window waiting for the connect stays live and can cancel it.
constexpr int kConnectTickMs = 50;
bool TcpConnectTest(const std::string& ipv4, int port, int timeoutMs, const std::function<bool()>& giveUp);

// The network of destination `index` (0, 1, ...); false when there is no such destination.
bool DataConnectionDestination(int index, std::string& network);
// Asks for a connection to that network; false (and a null handle) when refused.
bool DataConnectionEstablish(const std::string& network, DataConnectionHandle& handle);
// The status bits of a connection being established.
uint32_t DataConnectionStatus(DataConnectionHandle handle);
// Hands the connection back; the link may stay up for `cacheSeconds`.
void DataConnectionRelease(DataConnectionHandle handle, int cacheSeconds);

// For tests: what the program asked, and how the stand-in answers.
struct DataConnectionCall {
  std::string what;  // "destination 3", "establish net3", "poll", "release 3600"
};
struct DataConnectionScript {
  int destinations = 6;
  bool refuseEstablish = false;
  int connectingPolls = 0;  // polls that answer "connecting" before the answer below
  uint32_t finalStatus = kDataStatusConnected;
};
void SetDataConnectionScript(const DataConnectionScript& script);
std::vector<DataConnectionCall> TakeDataConnectionCalls();

}  // namespace platform
