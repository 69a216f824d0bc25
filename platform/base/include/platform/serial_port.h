// Serial ports by the device's names ("COM4:"). A name reaches the host only through the
// port maps in the data root, so nothing read from the profile is ever opened as a path.
//
// User's map: the file ".ports" in the data root, one "NAME=host device path" a line
// ("COM4:=/dev/ttyUSB0"); blanks around the name and the device and the CR of CRLF line
// ends are ignored; blank lines and lines starting with '#' are skipped; names compare
// without regard to letter case. Only character devices (serial ports, pseudo-terminals,
// rfcomm devices) are opened: any other file named in the map fails as Other. Without the
// file, "COM1:", "COM2:" ... name the entries of the by-id folder in name order (the links
// the system makes for plugged USB receivers), so a single plugged receiver is "COM1:". The
// by-id folder is $KAVIO_SERIAL_BY_ID, else /dev/serial/by-id, read at each look-up.
//
// Module map: the file ".ports.owned" beside it, one "<owner pid> NAME=host device" a line,
// read after the user's map (or the default). Both maps are rewritten whole under the
// advisory lock of ".ports.lock".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cstring.h"
#include "platform/types.h"

namespace platform {

// Why an open failed, in the kinds the program's messages tell apart.
enum class PortError { None, NotFound, AccessDenied, Other };

// The host device of a port name, or nothing when the name is not mapped.
std::optional<std::string> ResolvePort(const CString& name);
// Every name that resolves, each once, in the order of its number: the user's map (or,
// while there is none, the serial devices found), then the modules' entries.
std::vector<CString> PortNames();
// Adds or replaces `name` in the user's map file (creating it, which switches the by-id
// default off), atomically; tests register pseudo-terminals this way. FALSE when the file
// cannot be written, the name is not of the form "COMn:" or the device is not one line
// without blanks around it.
BOOL RegisterPort(const CString& name, const std::string& hostDevice);

// Ports that a module registers for itself (the pairing module's Bluetooth ports) live in a
// map of their own beside the user's, each entry marked with the process that made it.
// ResolvePort reads them after the user's map or the default, so they never switch the
// default off nor touch the user's entries; every rewrite of either map holds an advisory
// lock on it, so that processes (and the module's own copy of this layer) lose no entry.
struct OwnedPort {
  CString name;            // "COMn:"
  std::string hostDevice;  // "/dev/rfcomm0"
  long ownerPid = 0;       // the process that registered it
};
// The module entries, in the order they were made.
std::vector<OwnedPort> OwnedPorts();
// Adds `name` -> hostDevice to the module map, marked with this process. FALSE when the
// name already resolves (a user entry, the default, another module entry), is not of the
// form "COMn:", or the map cannot be written.
BOOL RegisterOwnedPort(const CString& name, const std::string& hostDevice);
// Removes the module entry of `name`, whoever made it. FALSE when there is none or the map
// cannot be written.
BOOL ReleaseOwnedPort(const CString& name);
// Removes that very entry (name, device and owner alike): a stale entry found earlier is
// released without taking a live one that replaced it meanwhile.
BOOL ReleaseOwnedPort(const OwnedPort& entry);
// Whether the process `pid` still runs (a zombie does not), for telling an owned entry of a
// killed module. A reused process id passes as alive.
bool ProcessAlive(long pid);

// One open port: read-write, no controlling terminal, non-blocking, exclusive (TIOCEXCL
// plus an advisory lock, since root passes TIOCEXCL), raw 8N1 without flow control, DTR
// and RTS raised, both queues flushed. Not copyable; closes itself.
class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(SerialPort&& other) noexcept;
  SerialPort& operator=(SerialPort&& other) noexcept;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Closes any open device first. A baud rate without a termios speed fails as Other.
  PortError Open(const CString& name, DWORD baud);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Bytes read from what is buffered (0 when nothing is), or -1 when the read failed
  // (a vanished device) or the port is closed.
  long Read(void* buffer, size_t size);
  // TRUE when every byte was written.
  BOOL Write(std::string_view bytes);
  // The descriptor, for tests that check none is left open.
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace platform
