// Drives the receiver's worker on the manual clock: time moves in the worker's due steps,
// and each call returns with the worker asleep again.
#pragma once

#include <dirent.h>

#include <thread>

#include "platform/clock.h"

class WorkerClock {
 public:
  WorkerClock() {
    // The test thread plays the user-interface thread: its sleeps (StopAndWait) move time.
    clock_.SetUiThread(std::this_thread::get_id());
    platform::SetClock(&clock_);
  }
  ~WorkerClock() { platform::SetClock(nullptr); }

  // Runs `ms` of program time with one sleeping worker.
  void RunFor(uint64_t ms) {
    const uint64_t target = clock_.NowMs() + ms;
    for (;;) {
      clock_.WaitForSleepers(1);
      uint64_t due = 0;
      if (!clock_.NextWake(due) || due > target) {
        clock_.AdvanceTo(target);
        return;
      }
      clock_.AdvanceTo(due);
    }
  }

 private:
  platform::ManualClock clock_;
};

// Descriptors open in this process.
inline int OpenDescriptors() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++count;
    closedir(dir);
  }
  return count;
}
