/*
 * Passes a phone number as the single argument to the program named by KAVIO_PHONE_DIALER.
 */
#include "platform/phone.h"

#include <spawn.h>

#include <cstdlib>

#include "platform/shell.h"

extern char** environ;

namespace platform {

BOOL RequestPhoneCall(const std::string& number) {
  RecordDeviceCall("PhoneCall " + number);
  const char* dialer = std::getenv("KAVIO_PHONE_DIALER");
  if (!dialer || !*dialer) return FALSE;
  std::string argument = number;
  char* argv[] = {const_cast<char*>(dialer), argument.data(), nullptr};
  pid_t pid = 0;
  // TRUE means that the dialer was started, not that a call went through.
  return posix_spawnp(&pid, dialer, nullptr, nullptr, argv, environ) == 0 ? TRUE : FALSE;
}

}  // namespace platform
