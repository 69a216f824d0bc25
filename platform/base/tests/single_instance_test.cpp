// One running copy per data root; a later start raises the first.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(SingleInstance, SecondStartRaisesTheFirstAndEnds) {
  TempDataRoot root;
  std::atomic<int> raised{0};
  {
    platform::SingleInstance first("Kavio_running");
    ASSERT_TRUE(first.Acquire([&] { ++raised; }));
    platform::SingleInstance second("Kavio_running");
    EXPECT_FALSE(second.Acquire([] { FAIL() << "the second copy is never raised"; }));
    EXPECT_TRUE(WaitUntil([&] { return raised == 1; }));
  }
  platform::SingleInstance after("Kavio_running");
  EXPECT_TRUE(after.Acquire(nullptr));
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
