// The registry calls over the profile file, and writes of two processes sharing that file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/registry.h"
#include "temp_root.h"

namespace {

// The fixture has no section with exactly this name. The key exists there because the Kavio
// section lies below it.
constexpr const char16_t* kItems = u"Software\\Microsoft\\today\\items";

// Sections starting with HKLM belong to HKEY_LOCAL_MACHINE, and those without that prefix to
// HKEY_CURRENT_USER. Flags is a string of digits on purpose: tests tell it apart from a DWORD of
// the same number.
const std::string kFixture =
    "[HKLM\\Software\\Microsoft\\today\\items\\Kavio]\n"
    "DLL=sz:\"Glimtile.dll\"\n"
    "Enabled=dword:1\n"
    "Flags=sz:\"16\"\n"
    "Logo=hex:01,02,03\n"
    "[Software\\Brisel\\Kavio\\Settings]\n"
    "NaviView=dword:5\n";

// A data root of its own with the profile file, and the process's profile on it.
struct RegistryRoot {
  // The file must be in place before the reset, so that the process profile the test goes on to
  // use belongs to this root and not to an earlier test's.
  explicit RegistryRoot(const std::string& content = kFixture) {
    root.Put("registry.ini", content);
    platform::ResetProcessProfile();
  }
  // A destructor's body runs before the members are destroyed, so the process profile is reset
  // while the data root still exists.
  ~RegistryRoot() { platform::ResetProcessProfile(); }
  // Reads the file itself rather than the profile's state in memory, so it shows what a write
  // really put on disk.
  std::string Text() const { return ReadFile(platform::ProfilePath()); }
  TempDataRoot root;
};

// Gives the bytes of a REG_SZ value including its terminator: "Glimtile.dll" has 12 characters, so
// (12 + 1) * 2 = 26 bytes. The view is copied into a u16string first because a view need not end
// in a terminator, and the copy reads one.
std::vector<BYTE> Utf16Bytes(std::u16string_view text) {
  std::vector<BYTE> bytes((text.size() + 1) * sizeof(char16_t));
  std::memcpy(bytes.data(), std::u16string(text).c_str(), bytes.size());
  return bytes;
}

// The bytes are in the machine's own order, as a caller sees them when it passes the address of a
// DWORD as the buffer.
std::vector<BYTE> DwordBytes(DWORD value) {
  std::vector<BYTE> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// A failed open is recorded but does not stop the test, since the fatal ASSERT macros cannot be
// used in a function that returns a value. The caller closes the key.
HKEY Open(HKEY root, const char16_t* path) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(root, path, 0, 0, &key), ERROR_SUCCESS) << CString(path).ToUtf8();
  return key;
}

TEST(Registry, OpenFindsKeysBySectionAndKeepsTheRootsApart) {
  RegistryRoot registry;
  // Whole path components are compared, so "item" does not match "items". A null or empty path
  // opens the root itself. Malformed paths (an empty component, a bracket, a line break) give
  // ERROR_INVALID_PARAMETER, not "not found". So does a user path starting with HKLM in either
  // case, since in the file that prefix marks the machine's sections.
  const struct {
    HKEY root;
    const char16_t* path;
    LONG result;
  } cases[] = {
      {HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\today\\items\\Kavio", ERROR_SUCCESS},
      {HKEY_LOCAL_MACHINE, u"SOFTWARE\\microsoft\\Today\\ITEMS\\kavio", ERROR_SUCCESS},
      {HKEY_LOCAL_MACHINE, kItems, ERROR_SUCCESS},  // only a section below it
      {HKEY_LOCAL_MACHINE, u"Software", ERROR_SUCCESS},
      {HKEY_LOCAL_MACHINE, u"", ERROR_SUCCESS},
      {HKEY_LOCAL_MACHINE, nullptr, ERROR_SUCCESS},
      {HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\today\\item", ERROR_FILE_NOT_FOUND},  // a prefix of a name
      {HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\today\\items\\Kavio\\Sub", ERROR_FILE_NOT_FOUND},
      {HKEY_LOCAL_MACHINE, u"Software\\Brisel\\Kavio\\Settings", ERROR_FILE_NOT_FOUND},
      {HKEY_CURRENT_USER, u"Software\\Brisel\\Kavio\\Settings", ERROR_SUCCESS},
      {HKEY_CURRENT_USER, kItems, ERROR_FILE_NOT_FOUND},
      {HKEY_CURRENT_USER, u"HKLM\\Software\\Microsoft", ERROR_INVALID_PARAMETER},
      {HKEY_CURRENT_USER, u"hklm", ERROR_INVALID_PARAMETER},
      {HKEY_LOCAL_MACHINE, u"Software\\\\Microsoft", ERROR_INVALID_PARAMETER},
      {HKEY_LOCAL_MACHINE, u"\\Software", ERROR_INVALID_PARAMETER},
      {HKEY_LOCAL_MACHINE, u"Software\\", ERROR_INVALID_PARAMETER},
      {HKEY_LOCAL_MACHINE, u"Soft]ware", ERROR_INVALID_PARAMETER},
      {HKEY_LOCAL_MACHINE, u"Soft\nware", ERROR_INVALID_PARAMETER},
      {reinterpret_cast<HKEY>(uintptr_t{0x12345}), u"Software", ERROR_INVALID_HANDLE},
      {nullptr, u"Software", ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    // Set to null for each case, so that the check below also proves that a refused open leaves no
    // handle behind.
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(c.root, c.path, 0, KEY_ALL_ACCESS, &key), c.result) << CString(c.path).ToUtf8();
    EXPECT_EQ(key != nullptr, c.result == ERROR_SUCCESS) << CString(c.path).ToUtf8();
    if (key) {
      EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
  }
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kItems, 0, 0, nullptr), ERROR_INVALID_PARAMETER);

  // A subkey of an open key.
  HKEY items = Open(HKEY_LOCAL_MACHINE, kItems);
  // The path is relative to the open key and is also matched without regard to case. Reading
  // Enabled proves that the handle leads to the Kavio section.
  HKEY kavio = Open(items, u"kavio");
  DWORD enabled = 0, size = sizeof enabled;
  EXPECT_EQ(RegQueryValueEx(kavio, u"Enabled", nullptr, nullptr, reinterpret_cast<BYTE*>(&enabled), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(enabled, 1u);
  RegCloseKey(kavio);
  RegCloseKey(items);
}

// The caller's buffer size is honoured: a buffer too small gets nothing, a null buffer
// asks for the size and type.
TEST(Registry, QueryGivesTypedBytesWithinTheCallersBuffer) {
  RegistryRoot registry;
  HKEY kavio = Open(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\today\\items\\Kavio");
  HKEY settings = Open(HKEY_CURRENT_USER, u"Software\\Brisel\\Kavio\\Settings");
  const std::vector<BYTE> dll = Utf16Bytes(u"Glimtile.dll");
  constexpr DWORD kLarge = 520;
  // Fills the buffer before each call. None of the expected values contains this byte, so any byte
  // the call writes shows up.
  constexpr BYTE kUntouched = 0xAA;
  const struct {
    HKEY key;
    const char16_t* name;
    DWORD room;  // 0: a null buffer
    LONG result;
    DWORD type;
    // For ERROR_MORE_DATA and for a null buffer just the length of this is compared, as no data is
    // delivered.
    std::vector<BYTE> bytes;
  } cases[] = {
      {kavio, u"DLL", kLarge, ERROR_SUCCESS, REG_SZ, dll},
      {kavio, u"dll", static_cast<DWORD>(dll.size()), ERROR_SUCCESS, REG_SZ, dll},
      {kavio, u"DLL", static_cast<DWORD>(dll.size() - 1), ERROR_MORE_DATA, REG_SZ, dll},
      {kavio, u"DLL", 0, ERROR_SUCCESS, REG_SZ, dll},
      {kavio, u"Enabled", kLarge, ERROR_SUCCESS, REG_DWORD, DwordBytes(1)},
      {kavio, u"Enabled", 3, ERROR_MORE_DATA, REG_DWORD, DwordBytes(1)},
      {kavio, u"Flags", kLarge, ERROR_SUCCESS, REG_SZ, Utf16Bytes(u"16")},  // not the DWORD a caller expects
      {kavio, u"Logo", kLarge, ERROR_SUCCESS, REG_BINARY, {1, 2, 3}},
      {settings, u"NaviView", kLarge, ERROR_SUCCESS, REG_DWORD, DwordBytes(5)},
  };
  for (const auto& c : cases) {
    const std::string label = CString(c.name).ToUtf8() + " in " + std::to_string(c.room);
    // The buffer is 520 bytes long even when the call is told of less room, so a write past the
    // stated room lands inside the vector and is detected.
    std::vector<BYTE> buffer(kLarge, kUntouched);
    DWORD type = REG_NONE, size = c.room;
    // On entry size is the room offered, on return the size of the value. With room for 25 bytes
    // the DLL name gives ERROR_MORE_DATA and size 26, which a caller can use to try again.
    EXPECT_EQ(RegQueryValueEx(c.key, c.name, nullptr, &type, c.room ? buffer.data() : nullptr, &size), c.result)
        << label;
    EXPECT_EQ(type, c.type) << label;
    EXPECT_EQ(size, c.bytes.size()) << label;
    if (c.result == ERROR_SUCCESS && c.room) {
      EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), buffer.begin())) << label;
      // The byte just after the value must be untouched: for Enabled that is buffer[4], although
      // 520 bytes were offered.
      EXPECT_EQ(buffer[c.bytes.size()], kUntouched) << label;
    } else {
      EXPECT_EQ(std::count(buffer.begin(), buffer.end(), kUntouched), static_cast<long>(kLarge)) << label;
    }
  }
  DWORD size = kLarge;
  BYTE buffer[kLarge];
  EXPECT_EQ(RegQueryValueEx(kavio, u"Missing", nullptr, nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);
  // A null name asks for the key's unnamed value. The fixture has none, so the answer is "not
  // found" and not a parameter error.
  EXPECT_EQ(RegQueryValueEx(kavio, nullptr, nullptr, nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);
  // A buffer without a size is refused, since the call could not know how much it may write.
  EXPECT_EQ(RegQueryValueEx(kavio, u"DLL", nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(settings);
  RegCloseKey(kavio);
}

// A handle closed (twice) or never opened is refused by every call.
TEST(Registry, ClosedHandlesAreRefused) {
  RegistryRoot registry;
  HKEY key = Open(HKEY_LOCAL_MACHINE, kItems);
  // Two opens of one key give handles that are closed separately: closing the first must not end
  // the second.
  HKEY other = Open(HKEY_LOCAL_MACHINE, kItems);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  DWORD value = 1, size = sizeof value;
  char16_t name[64];
  DWORD length = 64;
  HKEY sub = nullptr;
  EXPECT_EQ(RegQueryValueEx(key, u"DLL", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegSetValueEx(key, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value),
            ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyEx(key, u"Kavio", 0, 0, &sub), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCreateKeyEx(key, u"New", 0, nullptr, 0, 0, nullptr, &sub, nullptr), ERROR_INVALID_HANDLE);
  // The other handle on the same key is still open.
  EXPECT_EQ(RegEnumKeyEx(other, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(other), ERROR_SUCCESS);
  // The predefined roots are not opened by the caller, yet closing one succeeds. A made-up handle
  // value is refused.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(uintptr_t{0x12345})), ERROR_INVALID_HANDLE);
}

// Walks the index up from 0 until ERROR_NO_MORE_ITEMS. Any other error is recorded and also ends
// the loop, which would otherwise have no end.
std::vector<std::string> EnumerateAll(HKEY key) {
  std::vector<std::string> names;
  char16_t name[256];
  for (DWORD index = 0;; ++index) {
    // Set again on each pass, because the call replaces the room offered, which counts the
    // terminator, with the length of the name, which does not.
    DWORD length = 256;
    const LONG result = RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(result, ERROR_SUCCESS);
    if (result != ERROR_SUCCESS) break;
    EXPECT_EQ(length, std::char_traits<char16_t>::length(name));
    names.push_back(CString(name).ToUtf8());
  }
  return names;
}

// The direct subkeys, each once, in name order without regard to case; keys added later,
// in this process or through its profile, are listed too.
TEST(Registry, EnumerationListsDirectSubkeysInNameOrder) {
  constexpr int kSubkeys = 1000;
  std::vector<std::string> expected;
  // The numbers all have six digits, so text order equals number order. The prefix alternates
  // (ITEM100000, item100001, ITEM100002), so a case-sensitive sort would put all the upper-case
  // names first and fail the comparison.
  for (int i = 0; i < kSubkeys; ++i) expected.push_back((i % 2 ? "item" : "ITEM") + std::to_string(100000 + i));
  std::vector<std::string> shuffled = expected;
  // The fixed seed gives the same file order on every run, and a shuffled file shows that the
  // order listed does not come from the file.
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(41));
  std::string file;
  for (const auto& name : shuffled) file += "[HKLM\\Software\\Microsoft\\today\\items\\" + name + "]\nFlags=dword:30\n";
  // A deeper section names its subkey once; other keys are not subkeys.
  file += "[HKLM\\Software\\Microsoft\\today\\items\\item100007\\Deeper]\n";
  // "itemsx" starts with the same letters but is a different key, and the user section has the
  // same path under the other root. Neither may appear in the list.
  file += "[HKLM\\Software\\Microsoft\\today\\itemsx\\Other]\n[Software\\Microsoft\\today\\items\\User]\n";
  RegistryRoot registry(file);

  HKEY items = Open(HKEY_LOCAL_MACHINE, kItems);
  EXPECT_EQ(EnumerateAll(items), expected);

  char16_t name[16];
  DWORD length = 10;  // "ITEM100000" and its terminator need 11
  EXPECT_EQ(RegEnumKeyEx(items, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  // The length stays at the 10 offered: unlike RegQueryValueEx, this call does not report the size
  // needed.
  EXPECT_EQ(length, 10u);
  length = 16;
  // Indexes run from 0 to 999, so 1000 is the first one past the end.
  EXPECT_EQ(RegEnumKeyEx(items, kSubkeys, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  HKEY added = nullptr;
  DWORD disposition = 0;
  // The new key is made while items is open, and the same handle must list it afterwards. The name
  // sorts before every "item" name.
  ASSERT_EQ(RegCreateKeyEx(items, u"Aardvark", 0, nullptr, 0, 0, nullptr, &added, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  RegCloseKey(added);
  platform::ProcessProfile().WriteProfileInt(u"HKLM\\Software\\Microsoft\\today\\items\\zz\\Deep", u"V", 1);
  const auto after = EnumerateAll(items);
  // The 1000 keys plus Aardvark and zz. The profile wrote a section for zz\Deep alone, which is
  // enough for zz to be listed. The fatal check also protects front() and back() from an empty
  // list.
  ASSERT_EQ(after.size(), expected.size() + 2);
  EXPECT_EQ(after.front(), "Aardvark");
  EXPECT_EQ(after.back(), "zz");
  RegCloseKey(items);

  HKEY machine = Open(HKEY_LOCAL_MACHINE, nullptr);
  EXPECT_EQ(EnumerateAll(machine), std::vector<std::string>{"Software"});
  RegCloseKey(machine);
  // A predefined root can be enumerated without being opened. HKLM is not listed as a subkey of
  // the user root, although its sections stand in the same file.
  EXPECT_EQ(EnumerateAll(HKEY_CURRENT_USER), std::vector<std::string>{"Software"});
}

// Values written through the calls are the profile's: the same state in this process, the
// same file for the next one.
TEST(Registry, CreatedKeysAndSetValuesReachTheFile) {
  RegistryRoot registry("");
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\today\\items\\Kavio", 0, nullptr,
                           REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  const DWORD flags = 30;
  const auto dll = Utf16Bytes(u"Glimtile.dll");
  // A zero, a byte above ASCII and a line break would damage a text file if written raw. They must
  // appear as the hex digits 00,ff,0a.
  const BYTE logo[] = {0, 0xff, '\n'};
  EXPECT_EQ(RegSetValueEx(key, u"Flags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flags), sizeof flags),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(key, u"DLL", 0, REG_SZ, dll.data(), static_cast<DWORD>(dll.size())), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(key, u"Logo", 0, REG_BINARY, logo, sizeof logo), ERROR_SUCCESS);
  // Covers a DWORD of 3 bytes instead of 4, a null pointer with a size that is not zero, a type
  // other than the three set above, and values without a name.
  const struct {
    const char16_t* name;
    DWORD type;
    const BYTE* data;
    DWORD size;
  } refused[] = {
      {u"Short", REG_DWORD, logo, 3},
      {u"Null", REG_BINARY, nullptr, 3},
      {u"Multi", 7, logo, 3},
      {u"", REG_DWORD, reinterpret_cast<const BYTE*>(&flags), 4},
      {nullptr, REG_DWORD, reinterpret_cast<const BYTE*>(&flags), 4},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(RegSetValueEx(key, r.name, 0, r.type, r.data, r.size), ERROR_INVALID_PARAMETER)
        << CString(r.name).ToUtf8();
  }
  RegCloseKey(key);
  // Another spelling of the same path opens the existing key instead of making a second section.
  // The file text checked below still has the first spelling.
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"software\\microsoft\\today\\ITEMS\\kavio", 0, nullptr, 0, 0, nullptr,
                           &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
  ASSERT_EQ(
      RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Brisel\\Kavio\\Settings", 0, nullptr, 0, 0, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  const DWORD naviView = 3;
  EXPECT_EQ(RegSetValueEx(key, u"NaviView", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&naviView), sizeof naviView),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // This key gets no values, so its section header alone must carry it through the reload at the
  // end of the test.
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Empty", 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);

  // The program's settings see the user key at once.
  platform::ProcessProfile().SetRegistryKey(u"Brisel", u"Kavio");
  // The registry key and section together name Software\Brisel\Kavio\Settings, the key written
  // above through HKEY_CURRENT_USER.
  EXPECT_EQ(platform::ProcessProfile().GetProfileInt(u"Settings", u"NaviView", 0), 3u);

  const std::string text = registry.Text();
  // One search string covers header and values together, so it also checks that the values follow
  // in the order they were set.
  EXPECT_NE(text.find("[HKLM\\Software\\Microsoft\\today\\items\\Kavio]\nFlags=dword:30\nDLL=sz:\"Glimtile.dll\"\n"
                      "Logo=hex:00,ff,0a\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[Software\\Brisel\\Kavio\\Settings]\nNaviView=dword:3\n"), std::string::npos) << text;
  // Drops the state in memory, so that the open below has to find the empty key in the file.
  platform::ResetProcessProfile();
  HKEY empty = Open(HKEY_LOCAL_MACHINE, u"Software\\Empty");
  RegCloseKey(empty);
}

// A file that cannot be read is never replaced: writes are refused.
TEST(Registry, WritesToAnUnreadableFileAreRefused) {
  // A plain data root is used because RegistryRoot would put a file where this test needs a
  // directory. The process profile must therefore be reset by hand at both ends.
  TempDataRoot root;
  std::filesystem::create_directory(platform::ProfilePath());  // reads fail
  platform::ResetProcessProfile();
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kItems, 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(key, nullptr);
  const DWORD value = 1;
  EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
            ERROR_ACCESS_DENIED);
  EXPECT_TRUE(std::filesystem::is_directory(platform::ProfilePath()));
  platform::ResetProcessProfile();
}

// Runs `body` in a child process, which exits with status 0 when it gives true.
template <typename Body>
pid_t Spawn(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child starts with a copy of the parent's profile state and drops it to work from the
    // file. It leaves through _exit, so destructors of the parent's objects, such as the data
    // root, do not run in the child. A failed EXPECT would not reach the parent either, so the
    // body reports by its return value.
    platform::ResetProcessProfile();
    ::_exit(body() ? 0 : 1);
  }
  return pid;
}

// True when the child ended normally with status 0.
bool Succeeded(pid_t pid) {
  int status = 0;
  // The pid is tested first because a failed fork gives -1, and waitpid would take that to mean
  // any child. A child killed by a signal also counts as failed.
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Two processes write different values into one file at once, one through the profile and
// one through the registry calls: every value of both remains.
TEST(RegistryFile, TwoProcessesWritingLoseNoValue) {
  RegistryRoot registry;
  constexpr int kWrites = 60;
  const pid_t program = Spawn([] {
    platform::Profile& profile = platform::ProcessProfile();
    profile.SetRegistryKey(u"Brisel", u"Kavio");
    for (int i = 0; i < kWrites; ++i) {
      if (!profile.WriteProfileInt(u"Settings", CString::FromUtf8("P" + std::to_string(i)), i)) return false;
    }
    return true;
  });
  // Started before the first child is waited for, so that the two can write at the same time. One
  // writes P0 to P59, the other H0 to H59, into different sections.
  const pid_t host = Spawn([] {
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\today\\items\\Kavio", 0, nullptr, 0, 0, nullptr, &key,
                       nullptr) != ERROR_SUCCESS) {
      return false;
    }
    for (DWORD i = 0; i < kWrites; ++i) {
      const CString name = CString::FromUtf8("H" + std::to_string(i));
      if (RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), sizeof i) != ERROR_SUCCESS)
        return false;
    }
    return RegCloseKey(key) == ERROR_SUCCESS;
  });
  ASSERT_TRUE(Succeeded(program));
  ASSERT_TRUE(Succeeded(host));

  // A new profile reads what is on disk. No registry key is set on it, so the sections are given
  // by their full names.
  platform::Profile profile(platform::ProfilePath());
  for (int i = 0; i < kWrites; ++i) {
    const CString index = CString::FromUtf8(std::to_string(i));
    // The default of -1 becomes the largest UINT, which cannot equal an index from 0 to 59, so a
    // lost value is noticed, including the one that is 0.
    EXPECT_EQ(profile.GetProfileInt(u"Software\\Brisel\\Kavio\\Settings", u"P" + index, -1), static_cast<UINT>(i));
    EXPECT_EQ(profile.GetProfileInt(u"HKLM\\Software\\Microsoft\\today\\items\\Kavio", u"H" + index, -1),
              static_cast<UINT>(i));
  }
  // This value was in the file before either child began and must survive their 120 writes.
  EXPECT_EQ(profile.GetProfileString(u"HKLM\\Software\\Microsoft\\today\\items\\Kavio", u"DLL"),
            CString(u"Glimtile.dll"));
}

// A value another process wrote after this one read the file survives this one's next
// write, which also brings it into this process.
TEST(RegistryFile, AnotherProcessesWriteIsKeptAndSeen) {
  RegistryRoot registry;
  platform::Profile& here = platform::ProcessProfile();
  here.SetRegistryKey(u"Brisel", u"Kavio");
  // Makes this process read the file before the child changes it, so that its state is out of date
  // when it writes.
  ASSERT_EQ(here.GetProfileInt(u"Settings", u"NaviView", 0), 5u);
  // The child turns Flags from the string "16" into the DWORD 16.
  ASSERT_TRUE(Succeeded(Spawn([] {
    HKEY key = nullptr;
    const DWORD flags = 16;
    return RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\today\\items\\Kavio", 0, 0, &key) == ERROR_SUCCESS &&
           RegSetValueEx(key, u"Flags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flags), sizeof flags) ==
               ERROR_SUCCESS;
  })));
  // Writes a different value from the child's. Writing back the state read earlier would restore
  // the old string Flags.
  ASSERT_TRUE(here.WriteProfileInt(u"Settings", u"NaviView", 1));

  HKEY key = Open(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\today\\items\\Kavio");
  DWORD flags = 0, type = REG_NONE, size = sizeof flags;
  EXPECT_EQ(RegQueryValueEx(key, u"Flags", nullptr, &type, reinterpret_cast<BYTE*>(&flags), &size), ERROR_SUCCESS);
  // The type tells new from old. The fixture's string takes 6 bytes with its terminator and would
  // not even fit the 4 offered.
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(flags, 16u);
  RegCloseKey(key);
  const std::string text = registry.Text();
  EXPECT_NE(text.find("Flags=dword:16"), std::string::npos) << text;
  EXPECT_NE(text.find("NaviView=dword:1"), std::string::npos) << text;
}

}  // namespace
