// The serial devices of RFCOMM links: the kernel's RFCOMM TTY, or for tests a double that
// hands out pseudo-terminals and records what was bound and released.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "pairix_bus.h"

namespace pairix {

struct RfcommLink {
  uint64_t local;   // the adapter's address
  uint64_t remote;  // the receiver's address
  int channel;
};

class Rfcomm {
 public:
  virtual ~Rfcomm() = default;

  // Makes the serial device of `link`; its host path ("/dev/rfcomm0"), or "" when the
  // system refuses.
  virtual std::string Create(const RfcommLink& link) = 0;
  // Releases the device at `device`; a device that is already gone counts as released.
  virtual bool Release(const std::string& device) = 0;
  // Whether the device at `device` is still made (bound or connected).
  virtual bool Exists(const std::string& device) = 0;
};

// The kernel's RFCOMM TTY. The bound form first: it connects each time the port is opened,
// but needs CAP_NET_ADMIN. Without that the kernel only accepts a device made from a
// connected socket that reuses the link and goes with its hang-up.
class KernelRfcomm final : public Rfcomm {
 public:
  std::string Create(const RfcommLink& link) override;
  bool Release(const std::string& device) override;
  bool Exists(const std::string& device) override;
};

// Pseudo-terminals in place of RFCOMM devices: the test writes the receiver's side
// (PairixRfcommLog::masterFd).
class PtyRfcomm final : public Rfcomm {
 public:
  PtyRfcomm() = default;
  ~PtyRfcomm() override;
  PtyRfcomm(const PtyRfcomm&) = delete;
  PtyRfcomm& operator=(const PtyRfcomm&) = delete;

  std::string Create(const RfcommLink& link) override;
  bool Release(const std::string& device) override;
  bool Exists(const std::string& device) override;

  const PairixRfcommLog& Log() const { return log_; }

 private:
  std::map<std::string, int> masters_;  // device path -> the receiver's side
  PairixRfcommLog log_{};
};

}  // namespace pairix
