// The profile: typed values, case-insensitive names, atomic replacement of the file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/profile.h"
#include "temp_root.h"

namespace {

TEST(Profile, ValuesSurviveAReloadAndNamesIgnoreCase) {
  TempDataRoot root;
  {
    platform::Profile profile(platform::ProfilePath());
    profile.SetRegistryKey(u"Brisel", u"Kavio");
    EXPECT_TRUE(profile.WriteProfileInt(u"Settings", u"BaudRate", 4800));
    EXPECT_TRUE(profile.WriteProfileString(u"Settings", u"ComPort", u"COM1:"));
    EXPECT_TRUE(profile.WriteProfileString(u"Settings", u"Email_ID", u"a\"b\\c=\n\u00e9"));
    EXPECT_TRUE(profile.WriteProfileInt(u"settings", u"BAUDRATE", 9600));
  }
  const std::string text = ReadFile(platform::ProfilePath());
  EXPECT_NE(text.find("[Software\\Brisel\\Kavio\\Settings]\nBaudRate=dword:9600\n"), std::string::npos) << text;

  platform::Profile again(platform::ProfilePath());
  again.SetRegistryKey(u"Brisel", u"Kavio");
  EXPECT_EQ(again.GetProfileInt(u"SETTINGS", u"baudrate", 0), 9600u);
  EXPECT_EQ(again.GetProfileString(u"Settings", u"comport"), CString(u"COM1:"));
  EXPECT_EQ(again.GetProfileString(u"Settings", u"Email_ID"), CString(u"a\"b\\c=\n\u00e9"));
  // Missing values and values of another type give the defaults.
  EXPECT_EQ(again.GetProfileInt(u"Settings", u"ComPort", 7), 7u);
  EXPECT_EQ(again.GetProfileString(u"Settings", u"BaudRate", u"none"), CString(u"none"));
  EXPECT_EQ(again.GetProfileInt(u"Settings", u"Missing", -1), static_cast<UINT>(-1));

  EXPECT_TRUE(again.WriteProfileString(u"Settings", u"ComPort", nullptr));
  EXPECT_EQ(again.GetProfileString(u"Settings", u"ComPort", u"gone"), CString(u"gone"));
}

TEST(Profile, FileIsPrivate) {
  TempDataRoot root;
  platform::Profile profile(platform::ProfilePath());
  ASSERT_TRUE(profile.WriteProfileInt(u"S", u"V", 1));
  struct stat st {};
  ASSERT_EQ(::stat(platform::ProfilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A line that does not read is skipped and the rest kept; a file of which nothing reads is
// kept beside it, byte for byte, before the first write replaces it.
TEST(Profile, DamagedLinesAreSkippedAndUnreadableFilesKept) {
  const std::string settings = "[Software\\Brisel\\Kavio\\Settings]\n";
  const std::string elf(
      "\x7f"
      "ELF\x02\x01\x01\x00\n[[[",
      12);
  const struct {
    std::string content;
    UINT naviView;  // 5: the default
    bool keptAside;
  } cases[] = {
      {settings + "this is junk\nNaviView=dword:1\n[[[\n=\nHeadingUp=dword:1\n", 1, false},
      {settings + "NaviView=1\nHeadingUp=dword:1\n", 5, false},                            // untyped value
      {settings + "ComPort=sz:\"COM1:\nHeadingUp=dword:1\nNaviView=dword:1\n", 1, false},  // open quote
      {"NaviView=dword:1\n", 5, true},                                                     // value outside a section
      {elf, 5, true},
  };
  for (const auto& c : cases) {
    TempDataRoot root;
    root.Put("registry.ini", c.content);
    platform::Profile profile(platform::ProfilePath());
    profile.SetRegistryKey(u"Brisel", u"Kavio");
    EXPECT_EQ(profile.GetProfileInt(u"Settings", u"NaviView", 5), c.naviView) << c.content;
    ASSERT_TRUE(profile.WriteProfileInt(u"Settings", u"OpenDialog", 0));
    const std::string text = ReadFile(platform::ProfilePath());
    EXPECT_NE(text.find("OpenDialog=dword:0"), std::string::npos) << text;
    EXPECT_EQ(text.find("junk"), std::string::npos) << text;
    if (!c.keptAside) {
      EXPECT_NE(text.find("HeadingUp=dword:1"), std::string::npos) << text;
    }
    EXPECT_EQ(text.find("NaviView") != std::string::npos, c.naviView != 5) << text;
    EXPECT_EQ(std::filesystem::exists(root.path() / "registry.ini.damaged"), c.keptAside) << c.content;
    if (c.keptAside) {
      EXPECT_EQ(ReadFile(root.path() / "registry.ini.damaged"), c.content);
    }
  }
  TempDataRoot root;
  root.Put("registry.ini", "[Software\\Brisel\\Kavio\\Settings]\nNaviView=dword:x1\nHeadingUp=dword:1\n");
  platform::Profile profile(platform::ProfilePath());
  profile.SetRegistryKey(u"Brisel", u"Kavio");
  EXPECT_EQ(profile.GetProfileInt(u"Settings", u"NaviView", 1), 1u);  // not a number
  EXPECT_EQ(profile.GetProfileInt(u"Settings", u"HeadingUp", 0), 1u);
}

// Each write reads the file again, so the rules hold for what it finds then: a file damaged
// since the start is kept aside, one that cannot be read is left alone.
TEST(Profile, WriteFollowsTheFileAsItIsNow) {
  TempDataRoot root;
  platform::Profile profile(platform::ProfilePath());
  ASSERT_TRUE(profile.WriteProfileInt(u"S", u"Early", 1));

  root.Put("registry.ini", "not a profile\n");
  ASSERT_TRUE(profile.WriteProfileInt(u"S", u"Late", 2));
  EXPECT_EQ(ReadFile(root.path() / "registry.ini.damaged"), "not a profile\n");
  EXPECT_EQ(profile.GetProfileInt(u"S", u"Late", 0), 2u);
  EXPECT_EQ(profile.GetProfileInt(u"S", u"Early", 0), 0u);  // gone with the file

  std::filesystem::remove(platform::ProfilePath());
  std::filesystem::create_directory(platform::ProfilePath());
  EXPECT_FALSE(profile.WriteProfileInt(u"S", u"Late", 3));
  EXPECT_EQ(profile.GetProfileInt(u"S", u"Late", 0), 2u);
  EXPECT_TRUE(std::filesystem::is_directory(platform::ProfilePath()));
}

// An earlier copy is never replaced: the next one gets a number.
TEST(Profile, DamagedCopiesAreNumbered) {
  TempDataRoot root;
  root.Put("registry.ini.damaged", "first");
  root.Put("registry.ini.damaged.1", "second");
  root.Put("registry.ini", "third\n");
  platform::Profile profile(platform::ProfilePath());
  ASSERT_TRUE(profile.WriteProfileInt(u"S", u"V", 1));
  ASSERT_TRUE(profile.WriteProfileInt(u"S", u"V", 2));
  EXPECT_EQ(ReadFile(root.path() / "registry.ini.damaged"), "first");
  EXPECT_EQ(ReadFile(root.path() / "registry.ini.damaged.1"), "second");
  EXPECT_EQ(ReadFile(root.path() / "registry.ini.damaged.2"), "third\n");
  EXPECT_FALSE(std::filesystem::exists(root.path() / "registry.ini.damaged.3"));
}

// Temporaries that killed writes left are removed by the next write; nothing else is.
TEST(Profile, WriteRemovesStaleTemporaries) {
  TempDataRoot root;
  const char* stale[] = {"registry.ini.kavio-AbC123", "registry.ini.kavio-x9y8z7"};
  const char* kept[] = {"registry.ini.damaged",     "registry.ini.backup",        "registry.ini.AbC123",
                        "registry.ini.kavio-AbC12", "registry.ini.kavio-AbC1234", "registry.ini.kavio-Ab-123",
                        "other.ini.kavio-AbC123"};
  for (const char* name : stale) root.Put(name, "half a write");
  for (const char* name : kept) root.Put(name, "keep");
  std::filesystem::create_directory(root.path() / "registry.ini.kavio-dir123");
  platform::Profile profile(platform::ProfilePath());
  ASSERT_TRUE(profile.WriteProfileInt(u"S", u"V", 1));
  for (const char* name : stale) EXPECT_FALSE(std::filesystem::exists(root.path() / name)) << name;
  for (const char* name : kept) EXPECT_EQ(ReadFile(root.path() / name), "keep") << name;
  EXPECT_TRUE(std::filesystem::is_directory(root.path() / "registry.ini.kavio-dir123"));
}

// A write cut short (here by the file-size limit) leaves the old file whole and no
// temporary file behind, and the setting keeps its old value.
TEST(Profile, WriteFailingHalfWayLeavesTheOldFile) {
  TempDataRoot root;
  platform::Profile profile(platform::ProfilePath());
  ASSERT_TRUE(profile.WriteProfileString(u"S", u"Small", u"old"));
  const std::string before = ReadFile(platform::ProfilePath());

  ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  limited.rlim_cur = before.size() + 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const BOOL written = profile.WriteProfileString(u"S", u"Large", std::u16string(4096, u'x').c_str());
  ::setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(platform::ProfilePath()), before);
  EXPECT_EQ(profile.GetProfileString(u"S", u"Large", u"none"), CString(u"none"));
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(root.path())) ++files;
  EXPECT_EQ(files, 1);
  EXPECT_EQ(platform::Profile(platform::ProfilePath()).GetProfileString(u"S", u"Small"), CString(u"old"));
}

}  // namespace
