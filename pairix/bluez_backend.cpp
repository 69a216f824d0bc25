/*
 * Answers the module's requests by exchanging D-Bus messages with bluetoothd, and turns RFCOMM
 * devices into named ports. Radio queries, lookups, pairing and port registration start with
 * Connect, which reuses an open bus or opens one and picks an adapter; Disconnect drops the
 * adapter path and agent registration along with that bus. While our Pair call is pending,
 * bluetoothd calls back into our agent for the PIN, so one loop on the same connection serves
 * both. Held ports don't depend on the connection: they outlast a Disconnect and leave the map
 * only once both name and device are released.
 */
#include "bluez_backend.h"

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

#include <platform/clock.h>
#include <platform/cstring.h>
#include <platform/serial_port.h>
#include <platform/text.h>

namespace pairix {
namespace {

constexpr char kService[] = "org.bluez";
constexpr char kAdapterInterface[] = "org.bluez.Adapter1";
constexpr char kDeviceInterface[] = "org.bluez.Device1";
constexpr char kAgentManagerInterface[] = "org.bluez.AgentManager1";
constexpr char kAgentInterface[] = "org.bluez.Agent1";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char kObjectManagerInterface[] = "org.freedesktop.DBus.ObjectManager";
constexpr char kManagerPath[] = "/org/bluez";
constexpr char kAgentPath[] = "/org/kavio/pairix/agent";
// The receiver asks for a PIN that the user would type: we type the fixed one.
constexpr char kAgentCapability[] = "KeyboardOnly";
// Counted as success by OnPairReply: a receiver paired earlier needs no new PIN exchange.
constexpr char kAlreadyPaired[] = "org.bluez.Error.AlreadyExists";
constexpr char kRejected[] = "org.bluez.Error.Rejected";

// bluetoothd answers its own calls at once; pairing waits for the receiver too.
constexpr uint64_t kCallTimeoutUs = 5'000'000;
// Bounds both the Pair call itself and the loop in WaitForPair that serves it.
constexpr uint64_t kPairTimeoutUs = 60'000'000;
// The usual general inquiry: 8 x 1.28 s.
constexpr DWORD kInquiryMs = 10240;
// udev makes the device node a moment after the kernel made the device.
constexpr DWORD kNodePollMs = 50;
constexpr DWORD kNodeWaitMs = 2000;
// The mode RadioMode reports for a powered and discoverable adapter; powered alone is 1.
constexpr int kDiscoverable = 2;
constexpr int kRefused = -1;
constexpr size_t kAddressLength = 17;  // "AA:BB:CC:DD:EE:FF"

// Drops the message's reference when a Message leaves scope, so the many early returns below need
// no cleanup of their own.
struct MessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;
using Append = std::function<int(sd_bus_message*)>;

// What the module reads of one object of bluetoothd.
struct BusObject {
  std::string path;
  // Set from the interfaces the object carries, not from the shape of its path.
  bool adapter = false;
  bool device = false;
  // Unset when the property is missing or isn't a string, which lets callers pass over such
  // objects.
  std::optional<std::string> name;
  std::optional<std::string> address;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Six hex pairs separated by colons, nothing else.
std::optional<uint64_t> ParseAddress(std::string_view text) {
  // With the length fixed at 17, indexes 2, 5, 8, 11 and 14 must be colons and the other twelve
  // hex digits, so the result fits in 48 bits.
  if (text.size() != kAddressLength) return std::nullopt;
  uint64_t address = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i % 3 == 2) {
      if (text[i] != ':') return std::nullopt;
      continue;
    }
    const int digit = HexDigit(text[i]);
    if (digit < 0) return std::nullopt;
    // The first digit ends up highest: "00:00:00:00:01:2F" goes through 0x1 and 0x12 to 0x12F.
    address = address << 4 | static_cast<uint64_t>(digit);
  }
  return address;
}

// The reply of a call to bluetoothd, or null when the call failed.
Message Call(sd_bus* bus, const std::string& path, const char* interface, const char* member,
             const Append& append = {}) {
  sd_bus_message* raw = nullptr;
  if (sd_bus_message_new_method_call(bus, &raw, kService, path.c_str(), interface, member) < 0) {
    return nullptr;
  }
  const Message call(raw);
  // A negative result from `append` means the arguments could not be written, so the half-built
  // message is never sent.
  if (append && append(raw) < 0) return nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int result = sd_bus_call(bus, raw, kCallTimeoutUs, &error, &reply);
  // The error text is dropped on success and failure alike; callers learn only whether a reply
  // came.
  sd_bus_error_free(&error);
  return result < 0 ? nullptr : Message(reply);
}

// A property of the type asked for; any other type is skipped and leaves `value` unset.
template <typename T>
int ReadVariant(sd_bus_message* message, const char* type, std::optional<T>& value) {
  char kind = 0;
  const char* contents = nullptr;
  // For a variant, `contents` is the signature of the value inside, which allows the type to be
  // checked before anything is consumed.
  int result = sd_bus_message_peek_type(message, &kind, &contents);
  if (result < 0) return result;
  if (kind != SD_BUS_TYPE_VARIANT || contents == nullptr || std::strcmp(contents, type) != 0) {
    // Skipping still moves past the value, so the caller can leave the dictionary entry and go on
    // to the next one.
    return sd_bus_message_skip(message, "v");
  }
  if constexpr (std::is_same_v<T, bool>) {
    // sd-bus stores a D-Bus boolean as an int; reading it straight into a bool would write past
    // the variable.
    int flag = 0;
    result = sd_bus_message_read(message, "v", type, &flag);
    if (result >= 0) value = flag != 0;
  } else {
    const char* text = nullptr;
    result = sd_bus_message_read(message, "v", type, &text);
    // The text belongs to the message, so it is copied into the string here and may outlive the
    // reply.
    if (result >= 0) value = text;
  }
  return result;
}

// Reads an a{sv}, handing each property name to `read`, which reads or skips its variant.
int ReadProperties(sd_bus_message* message, const std::function<int(std::string_view)>& read) {
  int result = sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "{sv}");
  if (result < 0) return result;
  // Entering gives a positive number for an entry, 0 at the end of the array and a negative one on
  // error, hence the check after the loop.
  while ((result = sd_bus_message_enter_container(message, SD_BUS_TYPE_DICT_ENTRY, "sv")) > 0) {
    const char* key = nullptr;
    if ((result = sd_bus_message_read(message, "s", &key)) < 0) return result;
    // `read` must consume exactly the one variant: leaving the entry fails while part of it is
    // unread.
    if ((result = read(key)) < 0) return result;
    if ((result = sd_bus_message_exit_container(message)) < 0) return result;
  }
  if (result < 0) return result;
  return sd_bus_message_exit_container(message);
}

// Merges the interfaces of one object into `object`. Each interface name is followed by its
// property dictionary, which must be read or skipped whole before the entry can be left.
int ReadInterfaces(sd_bus_message* message, BusObject& object) {
  int result = sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "{sa{sv}}");
  if (result < 0) return result;
  while ((result = sd_bus_message_enter_container(message, SD_BUS_TYPE_DICT_ENTRY, "sa{sv}")) > 0) {
    const char* interface = nullptr;
    if ((result = sd_bus_message_read(message, "s", &interface)) < 0) return result;
    const bool adapter = std::strcmp(interface, kAdapterInterface) == 0;
    const bool device = std::strcmp(interface, kDeviceInterface) == 0;
    // One object lists several interfaces, so a later one must not clear a flag set by an earlier
    // one.
    object.adapter = object.adapter || adapter;
    object.device = object.device || device;
    if (adapter || device) {
      result = ReadProperties(message, [&](std::string_view key) {
        if (key == "Name") return ReadVariant(message, "s", object.name);
        if (key == "Address") return ReadVariant(message, "s", object.address);
        return sd_bus_message_skip(message, "v");
      });
    } else {
      result = sd_bus_message_skip(message, "a{sv}");
    }
    if (result < 0 || (result = sd_bus_message_exit_container(message)) < 0) return result;
  }
  if (result < 0) return result;
  return sd_bus_message_exit_container(message);
}

// Every object of bluetoothd; empty when it does not answer or answers out of shape.
std::vector<BusObject> ManagedObjects(sd_bus* bus) {
  const Message reply = Call(bus, "/", kObjectManagerInterface, "GetManagedObjects");
  std::vector<BusObject> objects;
  if (reply == nullptr) return objects;
  sd_bus_message* message = reply.get();
  int result = sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "{oa{sa{sv}}}");
  // The result of leaving the previous entry is tested first, so an error there ends the loop
  // instead of being overwritten.
  while (result >= 0 && (result = sd_bus_message_enter_container(message, SD_BUS_TYPE_DICT_ENTRY, "oa{sa{sv}}")) > 0) {
    const char* path = nullptr;
    BusObject object;
    if ((result = sd_bus_message_read(message, "o", &path)) < 0) break;
    object.path = path;
    if ((result = ReadInterfaces(message, object)) < 0) break;
    objects.push_back(std::move(object));
    result = sd_bus_message_exit_container(message);
  }
  // A list that broke off halfway is discarded whole, so callers never act on part of the objects.
  if (result < 0) objects.clear();
  return objects;
}

// The slash after the parent is what counts: "/org/bluez/hci0/dev_1" is under "/org/bluez/hci0",
// but "/org/bluez/hci01/dev_1" isn't, and neither is the parent itself.
bool IsUnder(const std::string& path, const std::string& parent) {
  return path.size() > parent.size() + 1 && path.starts_with(parent) && path[parent.size()] == '/';
}

// A path that cannot be examined counts as no device, which is the normal state while udev is
// still at work.
bool IsCharacterDevice(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

// Number 5 becomes "COM5:". Registering and releasing must use the same spelling, since
// ReleaseHeld compares names literally.
CString PortName(int index) { return CString::FromUtf8("COM" + std::to_string(index) + ":"); }

}  // namespace

// The methods bluetoothd may call on our agent, with their argument and reply signatures. Only
// RequestPinCode gives anything out; the other ways of pairing and authorizing are rejected, so no
// pairing goes through without the PIN. Each handler receives the backend that RegisterAgent
// passed as user data.
const sd_bus_vtable BluezBackend::kAgentVtable[] = {SD_BUS_VTABLE_START(0),
                                                    SD_BUS_METHOD("Release", "", "", OnAcknowledge, 0),
                                                    SD_BUS_METHOD("RequestPinCode", "o", "s", OnRequestPinCode, 0),
                                                    SD_BUS_METHOD("DisplayPinCode", "os", "", OnReject, 0),
                                                    SD_BUS_METHOD("RequestPasskey", "o", "u", OnReject, 0),
                                                    SD_BUS_METHOD("DisplayPasskey", "ouq", "", OnReject, 0),
                                                    SD_BUS_METHOD("RequestConfirmation", "ou", "", OnReject, 0),
                                                    SD_BUS_METHOD("RequestAuthorization", "o", "", OnReject, 0),
                                                    SD_BUS_METHOD("AuthorizeService", "os", "", OnReject, 0),
                                                    SD_BUS_METHOD("Cancel", "", "", OnAcknowledge, 0),
                                                    SD_BUS_VTABLE_END};

// Opens nothing yet: the first request that needs the bus connects. `rfcomm` is kept by reference
// and must outlive the backend.
BluezBackend::BluezBackend(std::string busAddress, Rfcomm& rfcomm)
    : busAddress_(std::move(busAddress)), rfcomm_(rfcomm) {}

// At exit bluetoothd drops the agent with our connection; the ports are the program's to
// close (BTClose), or a later run reclaims them.
BluezBackend::~BluezBackend() { Disconnect(); }

void BluezBackend::ReleaseAll() {
  for (auto port = ports_.begin(); port != ports_.end();) {
    // Erasing returns the following entry, so the loop stays valid whether or not this port could
    // be released.
    port = ReleaseHeld(port->second) ? ports_.erase(port) : std::next(port);
  }
  UnloadPairing();
}

bool BluezBackend::Connect() {
  // An open bus here also means a chosen adapter, because a connection without one is closed again
  // below.
  if (bus_ != nullptr && sd_bus_is_open(bus_) > 0) return true;
  // Clears what a dead connection left behind, above all the agent flag, which would otherwise
  // claim a registration that bluetoothd has already dropped.
  Disconnect();
  sd_bus* bus = nullptr;
  int result = 0;
  if (busAddress_.empty()) {
    result = sd_bus_open_system(&bus);
  } else if ((result = sd_bus_new(&bus)) >= 0) {
    // At a given address sd-bus must be told that a message bus answers there, so that it
    // introduces itself before other calls.
    if ((result = sd_bus_set_address(bus, busAddress_.c_str())) >= 0 && (result = sd_bus_set_bus_client(bus, 1)) >= 0) {
      result = sd_bus_start(bus);
    }
  }
  if (result < 0) {
    sd_bus_unref(bus);
    return false;
  }
  bus_ = bus;
  const std::vector<BusObject> objects = ManagedObjects(bus_);
  std::optional<std::string> first;
  for (const BusObject& object : objects) {
    // The lowest path in string order wins, so the choice doesn't depend on the order of the
    // reply: hci0 is taken before hci1.
    if (object.adapter && (!first || object.path < *first)) first = object.path;
  }
  if (!first) {
    Disconnect();
    return false;
  }
  adapter_ = *first;
  return true;
}

void BluezBackend::Disconnect() {
  // Both unref calls accept null and return null, so the members are reset in the same step and a
  // second Disconnect does nothing.
  agentObject_ = sd_bus_slot_unref(agentObject_);
  agentRegistered_ = false;
  bus_ = sd_bus_flush_close_unref(bus_);
  adapter_.clear();
}

bool BluezBackend::RegisterAgent() {
  if (agentRegistered_) return true;
  // The object is published before bluetoothd hears of it, so it can be called at once. If the
  // registration then fails, the object stays and the next attempt doesn't add it twice.
  if (agentObject_ == nullptr &&
      sd_bus_add_object_vtable(bus_, &agentObject_, kAgentPath, kAgentInterface, kAgentVtable, this) < 0) {
    return false;
  }
  agentRegistered_ = Call(bus_, kManagerPath, kAgentManagerInterface, "RegisterAgent", [](sd_bus_message* m) {
                       return sd_bus_message_append(m, "os", kAgentPath, kAgentCapability);
                     }) != nullptr;
  return agentRegistered_;
}

bool BluezBackend::LoadPairing() {
  if (!Connect()) return false;
  if (RegisterAgent()) return true;
  // Leaves nothing half loaded: without an agent the connection is given up as well.
  Disconnect();
  return false;
}

void BluezBackend::UnloadPairing() {
  if (bus_ != nullptr && agentRegistered_) {
    // The result doesn't matter, since closing the connection ends the registration anyway.
    Call(bus_, kManagerPath, kAgentManagerInterface, "UnregisterAgent",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "o", kAgentPath); });
  }
  Disconnect();
}

int BluezBackend::RadioMode() {
  if (!Connect()) return 0;
  const Message reply = Call(bus_, adapter_, kPropertiesInterface, "GetAll",
                             [](sd_bus_message* m) { return sd_bus_message_append(m, "s", kAdapterInterface); });
  if (reply == nullptr) return 0;
  std::optional<bool> powered;
  std::optional<bool> discoverable;
  const int result = ReadProperties(reply.get(), [&](std::string_view key) {
    if (key == "Powered") return ReadVariant(reply.get(), "b", powered);
    if (key == "Discoverable") return ReadVariant(reply.get(), "b", discoverable);
    return sd_bus_message_skip(reply.get(), "v");
  });
  // An unpowered adapter is off whatever its Discoverable property says, and so is one whose state
  // cannot be read.
  if (result < 0 || !powered.value_or(false)) return 0;
  return discoverable.value_or(false) ? kDiscoverable : 1;
}

bool BluezBackend::SetAdapterFlag(const char* property, bool value) {
  return Call(bus_, adapter_, kPropertiesInterface, "Set", [&](sd_bus_message* m) {
           // Inside the variant, "b" takes an int, as the value passes through variable arguments.
           return sd_bus_message_append(m, "ssv", kAdapterInterface, property, "b", value ? 1 : 0);
         }) != nullptr;
}

// A refused switch (rfkill) leaves the radio as it was; the module sees it still off.
void BluezBackend::SetRadioMode(int mode) {
  if (!Connect() || !SetAdapterFlag("Powered", mode != 0)) return;
  // Mode 1 leaves Discoverable as it was; only mode 2 turns it on, and only after the adapter has
  // power.
  if (mode == kDiscoverable) SetAdapterFlag("Discoverable", true);
}

// bluetoothd lists what it found meanwhile beside the devices it knew before; a device
// without a remote name or a readable address does not answer.
bool BluezBackend::BeginLookup() {
  answers_.clear();
  nextAnswer_ = 0;
  if (!Connect() || Call(bus_, adapter_, kAdapterInterface, "StartDiscovery") == nullptr) return false;
  // Blocks the caller for the whole inquiry; the answers are then collected in one go while
  // discovery still runs, until EndLookup stops it.
  Sleep(kInquiryMs);
  for (const BusObject& object : ManagedObjects(bus_)) {
    // Objects under another adapter are passed over, because later calls go through the chosen
    // one.
    if (!object.device || !object.name || !object.address || !IsUnder(object.path, adapter_)) continue;
    const std::optional<uint64_t> address = ParseAddress(*object.address);
    if (address) answers_.push_back({platform::Utf8ToUtf16(*object.name), *address});
  }
  return true;
}

bool BluezBackend::NextDevice(FoundDevice& device) {
  if (nextAnswer_ >= answers_.size()) return false;
  const Answer& answer = answers_[nextAnswer_++];
  // A view into answers_, which stays unchanged until EndLookup or the next BeginLookup clears it.
  device.name = answer.name;
  device.address = answer.address;
  return true;
}

void BluezBackend::EndLookup() {
  // Doesn't reconnect: a discovery belongs to the connection that started it, so a new one would
  // have nothing to stop.
  if (bus_ != nullptr) Call(bus_, adapter_, kAdapterInterface, "StopDiscovery");
  answers_.clear();
  nextAnswer_ = 0;
}

// Finds the object path by address in a fresh listing; empty when bluetoothd doesn't list the
// device under our adapter. An unreadable address equals no number and is passed over.
std::string BluezBackend::DevicePath(uint64_t address) {
  for (const BusObject& object : ManagedObjects(bus_)) {
    if (!object.device || !object.address || !IsUnder(object.path, adapter_)) continue;
    if (ParseAddress(*object.address) == address) return object.path;
  }
  return {};
}

// Pair waits on our own agent for the PIN, so the call goes out asynchronously and the
// module serves its connection until the answer comes.
int BluezBackend::PairRequest(uint64_t address, const char* pin, int pinLength) {
  // A connection made again since the load has no agent yet.
  if (address == 0 || pin == nullptr || pinLength <= 0 || !Connect() || !RegisterAgent()) return kRefused;
  const std::string device = DevicePath(address);
  sd_bus_message* raw = nullptr;
  if (device.empty() ||
      sd_bus_message_new_method_call(bus_, &raw, kService, device.c_str(), kDeviceInterface, "Pair") < 0) {
    return kRefused;
  }
  const Message call(raw);
  // Set before the call goes out, because the agent compares against the device and sends the PIN
  // while the answer is still awaited.
  pairingDevice_ = device;
  pin_.assign(pin, static_cast<size_t>(pinLength));
  pairDone_ = false;
  pairResult_ = kRefused;
  sd_bus_slot* slot = nullptr;
  if (sd_bus_call_async(bus_, &slot, raw, OnPairReply, this, kPairTimeoutUs) >= 0) WaitForPair();
  // Dropping the slot cancels a call still pending after a timeout, so a late answer cannot change
  // the result of a later request.
  sd_bus_slot_unref(slot);
  // From here on the agent rejects requests for a PIN again.
  pairingDevice_.clear();
  pin_.clear();
  return pairDone_ ? pairResult_ : kRefused;
}

void BluezBackend::WaitForPair() {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::microseconds(kPairTimeoutUs);
  while (!pairDone_ && std::chrono::steady_clock::now() < limit) {
    const int processed = sd_bus_process(bus_, nullptr);
    // A positive result means that something was handled and more may be queued, so waiting starts
    // only at 0. A bus error returns with pairDone_ still false, which PairRequest reports as
    // refused.
    if (processed < 0 || (processed == 0 && sd_bus_wait(bus_, kPairTimeoutUs) < 0)) return;
  }
}

int BluezBackend::OnPairReply(sd_bus_message* reply, void* self, sd_bus_error*) {
  auto* backend = static_cast<BluezBackend*>(self);
  const sd_bus_error* error = sd_bus_message_get_error(reply);
  // A call that timed out arrives here too, as an error reply, and counts as refused.
  backend->pairResult_ = error == nullptr || sd_bus_error_has_name(error, kAlreadyPaired) ? 0 : kRefused;
  backend->pairDone_ = true;
  return 0;
}

// The PIN goes only to the device that our own pair request is pairing, and only then.
int BluezBackend::OnRequestPinCode(sd_bus_message* call, void* self, sd_bus_error* error) {
  const auto* backend = static_cast<const BluezBackend*>(self);
  const char* device = nullptr;
  if (sd_bus_message_read(call, "o", &device) < 0 || backend->pairingDevice_.empty() ||
      backend->pairingDevice_ != device) {
    // Setting the error also returns a negative number, which makes sd-bus send it as the reply.
    return sd_bus_error_set(error, kRejected, "Not the device being paired");
  }
  return sd_bus_reply_method_return(call, "s", backend->pin_.c_str());
}

int BluezBackend::OnReject(sd_bus_message*, void*, sd_bus_error* error) {
  return sd_bus_error_set(error, kRejected, "Only a PIN is given");
}

// Replies with no values and changes no state: a pair request that was cancelled still ends
// through its own reply.
int BluezBackend::OnAcknowledge(sd_bus_message* call, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(call, "");
}

// An entry whose module was killed, or whose device is gone, would hold its number for ever.
void BluezBackend::ReleaseStalePorts() {
  for (const platform::OwnedPort& entry : platform::OwnedPorts()) {
    bool held = false;
    // Ports held by this backend are left to ReleaseHeld, even when their device has vanished.
    for (const auto& [handle, port] : ports_) held = held || port.device == entry.hostDevice;
    if (held) continue;
    const bool ownerAlive = platform::ProcessAlive(entry.ownerPid);
    // An entry stays only while its owner lives and its device exists; missing either one makes it
    // stale.
    if (ownerAlive && rfcomm_.Exists(entry.hostDevice)) continue;
    if (!platform::ReleaseOwnedPort(entry)) continue;
    // With a living owner the device is already gone, so only a dead owner's device may still need
    // releasing.
    if (!ownerAlive) rfcomm_.Release(entry.hostDevice);
  }
}

// Checks at 0, 50, 100 and so on up to 2000 ms: 41 checks with 40 sleeps between them, the last
// one after the full wait.
bool BluezBackend::WaitForDeviceNode(const std::string& device) {
  for (DWORD waited = 0;; waited += kNodePollMs) {
    if (IsCharacterDevice(device)) return true;
    if (waited >= kNodeWaitMs) return false;
    Sleep(kNodePollMs);
  }
}

PortHandle BluezBackend::RegisterPort(int index, const PortParameters& parameters) {
  if (parameters.deviceAddress == 0 || parameters.server) return 0;
  // Runs before the name is looked up, so a number held only by a stale entry is free again for
  // this request.
  ReleaseStalePorts();
  const CString name = PortName(index);
  if (platform::ResolvePort(name) || !Connect()) return 0;
  std::optional<uint64_t> local;
  // The link is bound to the chosen adapter's own address, so without a readable one no port is
  // made.
  if (const Message reply = Call(bus_, adapter_, kPropertiesInterface, "Get", [](sd_bus_message* m) {
        return sd_bus_message_append(m, "ss", kAdapterInterface, "Address");
      })) {
    std::optional<std::string> text;
    if (ReadVariant(reply.get(), "s", text) >= 0 && text) local = ParseAddress(*text);
  }
  if (!local) return 0;
  const std::string device = rfcomm_.Create({*local, parameters.deviceAddress, parameters.channel});
  if (device.empty()) return 0;
  // The name is mapped only once the node can be opened by path; if either step fails, the new
  // device is given back.
  if (!WaitForDeviceNode(device) || !platform::RegisterOwnedPort(name, device)) {
    rfcomm_.Release(device);
    return 0;
  }
  // Counting up before use makes the first handle 1, keeping 0 for "none", and a released handle
  // isn't given out again.
  ports_[++lastHandle_] = {name.ToUtf8(), device};
  return lastHandle_;
}

// The name goes first, so that a name never stays mapped to a device already released.
bool BluezBackend::ReleaseHeld(HeldPort& port) {
  if (!port.name.empty()) {
    bool mapped = false;
    for (const platform::OwnedPort& entry : platform::OwnedPorts()) {
      // The name is removed only while it still leads to our device. If "COM5:" now belongs to
      // another device, that mapping stays and our part counts as done.
      mapped = mapped || (entry.name.ToUtf8() == port.name && entry.hostDevice == port.device);
    }
    if (mapped && !platform::ReleaseOwnedPort(CString::FromUtf8(port.name))) return false;
    // Clearing each field as its step succeeds lets a repeated call resume where the last one
    // failed.
    port.name.clear();
  }
  if (!port.device.empty()) {
    if (!rfcomm_.Release(port.device)) return false;
    port.device.clear();
  }
  return true;
}

bool BluezBackend::ReleasePort(PortHandle port) {
  const auto found = ports_.find(port);
  // On failure the entry stays in the map, so the same handle can be released again later.
  if (found == ports_.end() || !ReleaseHeld(found->second)) return false;
  ports_.erase(found);
  return true;
}

}  // namespace pairix
