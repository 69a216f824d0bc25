// One running copy per data root; a later start raises the first.
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/single_instance.h"
#include "temp_root.h"

namespace {

bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

// The lock is per data root: a copy on another root runs beside the first; the lock file
// goes when its holder ends.
TEST(SingleInstance, SecondStartRaisesTheFirstAndEnds) {
  TempDataRoot root;
  const auto socket = platform::SingleInstance::SocketPath("Kavio_running");
  ASSERT_TRUE(socket);
  const auto lock = std::filesystem::path(*socket).replace_extension(".lock");
  std::atomic<int> raised{0};
  {
    platform::SingleInstance first("Kavio_running");
    ASSERT_TRUE(first.Acquire([&] { ++raised; }));
    EXPECT_TRUE(std::filesystem::exists(lock));
    platform::SingleInstance second("Kavio_running");
    EXPECT_FALSE(second.Acquire([] { FAIL() << "the second copy is never raised"; }));
    EXPECT_TRUE(WaitUntil([&] { return raised == 1; }));
  }
  EXPECT_FALSE(std::filesystem::exists(lock));
  platform::SingleInstance after("Kavio_running");
  EXPECT_TRUE(after.Acquire(nullptr));
  TempDataRoot otherRoot;
  platform::SingleInstance elsewhere("Kavio_running");
  EXPECT_TRUE(elsewhere.Acquire(nullptr));
}

// Exit codes of the two copies' run on a read-only root.
enum ReadOnlyRun { kOk, kNoUnprivilegedUser, kRootWritable, kFirstRefused, kSecondRan, kFirstNotRaised };

// A user for whom a folder of mode 0555 is read-only even when the tests run as root.
constexpr uid_t kUnprivilegedId = 65534;

int RunTwoCopiesOnReadOnlyRoot(const std::filesystem::path& root) {
  if (::geteuid() == 0 &&
      (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0))
    return kNoUnprivilegedUser;
  if (::access(root.c_str(), W_OK) == 0) return kRootWritable;
  std::atomic<int> raised{0};
  platform::SingleInstance first("Kavio_running");
  if (!first.Acquire([&] { ++raised; })) return kFirstRefused;
  platform::SingleInstance second("Kavio_running");
  if (second.Acquire(nullptr)) return kSecondRan;
  return WaitUntil([&] { return raised == 1; }) ? kOk : kFirstNotRaised;
}

TEST(SingleInstance, ReadOnlyDataRootStillRunsOneCopy) {
  TempDataRoot root;
  ASSERT_EQ(::chmod(root.path().c_str(), 0555), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(RunTwoCopiesOnReadOnlyRoot(root.path()));
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod(root.path().c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  const char* const outcome[] = {
      "ok", "no unprivileged user", "root writable", "first copy refused", "second copy ran", "first copy not raised"};
  EXPECT_EQ(WEXITSTATUS(status), kOk) << outcome[std::min(WEXITSTATUS(status), static_cast<int>(kFirstNotRaised))];
}

// The lock of a copy that dies without cleaning up is released by the system.
TEST(SingleInstance, KilledCopyLeavesNoLock) {
  TempDataRoot root;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::SingleInstance copy("Kavio_running");
    const char ok = copy.Acquire(nullptr) ? 'y' : 'n';
    [[maybe_unused]] const ssize_t n = ::write(ready[1], &ok, 1);
    ::pause();
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  {
    platform::SingleInstance blocked("Kavio_running");
    EXPECT_FALSE(blocked.Acquire(nullptr));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  platform::SingleInstance next("Kavio_running");
  EXPECT_TRUE(next.Acquire(nullptr));
}

}  // namespace
