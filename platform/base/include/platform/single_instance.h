// One running copy per data root: a lock file that the system releases when the process
// ends (also after a crash), and a local socket through which a later start asks the
// running copy to raise its window.
//
// Both live in the user's runtime folder ($XDG_RUNTIME_DIR, else "<name>-<uid>" of mode
// 0700 in the temporary folder), named after the data root's canonical path, so the lock
// is taken also when the data root is read-only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class SingleInstance {
 public:
  // `name` names the lock ("<name>-<root key>.lock") and the socket ("... .sock").
  explicit SingleInstance(std::string name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this is the only running copy: from then on each later start calls
  // `onRaise` on a listener thread of this object (the caller posts it on). False when
  // another copy runs; that copy has been asked to raise its window. True also when no
  // lock can be made anywhere: the program runs rather than never starts.
  bool Acquire(std::function<void()> onRaise);

  // The socket of `name` for the current data root, where a running copy listens;
  // nothing when no runtime folder can be used.
  static std::optional<std::filesystem::path> SocketPath(const std::string& name);

 private:
  struct Listener;
  std::string name_;
  std::string lockPath_;
  int lockFd_ = -1;
  std::unique_ptr<Listener> listener_;
};

}  // namespace platform
