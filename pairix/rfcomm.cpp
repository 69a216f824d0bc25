/*
 * Turns an RFCOMM link into a serial device path, and later releases or probes the device by that
 * path. The kernel variant keeps no state: each call opens its own Bluetooth socket, and the
 * device number is read back from the end of the path. The pseudo-terminal variant holds each
 * master descriptor in a map from Create to Release, because closing it is what makes the device
 * go away, and updates its log on the way.
 */
#include "rfcomm.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

namespace pairix {
namespace {

// The kernel's Bluetooth socket interface; no system headers describe it here.
constexpr int kRfcommProtocol = 3;
constexpr size_t kAddressBytes = 6;

// Packed to exactly six bytes, since the kernel reads the structures below by their layout.
struct __attribute__((packed)) DeviceAddress {
  std::array<uint8_t, kAddressBytes> bytes;  // least significant byte first
};

// Goes to the kernel by pointer, so field order, widths and the natural padding after id are part
// of the interface; packing this structure would shift flags.
struct DeviceRequest {
  int16_t id;
  uint32_t flags;
  DeviceAddress local;
  DeviceAddress remote;
  uint8_t channel;
};

struct DeviceInfo {
  int16_t id;
  uint32_t flags;
  uint16_t state;
  DeviceAddress local;
  DeviceAddress remote;
  uint8_t channel;
};

struct RfcommSocketAddress {
  sa_family_t family;
  DeviceAddress address;
  uint8_t channel;
};

// The int in these macros only shapes the request number; the argument passed is a pointer to
// DeviceRequest or DeviceInfo.
constexpr unsigned long kCreateDevice = _IOW('R', 200, int);
constexpr unsigned long kReleaseDevice = _IOW('R', 201, int);
constexpr unsigned long kDeviceInfo = _IOR('R', 211, int);
constexpr uint32_t kReuseLink = 1u << 0;
constexpr uint32_t kReleaseOnHangup = 1u << 1;
constexpr int16_t kAnyDevice = -1;
constexpr std::string_view kDevicePrefix = "/dev/rfcomm";

// 0x112233445566 becomes the bytes 66 55 44 33 22 11; bits above the 48th are dropped.
DeviceAddress ToDeviceAddress(uint64_t address) {
  DeviceAddress result{};
  for (size_t i = 0; i < kAddressBytes; ++i) result.bytes[i] = static_cast<uint8_t>(address >> (8 * i));
  return result;
}

// Closes the descriptor when it goes out of scope.
struct Socket {
  explicit Socket(int type) : fd(socket(AF_BLUETOOTH, type | SOCK_CLOEXEC, kRfcommProtocol)) {}
  ~Socket() {
    if (fd >= 0) close(fd);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd;
};

// Leaves the device number to the kernel, which returns its choice as the result of the create
// ioctl.
DeviceRequest RequestFor(const RfcommLink& link, uint32_t flags) {
  DeviceRequest request{};
  request.id = kAnyDevice;
  request.flags = flags;
  request.local = ToDeviceAddress(link.local);
  request.remote = ToDeviceAddress(link.remote);
  request.channel = static_cast<uint8_t>(link.channel);
  return request;
}

std::string DevicePath(int id) { return std::string(kDevicePrefix) + std::to_string(id); }

// The inverse of DevicePath: "/dev/rfcomm12" gives 12. A missing number, trailing text
// ("/dev/rfcomm3x"), a negative number or one beyond int16_t gives nothing, so no other device is
// addressed by mistake.
std::optional<int16_t> DeviceId(const std::string& device) {
  if (!device.starts_with(kDevicePrefix)) return std::nullopt;
  const char* first = device.data() + kDevicePrefix.size();
  const char* last = device.data() + device.size();
  int16_t id = 0;
  const auto [end, error] = std::from_chars(first, last, id);
  if (error != std::errc() || end != last || first == last || id < 0) return std::nullopt;
  return id;
}

// The form that needs no capability: a device made from a socket already connected to the
// receiver, which the kernel ties to that link.
int CreateConnected(const RfcommLink& link) {
  Socket connection(SOCK_STREAM);
  if (connection.fd < 0) return -1;
  RfcommSocketAddress local{AF_BLUETOOTH, ToDeviceAddress(link.local), 0};
  RfcommSocketAddress remote{AF_BLUETOOTH, ToDeviceAddress(link.remote), static_cast<uint8_t>(link.channel)};
  // Binding before connecting fixes which adapter the link goes through.
  if (bind(connection.fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return -1;
  if (connect(connection.fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) return -1;
  DeviceRequest request = RequestFor(link, kReuseLink | kReleaseOnHangup);
  // The new device takes over the connected link, so the socket can close on return.
  return ioctl(connection.fd, kCreateDevice, &request);
}

}  // namespace

std::string KernelRfcomm::Create(const RfcommLink& link) {
  int id = -1;
  {
    Socket control(SOCK_RAW);
    if (control.fd < 0) return {};
    DeviceRequest request = RequestFor(link, 0);
    id = ioctl(control.fd, kCreateDevice, &request);
  }
  // Only a missing privilege leads to the connected form; other errors give an empty path.
  if (id < 0 && errno == EPERM) id = CreateConnected(link);
  return id >= 0 ? DevicePath(id) : std::string();
}

bool KernelRfcomm::Release(const std::string& device) {
  const std::optional<int16_t> id = DeviceId(device);
  if (!id) return false;
  Socket control(SOCK_RAW);
  if (control.fd < 0) return false;
  DeviceRequest request{};
  request.id = *id;
  // ENODEV means the device has already gone, which counts as released.
  return ioctl(control.fd, kReleaseDevice, &request) == 0 || errno == ENODEV;
}

bool KernelRfcomm::Exists(const std::string& device) {
  const std::optional<int16_t> id = DeviceId(device);
  if (!id) return false;
  Socket control(SOCK_RAW);
  if (control.fd < 0) return false;
  DeviceInfo info{};
  info.id = *id;
  return ioctl(control.fd, kDeviceInfo, &info) == 0;
}

PtyRfcomm::~PtyRfcomm() {
  for (const auto& [device, master] : masters_) close(master);
}

std::string PtyRfcomm::Create(const RfcommLink& link) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  std::array<char, sizeof log_.device> name{};
  if (master < 0) return {};
  // The name buffer has the size of log_.device, so a name that fits here also fits the log.
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name.data(), name.size()) != 0) {
    close(master);
    return {};
  }
  const std::string device(name.data());
  masters_[device] = master;
  ++log_.binds;
  ++log_.bound;
  log_.localAddress = link.local;
  log_.remoteAddress = link.remote;
  log_.channel = link.channel;
  std::memcpy(log_.device, name.data(), name.size());
  log_.masterFd = master;
  return device;
}

bool PtyRfcomm::Release(const std::string& device) {
  const auto found = masters_.find(device);
  // A path this object did not make is left alone: it counts as released only if no such device
  // exists.
  if (found == masters_.end()) return !Exists(device);
  // The log describes the last device made, so releasing an older one leaves its descriptor there.
  if (found->second == log_.masterFd) log_.masterFd = -1;
  close(found->second);
  masters_.erase(found);
  ++log_.releases;
  --log_.bound;
  return true;
}

// Any process's pseudo-terminal counts: an entry of another live process stays its own.
bool PtyRfcomm::Exists(const std::string& device) {
  struct stat status {};
  return stat(device.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

}  // namespace pairix
