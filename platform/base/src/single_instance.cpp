#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/device_paths.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr char kRaise[] = "raise\n";
// A start that meets the lock between the first copy's lock and its listen retries this
// long (real time: it waits on another process, not on the program's clock).
constexpr int kConnectTries = 20;
constexpr auto kConnectPause = std::chrono::milliseconds(50);
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kOthersBits = 077;
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;
// How much of the lock's name an abstract socket name keeps, so that it fits the address.
constexpr size_t kAbstractNamePrefix = 64;

// FNV-1a of the root's canonical path: the same in every build, so every copy of the
// program finds the lock of the same root, however the root was spelled.
std::string RootKey(const fs::path& root) {
  std::error_code ec;
  const std::string path = fs::weakly_canonical(fs::absolute(root, ec), ec).string();
  uint64_t hash = kFnvOffset;
  for (const unsigned char c : path) {
    hash ^= c;
    hash *= kFnvPrime;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (int shift = 60; shift >= 0; shift -= 4) key += kHex[(hash >> shift) & 15];
  return key;
}

// A folder that only this user can reach: a real folder (not a link), owned by the user,
// closed to others, writable.
bool IsPrivateFolder(const fs::path& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & kOthersBits) == 0 && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// The user's runtime folder, else a private folder of the user in the temporary folder,
// named after the lock; nothing when neither can be used.
std::optional<fs::path> RuntimeFolder(const std::string& name) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && IsPrivateFolder(runtime))
    return runtime;
  std::error_code ec;
  const fs::path fallback = fs::temp_directory_path(ec) / (name + "-" + std::to_string(::geteuid()));
  if (ec) return std::nullopt;
  ::mkdir(fallback.c_str(), kPrivateFolderMode);
  if (IsPrivateFolder(fallback)) return fallback;
  return std::nullopt;
}

enum class Lock { Taken, Held, Impossible };

// Locks the file at `path`. The holder removes the file when it ends, so a lock taken on
// a file that was removed in the meantime is let go and taken again on the new one.
Lock LockFile(const std::string& path, int& fd) {
  for (;;) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return Lock::Impossible;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      ::close(fd);
      fd = -1;
      return held ? Lock::Held : Lock::Impossible;
    }
    struct stat locked {
    }, named{};
    if (::fstat(fd, &locked) == 0 && ::stat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
        locked.st_ino == named.st_ino) {
      return Lock::Taken;
    }
    ::close(fd);
  }
}

// The socket address: the file, or, when that path is too long for a socket address, an
// abstract name made from the lock's name and the path.
sockaddr_un AddressFor(const std::string& name, const std::string& path, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() < sizeof address.sun_path) {
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  } else {
    const std::string abstract =
        name.substr(0, kAbstractNamePrefix) + "-" + std::to_string(std::hash<std::string>()(path));
    std::memcpy(address.sun_path + 1, abstract.c_str(), abstract.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstract.size());
  }
  return address;
}

void AskToRaise(const std::string& name, const std::string& socketPath) {
  socklen_t length = 0;
  const sockaddr_un address = AddressFor(name, socketPath, length);
  for (int i = 0; i < kConnectTries; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
      [[maybe_unused]] const ssize_t sent = ::send(fd, kRaise, sizeof kRaise - 1, MSG_NOSIGNAL);
      ::close(fd);
      return;
    }
    ::close(fd);
    std::this_thread::sleep_for(kConnectPause);
  }
}

}  // namespace

struct SingleInstance::Listener {
  int socketFd = -1;
  int stopPipe[2] = {-1, -1};
  std::string socketPath;
  std::function<void()> onRaise;
  std::thread thread;

  void Run() {
    pollfd fds[2] = {{socketFd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
      const int client = ::accept4(socketFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      char buffer[sizeof kRaise] = {};
      const ssize_t n = ::recv(client, buffer, sizeof buffer - 1, 0);
      ::close(client);
      if (n > 0 && std::strcmp(buffer, kRaise) == 0 && onRaise) onRaise();
    }
  }

  ~Listener() {
    if (thread.joinable()) {
      [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], "x", 1);
      thread.join();
    }
    for (int fd : {socketFd, stopPipe[0], stopPipe[1]})
      if (fd >= 0) ::close(fd);
    if (!socketPath.empty()) ::unlink(socketPath.c_str());
  }
};

SingleInstance::SingleInstance(std::string name) : name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
  listener_.reset();
  if (lockFd_ < 0) return;
  // Removed while still locked: a later start then locks a new file, never this one.
  ::unlink(lockPath_.c_str());
  ::close(lockFd_);
}

std::optional<fs::path> SingleInstance::SocketPath(const std::string& name) {
  const auto folder = RuntimeFolder(name);
  if (!folder) return std::nullopt;
  return *folder / (name + "-" + RootKey(DataRoot()) + ".sock");
}

bool SingleInstance::Acquire(std::function<void()> onRaise) {
  const auto socket = SocketPath(name_);
  if (!socket) return true;  // no lock possible: run rather than never start
  const std::string socketPath = socket->string();
  lockPath_ = fs::path(*socket).replace_extension(".lock").string();
  switch (LockFile(lockPath_, lockFd_)) {
    case Lock::Impossible: return true;
    case Lock::Held: AskToRaise(name_, socketPath); return false;
    case Lock::Taken: break;
  }
  auto listener = std::make_unique<Listener>();
  listener->onRaise = std::move(onRaise);
  socklen_t length = 0;
  const sockaddr_un address = AddressFor(name_, socketPath, length);
  ::unlink(socketPath.c_str());  // left by a copy that crashed
  listener->socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener->socketFd >= 0 && ::bind(listener->socketFd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
      ::listen(listener->socketFd, 4) == 0 && ::pipe2(listener->stopPipe, O_CLOEXEC) == 0) {
    if (address.sun_path[0]) listener->socketPath = socketPath;
    listener->thread = std::thread([l = listener.get()] { l->Run(); });
    listener_ = std::move(listener);
  }
  return true;
}

}  // namespace platform
