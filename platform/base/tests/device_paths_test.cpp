// Device paths resolve under the data root without regard to letter case and never
// outside it.
#include <gtest/gtest.h>

#include "platform/device_paths.h"
#include "temp_root.h"

namespace {

// Checks the mapping between device paths and host files in both directions, with real files under
// a temporary data root, since letter case is resolved against the names on disk. The last test
// covers storage cards, which are configured by name and reported only if their folder exists.
TEST(DevicePaths, ComponentsResolveWithoutRegardToCase) {
  TempDataRoot root;
  root.Put("My Documents/Lehtola.TGX", "map");
  root.Put("Program Files/Kavio/Suffix.dat");
  const auto host = [&](const char16_t* device) { return platform::DeviceToHost(device).value(); };
  const std::string docs = (root.path() / "My Documents").string();

  EXPECT_EQ(host(u"\\my documents\\LEHTOLA.tgx"), docs + "/Lehtola.TGX");
  EXPECT_EQ(host(u"/MY DOCUMENTS/lehtola.tgx"), docs + "/Lehtola.TGX");
  EXPECT_EQ(host(u"\\Program Files\\KAVIO\\suffix.DAT"), (root.path() / "Program Files/Kavio/Suffix.dat").string());
  // A new file keeps the spelling given, in the folder found.
  EXPECT_EQ(host(u"\\MY DOCUMENTS\\New.Wpb"), docs + "/New.Wpb");
  // Sub does not exist, yet the ".." after it still leads back to My Documents.
  EXPECT_EQ(host(u"\\My Documents\\.\\Sub\\..\\Lehtola.tgx"), docs + "/Lehtola.TGX");
  EXPECT_EQ(host(u"\\"), root.path().string());
}

TEST(DevicePaths, ClimbingAboveTheRootIsRefused) {
  TempDataRoot root;
  // The third path goes down one folder and up two, so a check for a leading ".." alone would not
  // catch it.
  for (const char16_t* path : {u"\\..\\etc\\passwd", u"..", u"\\My Documents\\..\\..\\x", u"/a/../../b"})
    EXPECT_FALSE(platform::DeviceToHost(path).has_value()) << CString(path).ToUtf8();
}

TEST(DevicePaths, HostPathsInsideTheRootBecomeDevicePaths) {
  TempDataRoot root;
  root.Put("My Documents/a.tgx");
  EXPECT_EQ(platform::HostToDevice((root.path() / "My Documents/a.tgx").string()), CString(u"\\My Documents\\a.tgx"));
  EXPECT_EQ(platform::HostToDevice((root.path() / "My Documents/../My Documents/a.tgx").string()),
            CString(u"\\My Documents\\a.tgx"));
  EXPECT_EQ(platform::HostToDevice(root.path().string()), CString(u"\\"));
  EXPECT_FALSE(platform::HostToDevice("/etc/passwd").has_value());
  // A shared beginning is not enough: this is a sibling folder whose name starts with the root's.
  EXPECT_FALSE(platform::HostToDevice(root.path().string() + "-other/a.tgx").has_value());
}

TEST(DevicePaths, StorageCardsAreConfiguredFoldersOrderedByName) {
  TempDataRoot root;
  root.Put("storage card/x");
  root.Put("SD Card/x");
  root.Put("Not A Card/x");
  platform::SetStorageCards({CString(u"Storage Card"), CString(u"sd card"), CString(u"Missing Card")});
  const auto cards = platform::StorageCards();
  // The setting outlives this test, so it is replaced before the ASSERT, which returns early when
  // it fails.
  platform::SetStorageCards({CString(u"Storage Card")});
  ASSERT_EQ(cards.size(), 2u);
  // Configured as "sd card" but reported as spelled on disk.
  EXPECT_EQ(cards[0], CString(u"SD Card"));
  EXPECT_EQ(cards[1], CString(u"storage card"));
}

}  // namespace
