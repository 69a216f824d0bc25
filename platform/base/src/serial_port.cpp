#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <utility>

namespace platform {
namespace {

// How long a write waits for a full output queue to drain before it gives up.
constexpr int kWriteDrainTimeoutMs = 1000;

// Serial ports, pseudo-terminals and rfcomm devices are character devices; a regular file
// named in the map must never be opened for writing, or the receiver commands would
// overwrite it.
bool IsCharacterDevice(const struct stat& status) { return S_ISCHR(status.st_mode); }

std::optional<speed_t> TermiosSpeed(DWORD baud) {
  static const std::map<DWORD, speed_t> speeds = {
      {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
      {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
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
    case ENXIO: return PortError::NotFound;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK: return PortError::AccessDenied;
    default: return PortError::Other;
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
