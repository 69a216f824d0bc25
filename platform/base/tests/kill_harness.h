// Kills a child process at a chosen moment of its work: the child runs `work` (which calls
// `ready` once it is set up and never returns) and gets SIGKILL `delay` after it was ready.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

using ReadyCall = std::function<void()>;

inline void KillAfterReady(const std::function<void(const ReadyCall& ready)>& work, std::chrono::microseconds delay) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    work([fd = ready[1]] {
      const char go = 'y';
      [[maybe_unused]] const ssize_t n = ::write(fd, &go, 1);
    });
    ::_exit(0);
  }
  char go = 0;
  ::close(ready[1]);
  ASSERT_EQ(::read(ready[0], &go, 1), 1);
  ::close(ready[0]);
  std::this_thread::sleep_for(delay);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}
