// Work buffers and the device helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "fake_message_box.h"
#include "frame/utility.h"

namespace {

// Checks the work buffers and the device helpers against recorders: messages land in
// ShownMessages() and device calls in a log that TakeDeviceCalls() empties as it reads, so the
// tests clear what is left before they compare what a call added.
TEST(Buffers, FailedAllocationLeavesNullAndSaysSo) {
  ShownMessages().clear();
  char* buffer = nullptr;
  ASSERT_TRUE(ReallocBuffer(&buffer, 10));
  std::memset(buffer, 'x', 15);  // size + 5 bytes are usable
  // volatile keeps the compiler from judging the size at build time; the request has to reach the
  // allocator and fail there.
  volatile size_t huge = SIZE_MAX / 2;
  // buffer still holds the 10-byte block here, so the null afterwards shows that no stale address
  // survives a failure.
  EXPECT_FALSE(ReallocBuffer(&buffer, huge));
  EXPECT_EQ(buffer, nullptr);
  // SIZE_MAX - 2 + 5 wraps to 2, a size an allocator would gladly grant.
  EXPECT_FALSE(ReallocBuffer(&buffer, SIZE_MAX - 2));  // size + 5 would wrap
  EXPECT_EQ(buffer, nullptr);
  ASSERT_EQ(ShownMessages().size(), 2u);
  EXPECT_EQ(ShownMessages()[0], CString(u"Insufficient memory"));

  char *small = nullptr, *large1 = nullptr, *large2 = nullptr;
  ASSERT_TRUE(AllocWorkBuffers(&small, &large1, &large2));
  std::memset(small, 0, kWorkBufferSmall);
  std::memset(large1, 0, kWorkBufferLarge);
  std::memset(large2, 0, kWorkBufferLarge);
  ASSERT_TRUE(AllocWorkBuffers(&small, &large1, &large2));  // frees the old ones first
  FreeWorkBuffers(&small, &large1, &large2);
  EXPECT_EQ(small, nullptr);
  EXPECT_EQ(large1, nullptr);
  EXPECT_EQ(large2, nullptr);
}

TEST(Device, KeepAwakeOnlyOnExternalPowerAndFullScreenMode) {
  platform::TakeDeviceCalls();
  platform::SetPowerStatus(AC_LINE_OFFLINE);
  EXPECT_FALSE(KeepAwakeOnExternalPower());
  EXPECT_TRUE(platform::TakeDeviceCalls().empty());
  platform::SetPowerStatus(AC_LINE_ONLINE);
  EXPECT_TRUE(KeepAwakeOnExternalPower());
  platform::SetPowerStatus(AC_LINE_UNKNOWN);
  EXPECT_EQ(platform::TakeDeviceCalls(), (std::vector<std::string>{"keybd_event 16 0x4", "keybd_event 16 0x6"}));

  ApplyShellScreenMode(HWND(7));
  EXPECT_EQ(platform::TakeDeviceCalls(), (std::vector<std::string>{"SHFullScreen 7 2"}));
}

}  // namespace
