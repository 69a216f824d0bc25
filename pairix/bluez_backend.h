// The system's Bluetooth stack: bluetoothd over D-Bus (sd-bus), and the kernel's RFCOMM
// devices for the ports. Without a bus, bluetoothd or an adapter every request fails, as
// over no stack at all.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "backend.h"
#include "rfcomm.h"

namespace pairix {

class BluezBackend final : public Backend {
 public:
  // `busAddress` empty: the system bus.
  BluezBackend(std::string busAddress, Rfcomm& rfcomm);
  ~BluezBackend() override;
  BluezBackend(const BluezBackend&) = delete;
  BluezBackend& operator=(const BluezBackend&) = delete;

  // Releases every port held (those that cannot be released stay held) and unloads the
  // pairing interface: the backend as freshly made.
  void ReleaseAll();

  bool LoadPairing() override;
  void UnloadPairing() override;
  int RadioMode() override;
  void SetRadioMode(int mode) override;
  bool BeginLookup() override;
  bool NextDevice(FoundDevice& device) override;
  void EndLookup() override;
  int PairRequest(uint64_t address, const char* pin, int pinLength) override;
  PortHandle RegisterPort(int index, const PortParameters& parameters) override;
  bool ReleasePort(PortHandle port) override;

 private:
  struct Answer {
    std::u16string name;
    uint64_t address;
  };
  struct HeldPort {
    std::string name;    // "COMn:", empty once removed from the map
    std::string device;  // the RFCOMM device, empty once released
  };

  bool Connect();
  void Disconnect();
  bool SetAdapterFlag(const char* property, bool value);
  std::string DevicePath(uint64_t address);
  bool RegisterAgent();
  void WaitForPair();
  void ReleaseStalePorts();
  bool WaitForDeviceNode(const std::string& device);
  bool ReleaseHeld(HeldPort& port);

  static int OnPairReply(sd_bus_message* reply, void* self, sd_bus_error* error);
  static int OnRequestPinCode(sd_bus_message* call, void* self, sd_bus_error* error);
  static int OnReject(sd_bus_message* call, void* self, sd_bus_error* error);
  static int OnAcknowledge(sd_bus_message* call, void* self, sd_bus_error* error);
  static const sd_bus_vtable kAgentVtable[];

  const std::string busAddress_;
  Rfcomm& rfcomm_;
  sd_bus* bus_ = nullptr;
  std::string adapter_;
  sd_bus_slot* agentObject_ = nullptr;
  bool agentRegistered_ = false;

  std::vector<Answer> answers_;
  size_t nextAnswer_ = 0;

  // The pair request under way: the agent answers only for this device.
  std::string pairingDevice_;
  std::string pin_;
  bool pairDone_ = false;
  int pairResult_ = 0;

  std::map<PortHandle, HeldPort> ports_;
  PortHandle lastHandle_ = 0;
};

}  // namespace pairix
