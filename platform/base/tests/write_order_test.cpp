// The order of the calls that make a whole-file replacement safe, seen through wrappers of
// write, fsync, close, rename and sync_file_range (linked with --wrap), which can also make
// one call fail.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/contact_folder.h"
#include "platform/profile.h"
#include "platform/replace_file.h"
#include "slow_sync.h"
#include "temp_root.h"

namespace {

struct CallLog {
  std::mutex mutex;
  // Read first and alone: the wrappers also run in a death test's child, on a stack of
  // one page, where they must do nothing else.
  std::atomic<bool> recording = false;
  std::string root;            // calls on paths under this folder are recorded
  std::string failing;         // this call ("fsync") or this call on this path ("fsync .") fails once recorded
  int syncRangeErrno = EIO;    // what a failing sync_file_range says
  bool failOnlyWaits = false;  // only the sync_file_range calls that wait fail
  std::vector<std::string> calls;
  // What sync_file_range was asked, by offset and length, and the bytes waited for by then.
  std::vector<std::pair<off64_t, off64_t>> waits;
};

CallLog g_log;
std::atomic<long> g_syncDelayMicroseconds = 0;

// Paths relative to the root, mkstemp's six random characters shown as X's.
std::string Shown(const std::string& path, const std::string& root) {
  if (path == root) return ".";
  std::string name = path.substr(root.size() + 1);
  const size_t mark = name.rfind(".kavio-");
  if (mark != std::string::npos && name.size() == mark + 7 + 6) name = name.substr(0, mark + 7) + "XXXXXX";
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
  return call == log.failing || entry == log.failing;
}

}  // namespace

void SetSyncDelay(std::chrono::microseconds delay) { g_syncDelayMicroseconds = static_cast<long>(delay.count()); }

extern "C" {
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_fsync(int fd);
int __real_close(int fd);
int __real_rename(const char* from, const char* to);
int __real_sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags);

ssize_t __wrap_write(int fd, const void* data, size_t size) {
  if (g_log.recording && Note("write", FdPath(fd))) {
    errno = ENOSPC;
    return -1;
  }
  return __real_write(fd, data, size);
}

int __wrap_fsync(int fd) {
  if (const long delay = g_syncDelayMicroseconds) ::usleep(static_cast<useconds_t>(delay));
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

int __wrap_sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags) {
  if (g_log.recording && Note("sync_file_range", FdPath(fd)) &&
      (!g_log.failOnlyWaits || (flags & SYNC_FILE_RANGE_WAIT_AFTER))) {
    errno = g_log.syncRangeErrno;
    return -1;
  }
  if (g_log.recording && (flags & SYNC_FILE_RANGE_WAIT_AFTER)) {
    std::lock_guard lock(g_log.mutex);
    g_log.waits.emplace_back(offset, count);
  }
  return __real_sync_file_range(fd, offset, count, flags);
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
    log.waits.clear();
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

// A streamed file goes to the disk while it is written, each stretch waited for while the
// next is written: its fsync finds no more than two stretches left (1 MB each), however
// large the file, new or continued from kept bytes.
TEST(StreamingReplacement, IsSentToTheDiskAsItIsWritten) {
  constexpr size_t kPiece = 4096;
  constexpr size_t kPieces = 2048;  // 8 MB
  constexpr off64_t kLeftAtMost = 2 << 20;
  const std::string piece(kPiece, 'm');
  for (const size_t kept : {size_t{0}, size_t{1536} << 10}) {
    TempDataRoot root;
    root.Put("Big.TGX.part", std::string(kept, 'k'));
    platform::StreamingReplacement file(root.path() / "Big.TGX");
    ASSERT_TRUE(file.Begin());
    if (kept > 0) {
      ASSERT_TRUE(file.ContinueFrom(root.path() / "Big.TGX.part", kept));
    }
    Recording recording(root);
    for (size_t i = 0; i < kPieces; ++i) ASSERT_TRUE(file.Write(piece)) << i;
    const std::vector<std::pair<off64_t, off64_t>> waits = g_log.waits;
    ASSERT_TRUE(file.Commit());
    recording.Stop();
    // The stretches waited for follow one another from the first written byte.
    off64_t waitedTo = static_cast<off64_t>(kept);
    for (const auto& [offset, count] : waits) {
      EXPECT_EQ(offset, waitedTo) << kept;
      EXPECT_GT(count, 0) << kept;
      waitedTo = offset + count;
    }
    EXPECT_GE(waitedTo, static_cast<off64_t>(kept + kPiece * kPieces) - kLeftAtMost) << kept;
    EXPECT_EQ(std::filesystem::file_size(root.path() / "Big.TGX"), kept + kPiece * kPieces) << kept;
  }
}

// A write-back error of a wait is the file's stored error, which the fsync of the commit no
// longer sees: each one spoils the replacement and the old file stays. Only a first request
// the file system cannot do at all leaves the whole file to the commit's fsync.
TEST(StreamingReplacement, WriteBackErrorsSpoilTheReplacement) {
  constexpr size_t kPiece = 64 * 1024;
  constexpr size_t kPieces = 64;  // 4 MB: several stretches
  const std::string piece(kPiece, 'm');
  const struct {
    bool inWait;
    int error;
    bool spoils;
  } cases[] = {
      {false, ENOSYS, false}, {false, EINVAL, false}, {false, ESPIPE, false}, {false, EOPNOTSUPP, false},
      {false, EIO, true},     {false, ENOSPC, true},  {false, EDQUOT, true},  {true, EIO, true},
      {true, ENOSPC, true},   {true, EDQUOT, true},   {true, EFBIG, true},    {true, EINVAL, true},
  };
  for (const auto& c : cases) {
    const std::string row = std::string(c.inWait ? "wait " : "request ") + std::strerror(c.error);
    TempDataRoot root;
    root.Put("Big.TGX", "old");
    platform::StreamingReplacement file(root.path() / "Big.TGX");
    ASSERT_TRUE(file.Begin());
    g_log.syncRangeErrno = c.error;
    g_log.failOnlyWaits = c.inWait;
    {
      Recording recording(root, "sync_file_range");
      bool written = true;
      for (size_t i = 0; i < kPieces && written; ++i) written = file.Write(piece);
      EXPECT_EQ(written, !c.spoils) << row;
    }
    g_log.syncRangeErrno = EIO;
    g_log.failOnlyWaits = false;
    EXPECT_EQ(file.Commit(), !c.spoils) << row;
    if (c.spoils) {
      EXPECT_TRUE(ReadFile(root.path() / "Big.TGX") == "old") << row;
    } else {
      EXPECT_EQ(std::filesystem::file_size(root.path() / "Big.TGX"), kPiece * kPieces) << row;
    }
  }
}

// A replaced file keeps its permissions and a damaged file's copy those of the file, so that
// a file the user shares stays shared; a file that did not exist is private. Where the system
// lets the writer give files away (as root), the owner and group are kept too.
TEST(ReplaceFile, KeepsTheModeOfTheFileItStandsFor) {
  const struct {
    const char* what;
    const char* result;
    std::function<bool(const std::filesystem::path&)> write;
  } cases[] = {
      {"replace", "f.txt", [](const std::filesystem::path& file) { return platform::ReplaceFile(file, "new"); }},
      {"stream", "f.txt",
       [](const std::filesystem::path& file) {
         platform::StreamingReplacement replacement(file);
         return replacement.Begin() && replacement.Write("new") && replacement.Commit();
       }},
      {"damaged file", "f.txt.damaged",
       [](const std::filesystem::path& file) { return platform::KeepDamagedFile(file); }},
      {"damaged copy", "f.txt.damaged",
       [](const std::filesystem::path& file) { return platform::KeepDamagedCopy(file, "old"); }},
  };
  constexpr mode_t kNoFile = 0;
  constexpr mode_t kNewFileMode = 0600;
  constexpr uid_t kOtherUser = 4242;
  constexpr gid_t kOtherGroup = 4343;
  const bool mayGiveAway = ::geteuid() == 0;
  for (const auto& c : cases) {
    for (const mode_t mode : {kNoFile, mode_t{0644}, mode_t{0640}, mode_t{0604}, mode_t{0400}}) {
      const bool copy = std::string_view(c.result) != "f.txt";
      if (copy && mode == kNoFile) continue;  // a copy needs its original
      TempDataRoot root;
      const auto file = root.path() / "f.txt";
      if (mode != kNoFile) {
        root.Put("f.txt", "old");
        std::filesystem::permissions(file, static_cast<std::filesystem::perms>(mode));
        if (mayGiveAway) {
          ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherGroup), 0);
        }
      }
      ASSERT_TRUE(c.write(file)) << c.what << " " << std::oct << mode;
      struct stat status {};
      ASSERT_EQ(::stat((root.path() / c.result).c_str(), &status), 0) << c.what;
      EXPECT_EQ(status.st_mode & 07777, mode == kNoFile ? kNewFileMode : mode) << c.what << " " << std::oct << mode;
      if (mayGiveAway && mode != kNoFile) {
        EXPECT_EQ(status.st_uid, kOtherUser) << c.what;
        EXPECT_EQ(status.st_gid, kOtherGroup) << c.what;
      }
    }
  }
}

// A rename whose folder could not be synced may not outlast a power cut: the write that made
// it, the streamed commit and the damaged file's copy each report a failure.
TEST(ReplaceFile, UnsyncedFolderFailsTheWrite) {
  const struct {
    const char* what;
    std::function<bool(const TempDataRoot&)> write;
  } cases[] = {
      {"replace", [](const TempDataRoot& root) { return platform::ReplaceFile(root.path() / "f.txt", "new"); }},
      {"stream",
       [](const TempDataRoot& root) {
         platform::StreamingReplacement file(root.path() / "f.txt");
         return file.Begin() && file.Write("new") && file.Commit();
       }},
      {"damaged copy", [](const TempDataRoot& root) { return platform::KeepDamagedFile(root.path() / "f.txt"); }},
  };
  for (const auto& c : cases) {
    TempDataRoot root;
    root.Put("f.txt", "old");
    {
      Recording recording(root, "fsync .");
      EXPECT_FALSE(c.write(root)) << c.what;
    }
    EXPECT_TRUE(c.write(root)) << c.what;
  }
}

}  // namespace
