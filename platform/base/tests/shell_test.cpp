// Starting a program by device path refuses what it cannot map or enter, and records the
// attempt either way; the power status that tests fix comes back whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/shell.h"
#include "temp_root.h"

namespace {

struct Refusal {
  const char* what;
  const char16_t* program;
  const char16_t* folder;
};

TEST(StartProcessIn, RefusesWhatItCannotStartAndRecordsIt) {
  TempDataRoot root;
  root.Put("Apps/tool.sh", "#!/bin/sh\n");
  std::filesystem::permissions(root.path() / "Apps/tool.sh", std::filesystem::perms::owner_all);
  root.Put("Work/keep");
  platform::SetProgramPath(u"\\Apps\\Tool.exe", root.path() / "Apps/tool.sh");
  platform::SetProgramPath(u"\\Apps\\Gone.exe", root.path() / "Apps/gone.sh");
  const Refusal cases[] = {
      {"unknown program", u"\\Windows\\calc.exe", u"\\Work"},
      {"mapped file missing", u"\\Apps\\Gone.exe", u"\\Work"},
      {"folder missing", u"\\Apps\\Tool.exe", u"\\Nowhere"},
      {"folder above the root", u"\\Apps\\Tool.exe", u"\\..\\.."},
      {"no program", nullptr, u"\\Work"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    platform::TakeDeviceCalls();
    EXPECT_FALSE(platform::StartProcessIn(c.program, c.folder));
    const std::vector<std::string> calls = platform::TakeDeviceCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("StartProcess ", 0), 0u) << calls[0];
  }
  // An override removed leaves the device path unknown again.
  platform::SetProgramPath(u"\\apps\\tool.exe", {});
  EXPECT_FALSE(platform::StartProcessIn(u"\\Apps\\Tool.exe", u"\\Work"));
  platform::SetProgramPath(u"\\Apps\\Gone.exe", {});
  platform::TakeDeviceCalls();
}

// The installed program that the host names at its start is the file beside the running
// program; a test's override comes before it and, removed, leaves it in force again.
TEST(StartProcessIn, StartsTheInstalledProgramBesideTheRunningOne) {
  TempDataRoot root;
  root.Put("Work/keep");
  const std::filesystem::path beside =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "shell-test-installed";
  std::filesystem::copy_file("/bin/true", beside, std::filesystem::copy_options::overwrite_existing);
  EXPECT_FALSE(platform::StartProcessIn(u"\\Program Files\\Tool\\Tool.exe", u"\\Work"));
  platform::SetInstalledProgram(u"\\Program Files\\Tool\\Tool.exe", "shell-test-installed");
  EXPECT_TRUE(platform::StartProcessIn(u"\\program files\\tool\\TOOL.EXE", u"\\Work"));
  platform::SetProgramPath(u"\\Program Files\\Tool\\Tool.exe", root.path() / "none.sh");
  EXPECT_FALSE(platform::StartProcessIn(u"\\Program Files\\Tool\\Tool.exe", u"\\Work"));
  platform::SetProgramPath(u"\\Program Files\\Tool\\Tool.exe", {});
  EXPECT_TRUE(platform::StartProcessIn(u"\\Program Files\\Tool\\Tool.exe", u"\\Work"));
  platform::SetInstalledProgram(u"\\Program Files\\Tool\\Tool.exe", "shell-test-missing");
  EXPECT_FALSE(platform::StartProcessIn(u"\\Program Files\\Tool\\Tool.exe", u"\\Work"));
  std::filesystem::remove(beside);
  platform::TakeDeviceCalls();
}

TEST(PowerStatus, FixedBatteryComesBackAndHostStatusForgetsIt) {
  SYSTEM_POWER_STATUS_EX status{};
  platform::SetPowerStatus(AC_LINE_ONLINE, 8, 57);
  ASSERT_TRUE(GetSystemPowerStatusEx(&status, FALSE));
  EXPECT_EQ(status.ACLineStatus, AC_LINE_ONLINE);
  EXPECT_EQ(status.BatteryFlag, 8);
  EXPECT_EQ(status.BatteryLifePercent, 57);
  // The mains-only setter leaves the battery unknown, as the device reports without one.
  platform::SetPowerStatus(AC_LINE_OFFLINE);
  ASSERT_TRUE(GetSystemPowerStatusEx(&status, TRUE));
  EXPECT_EQ(status.ACLineStatus, AC_LINE_OFFLINE);
  EXPECT_EQ(status.BatteryLifePercent, 0xFF);
  platform::SetPowerStatus(AC_LINE_ONLINE, 0, 12);
  platform::SetPowerStatus(AC_LINE_UNKNOWN);
  ASSERT_TRUE(GetSystemPowerStatusEx(&status, FALSE));
  EXPECT_NE(status.ACLineStatus, AC_LINE_UNKNOWN);
  EXPECT_EQ(status.BatteryFlag, 0xFF);
  EXPECT_EQ(status.BatteryLifePercent, 0xFF);
}

}  // namespace
