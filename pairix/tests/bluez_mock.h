// A private D-Bus with a mocked bluetoothd, for tests of the pairing module and of the
// program over it. The system bus is never touched: the bus is a dbus-daemon of our own in
// a temporary folder, and bluetoothd is python3-dbusmock's bluez5 template with our
// additions (bluez_extras.py), driven through org.bluez.Mock.
#pragma once

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pairix::testing {

class BluezMock {
 public:
  // Appends the arguments of a call to `message`.
  using Append = std::function<void(sd_bus_message* message)>;

  BluezMock();
  ~BluezMock();
  BluezMock(const BluezMock&) = delete;
  BluezMock& operator=(const BluezMock&) = delete;

  // Whether the mock can run here at all (Debian's python3 with python3-dbusmock and a
  // dbus-daemon); tests skip when not.
  static bool Available();

  // The bus alone: a bus without bluetoothd. False with Error() when it cannot start.
  bool StartBus();
  // bluetoothd on the bus (starting the bus first when needed), no adapter yet.
  bool StartBluez();
  // bluetoothd leaves the bus, as when the service stops.
  void StopBluez();

  // The bus address for PairixInternalUseBus.
  const std::string& Address() const { return address_; }
  const std::string& Error() const { return error_; }
  sd_bus* Bus() const { return bus_; }

  // Calls `member` and reads the reply with `read` (may be empty). The D-Bus error name
  // of a failed call, or "" on success.
  std::string Call(const std::string& path, const std::string& interface, const std::string& member,
                   const Append& append, const std::function<void(sd_bus_message*)>& read = {});

  // bluez5: an adapter "hciN" (powered, not discoverable) and its path.
  std::string AddAdapter(const std::string& name = "hci0");
  void RemoveAdapter(const std::string& name = "hci0");
  // An unpaired device under the adapter; Pair asks the agent for the PIN.
  std::string AddDevice(const std::string& adapter, const std::string& address, const std::string& name);
  // The device appears with the adapter's `first`-th discovery.
  void AddDeviceAtDiscovery(const std::string& adapter, const std::string& address, const std::string& name, int first);
  // Any object with properties written by `properties` (the a{sv} of one interface),
  // for answers of shapes bluetoothd would not give.
  void AddObject(const std::string& path, const std::string& interface, const Append& properties);
  // Pair with `address` refuses `refusals` requests, then accepts only `pin` from the
  // agent (any PIN when empty); with `probe`, the agent is first asked about that device.
  void SetPairing(const std::string& address, const std::string& pin, int refusals, const std::string& probe = "");
  // What the agent answered so far: (device path, PIN or D-Bus error name).
  std::vector<std::pair<std::string, std::string>> AgentAnswers();
  // The agents registered now: (object path, capability).
  std::vector<std::pair<std::string, std::string>> Agents();
  // The adapter is off and switching it on fails, as under rfkill.
  void BlockRadio(const std::string& adapter = "hci0");
  // bluetoothd exits when `method` ("Pair" or "StartDiscovery") is called.
  void LeaveOn(const std::string& method);
  // A boolean property of the adapter ("Powered", "Discoverable"); false when unreadable.
  bool AdapterFlag(const std::string& property, const std::string& adapter = "hci0");

 private:
  bool WaitForName(const char* name);
  void Fail(const std::string& why);

  std::string folder_;
  std::string address_;
  std::string error_;
  pid_t daemon_ = -1;
  pid_t bluez_ = -1;
  sd_bus* bus_ = nullptr;
};

}  // namespace pairix::testing
