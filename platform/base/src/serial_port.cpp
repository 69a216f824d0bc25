#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/device_paths.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

constexpr char kPortMapName[] = ".ports";
constexpr char kUsbSerialFolder[] = "/dev/serial/by-id";
// How long a write waits for a full output queue to drain before it gives up.
constexpr int kWriteDrainTimeoutMs = 1000;

std::mutex g_mapMutex;  // serialises rewrites of the map file within the process

// "COMn:" in upper case, or nothing for any other name.
std::optional<std::string> CanonicalPortName(const CString& name) {
  std::string text = name.ToUtf8();
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  if (text.size() < 5 || !text.starts_with("COM") || !text.ends_with(':')) return std::nullopt;
  const std::string digits = text.substr(3, text.size() - 4);
  if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  return text;
}

fs::path PortMapPath() { return DataRoot() / kPortMapName; }

// Without blanks, tabs and the CR of a file saved with CRLF line ends around it.
std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Serial ports, pseudo-terminals and rfcomm devices are character devices; a regular file
// named in the map must never be opened for writing, or the receiver commands would
// overwrite it.
bool IsCharacterDevice(const struct stat& status) { return S_ISCHR(status.st_mode); }

// The map file's entries in file order, canonical names; nothing when there is no file.
std::optional<std::vector<std::pair<std::string, std::string>>> ReadPortMap() {
  std::ifstream in(PortMapPath());
  if (!in) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> entries;
  std::string text;
  while (std::getline(in, text)) {
    const std::string_view line = Trimmed(text);
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const auto name = CanonicalPortName(CString::FromUtf8(std::string(Trimmed(line.substr(0, eq)))));
    const std::string_view device = Trimmed(line.substr(eq + 1));
    if (name && !device.empty()) entries.emplace_back(*name, std::string(device));
  }
  return entries;
}

std::vector<std::pair<std::string, std::string>> DefaultPortMap() {
  std::vector<std::string> devices;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kUsbSerialFolder, ec)) devices.push_back(entry.path().string());
  std::sort(devices.begin(), devices.end());
  std::vector<std::pair<std::string, std::string>> entries;
  for (size_t i = 0; i < devices.size(); ++i) entries.emplace_back("COM" + std::to_string(i + 1) + ":", devices[i]);
  return entries;
}

std::optional<speed_t> TermiosSpeed(DWORD baud) {
  static const std::map<DWORD, speed_t> speeds = {
      {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},     {4800, B4800},
      {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
      {230400, B230400}, {460800, B460800}, {921600, B921600},
  };
  const auto it = speeds.find(baud);
  if (it == speeds.end()) return std::nullopt;
  return it->second;
}

PortError ErrorKind(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return PortError::NotFound;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK:
      return PortError::AccessDenied;
    default:
      return PortError::Other;
  }
}

// Raw 8N1, no flow control, reads return at once with what is buffered. Results are not
// checked: a pseudo-terminal refuses some of these settings.
void ConfigureLine(int fd, speed_t speed) {
  termios tio{};
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  tcsetattr(fd, TCSANOW, &tio);
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &lines);
  tcflush(fd, TCIOFLUSH);
}

}  // namespace

std::optional<std::string> ResolvePort(const CString& name) {
  const auto canonical = CanonicalPortName(name);
  if (!canonical) return std::nullopt;
  const auto entries = ReadPortMap().value_or(DefaultPortMap());
  for (const auto& [mapped, device] : entries)
    if (mapped == *canonical) return device;
  return std::nullopt;
}

BOOL RegisterPort(const CString& name, const std::string& hostDevice) {
  const auto canonical = CanonicalPortName(name);
  if (!canonical || hostDevice.empty() || hostDevice.find('\n') != std::string::npos) return FALSE;
  std::lock_guard lock(g_mapMutex);
  auto entries = ReadPortMap().value_or(std::vector<std::pair<std::string, std::string>>{});
  std::erase_if(entries, [&](const auto& entry) { return entry.first == *canonical; });
  entries.emplace_back(*canonical, hostDevice);

  const fs::path target = PortMapPath();
  const fs::path temporary = target.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (const auto& [mapped, device] : entries) out << mapped << '=' << device << '\n';
    if (!out.flush()) return FALSE;
  }
  std::error_code ec;
  fs::rename(temporary, target, ec);
  return ec ? FALSE : TRUE;
}

SerialPort::~SerialPort() { Close(); }

SerialPort::SerialPort(SerialPort&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

PortError SerialPort::Open(const CString& name, DWORD baud) {
  Close();
  const auto device = ResolvePort(name);
  if (!device) return PortError::NotFound;
  const auto speed = TermiosSpeed(baud);
  if (!speed) return PortError::Other;

  struct stat before {};
  if (::stat(device->c_str(), &before) != 0) return ErrorKind(errno);
  if (!IsCharacterDevice(before)) return PortError::Other;
  const int fd = ::open(device->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ErrorKind(errno);
  // The name may have been replaced between the look and the open.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !IsCharacterDevice(opened) || opened.st_rdev != before.st_rdev) {
    ::close(fd);
    return PortError::Other;
  }
  if (ioctl(fd, TIOCEXCL) != 0 && errno == EBUSY) {
    ::close(fd);
    return PortError::AccessDenied;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return ErrorKind(error);
  }
  ConfigureLine(fd, *speed);
  fd_ = fd;
  return PortError::None;
}

void SerialPort::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

long SerialPort::Read(void* buffer, size_t size) {
  if (fd_ < 0) return -1;
  const ssize_t n = ::read(fd_, buffer, size);
  if (n >= 0) return static_cast<long>(n);
  return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

BOOL SerialPort::Write(std::string_view bytes) {
  if (fd_ < 0) return FALSE;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return FALSE;
    pollfd waiter{fd_, POLLOUT, 0};
    if (poll(&waiter, 1, kWriteDrainTimeoutMs) <= 0) return FALSE;
  }
  return TRUE;
}

}  // namespace platform
