// One running copy per data root: a lock file that the system releases when the process
// ends (also after a crash), and a local socket through which a later start asks the
// running copy to raise its window.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

class SingleInstance {
 public:
  // `name` names the lock (".<name>.lock") and the socket (".<name>.sock") in the data root.
  explicit SingleInstance(std::string name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this is the only running copy: from then on each later start calls
  // `onRaise` on a listener thread of this object (the caller posts it on). False when
  // another copy runs; that copy has been asked to raise its window.
  bool Acquire(std::function<void()> onRaise);

 private:
  struct Listener;
  std::string name_;
  int lockFd_ = -1;
  std::unique_ptr<Listener> listener_;
};

}  // namespace platform
