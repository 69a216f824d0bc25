// The call request is recorded and reaches the configured dialer as one argument, whatever
// the number holds; without a dialer nothing starts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/phone.h"
#include "platform/shell.h"
#include "temp_root.h"

namespace {

constexpr auto kDialerWait = std::chrono::seconds(10);
constexpr auto kPollStep = std::chrono::milliseconds(20);

TEST(PhoneCall, RecordedAndNothingStartedWithoutDialer) {
  platform::TakeDeviceCalls();
  ::unsetenv("KAVIO_PHONE_DIALER");
  EXPECT_FALSE(platform::RequestPhoneCall("15551234"));
  EXPECT_EQ(platform::TakeDeviceCalls(), std::vector<std::string>{"PhoneCall 15551234"});
}

TEST(PhoneCall, DialerGetsTheNumberAsItsOnlyArgument) {
  TempDataRoot root;
  const std::filesystem::path dialer = root.path() / "dialer.sh";
  const std::filesystem::path out = root.path() / "dialled";
  // The script writes its argument count and its first argument: a shell between the
  // program and the dialer would split the spaces or run the ";".
  WriteFile(dialer, "#!/bin/sh\nprintf '%s:%s' \"$#\" \"$1\" > \"" + out.string() + ".tmp\" && mv \"" + out.string() +
                        ".tmp\" \"" + out.string() + "\"\n");
  std::filesystem::permissions(dialer, std::filesystem::perms::owner_all);
  ::setenv("KAVIO_PHONE_DIALER", dialer.c_str(), 1);
  platform::TakeDeviceCalls();
  const std::string number = "1 (555) 12;34";
  EXPECT_TRUE(platform::RequestPhoneCall(number));
  ::unsetenv("KAVIO_PHONE_DIALER");
  EXPECT_EQ(platform::TakeDeviceCalls(), std::vector<std::string>{"PhoneCall " + number});
  const auto deadline = std::chrono::steady_clock::now() + kDialerWait;
  while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(kPollStep);
  EXPECT_EQ(ReadFile(out), "1:" + number);
}

}  // namespace
