// The order of the calls that make a whole-file replacement safe, seen through wrappers of
// write, fsync, close and rename (linked with --wrap), which can also make one call fail.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/contact_folder.h"
#include "platform/profile.h"
#include "temp_root.h"

namespace {

struct CallLog {
  std::mutex mutex;
  // Read first and alone: the wrappers also run in a death test's child, on a stack of
  // one page, where they must do nothing else.
  std::atomic<bool> recording = false;
  std::string root;     // calls on paths under this folder are recorded
  std::string failing;  // this call fails once recorded
  std::vector<std::string> calls;
};

CallLog g_log;

// Paths relative to the root, mkstemp's six random characters shown as X's.
std::string Shown(const std::string& path, const std::string& root) {
  if (path == root) return ".";
  std::string name = path.substr(root.size() + 1);
  const std::string temporaryOf = "registry.ini.kavio-";
  if (name.starts_with(temporaryOf) && name.size() == temporaryOf.size() + 6) name = temporaryOf + "XXXXXX";
  return name;
}

std::string FdPath(int fd) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// Records the call when it concerns the root; true when this call is to fail.
bool Note(const std::string& call, const std::string& path, const std::string& second = {}) {
  CallLog& log = g_log;
  std::lock_guard lock(log.mutex);
  if (!log.recording || !(path == log.root || path.starts_with(log.root + "/"))) return false;
  std::string entry = call + " " + Shown(path, log.root);
  if (!second.empty()) entry += " " + Shown(second, log.root);
  if (log.calls.empty() || log.calls.back() != entry) log.calls.push_back(entry);
  return call == log.failing;
}

}  // namespace

extern "C" {
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_fsync(int fd);
int __real_close(int fd);
int __real_rename(const char* from, const char* to);

ssize_t __wrap_write(int fd, const void* data, size_t size) {
  if (g_log.recording && Note("write", FdPath(fd))) {
    errno = ENOSPC;
    return -1;
  }
  return __real_write(fd, data, size);
}

int __wrap_fsync(int fd) {
  if (g_log.recording && Note("fsync", FdPath(fd))) {
    errno = EIO;
    return -1;
  }
  return __real_fsync(fd);
}

int __wrap_close(int fd) {
  const bool fail = g_log.recording && Note("close", FdPath(fd));
  const int result = __real_close(fd);
  if (!fail) return result;
  errno = EIO;
  return -1;
}

int __wrap_rename(const char* from, const char* to) {
  std::error_code ec;
  if (g_log.recording && Note("rename", std::filesystem::weakly_canonical(from, ec).string(),
                              std::filesystem::weakly_canonical(to, ec).string())) {
    errno = EIO;
    return -1;
  }
  return __real_rename(from, to);
}
}

namespace {

class Recording {
 public:
  Recording(const TempDataRoot& root, std::string failing = {}) {
    CallLog& log = g_log;
    std::lock_guard lock(log.mutex);
    log.root = std::filesystem::canonical(root.path()).string();
    log.failing = std::move(failing);
    log.calls.clear();
    log.recording = true;
  }
  ~Recording() { Stop(); }
  std::vector<std::string> Stop() {
    CallLog& log = g_log;
    std::lock_guard lock(log.mutex);
    log.recording = false;
    return log.calls;
  }
};

// The new content is on the disk before the rename makes it the file, and the rename is
// on the disk when the write returns; a damaged file's copy is on the disk before the
// file is replaced. An existing file is read again first (its close comes first).
TEST(ReplaceFile, ProfileWriteSyncsBeforeAndAfterTheRename) {
  const std::vector<std::string> replacement = {"write registry.ini.kavio-XXXXXX",
                                                "fsync registry.ini.kavio-XXXXXX",
                                                "close registry.ini.kavio-XXXXXX",
                                                "rename registry.ini.kavio-XXXXXX registry.ini",
                                                "fsync .",
                                                "close ."};
  std::vector<std::string> afterRead = {"close registry.ini"};
  afterRead.insert(afterRead.end(), replacement.begin(), replacement.end());
  std::vector<std::string> afterDamage = {"close registry.ini",
                                          "write registry.ini.damaged",
                                          "fsync registry.ini.damaged",
                                          "close registry.ini.damaged",
                                          "fsync .",
                                          "close ."};
  afterDamage.insert(afterDamage.end(), replacement.begin(), replacement.end());
  const struct {
    const char* existing;
    std::vector<std::string> calls;
  } cases[] = {{nullptr, replacement}, {"[S]\nV=dword:1\n", afterRead}, {"not a profile\n", afterDamage}};
  for (const auto& c : cases) {
    TempDataRoot root;
    if (c.existing) root.Put("registry.ini", c.existing);
    platform::Profile profile(platform::ProfilePath());
    Recording recording(root);
    EXPECT_TRUE(profile.WriteProfileInt(u"S", u"V", 2));
    EXPECT_EQ(recording.Stop(), c.calls) << (c.existing ? c.existing : "no file");
  }
}

// Whichever step fails, the write reports it, the old file stays whole and no temporary
// file is left.
TEST(ReplaceFile, FailingStepLeavesTheOldFile) {
  for (const char* failing : {"write", "fsync", "close", "rename"}) {
    TempDataRoot root;
    platform::Profile profile(platform::ProfilePath());
    ASSERT_TRUE(profile.WriteProfileInt(u"S", u"V", 1));
    const std::string before = ReadFile(platform::ProfilePath());
    {
      Recording recording(root, failing);
      EXPECT_FALSE(profile.WriteProfileInt(u"S", u"V", 2)) << failing;
    }
    EXPECT_EQ(profile.GetProfileInt(u"S", u"V", 0), 1u) << failing;
    EXPECT_EQ(ReadFile(platform::ProfilePath()), before) << failing;
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(root.path())) ++files;
    EXPECT_EQ(files, 1) << failing;
  }
}

// A contact's save or a new contact that fails at any step reports it and leaves the old
// file whole, the list as it was and no temporary file in the folder.
TEST(ReplaceFile, FailingContactWriteLeavesTheOldFile) {
  const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Listed\r\nEND:VCARD\r\n";
  for (const char* failing : {"write", "fsync", "close", "rename"}) {
    TempDataRoot root;
    root.Put("Contacts/c.vcf", card);
    platform::ContactFolder folder;
    ASSERT_TRUE(folder.Open());
    platform::Contact changed = folder.Contacts().at(0);
    changed.position = u"W1,2";
    platform::Contact added;
    added.fileAs = u"New";
    {
      Recording recording(root, failing);
      EXPECT_FALSE(folder.Save(changed)) << failing;
      EXPECT_FALSE(folder.Add(added)) << failing;
    }
    EXPECT_EQ(ReadFile(root.path() / "Contacts" / "c.vcf"), card) << failing;
    ASSERT_EQ(folder.Contacts().size(), 1u) << failing;
    EXPECT_TRUE(folder.Contacts()[0].position.IsEmpty()) << failing;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(root.path() / "Contacts")) {
      files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files, std::vector<std::string>{"c.vcf"}) << failing;
  }
}

}  // namespace
