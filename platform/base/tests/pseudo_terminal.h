// A pseudo-terminal standing in for a serial device: the program opens the slave side by
// a port name, the test writes what the receiver sends into the master and reads back
// what the program wrote.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/serial_port.h"

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("posix_openpt");
    slavePath_ = ptsname(master_);
    // Held open so that the line and its buffered bytes survive while the program closes
    // and reopens its side. Raw at once, so that nothing written early is echoed.
    keeper_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    tcgetattr(keeper_, &tio);
    cfmakeraw(&tio);
    tcsetattr(keeper_, TCSANOW, &tio);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PseudoTerminal() {
    Unplug();
    ::close(keeper_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The device vanishes: the program's reads fail from now on.
  void Unplug() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  // Maps `name` to this terminal in the data root's port map.
  void Register(const char16_t* name) const {
    if (!platform::RegisterPort(name, slavePath_)) throw std::runtime_error("RegisterPort");
  }
  const std::string& SlavePath() const { return slavePath_; }

  // What the receiver sends.
  void Send(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
      } else {
        pollfd waiter{master_, POLLOUT, 0};
        poll(&waiter, 1, 1000);
      }
    }
  }
  // Returns once at least n bytes wait on the program's side, so that its next read gets
  // them all (the master hands bytes to the line asynchronously).
  void WaitBuffered(size_t n) const {
    for (;;) {
      int queued = 0;
      ioctl(keeper_, FIONREAD, &queued);
      if (queued >= 0 && static_cast<size_t>(queued) >= n) return;
      pollfd waiter{keeper_, POLLIN, 0};
      poll(&waiter, 1, 10);
    }
  }
  // Everything the program has written so far.
  std::string Received() const {
    std::string out;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int master_ = -1;
  int keeper_ = -1;
  std::string slavePath_;
};
