#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/device_paths.h"

namespace platform {
namespace {

constexpr char kRaise[] = "raise\n";
// A start that meets the lock between the first copy's lock and its listen retries this
// long (real time: it waits on another process, not on the program's clock).
constexpr int kConnectTries = 20;
constexpr auto kConnectPause = std::chrono::milliseconds(50);

// The socket address: the file in the data root, or, when that path is too long for a
// socket address, an abstract name made from it.
sockaddr_un AddressFor(const std::string& path, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() < sizeof address.sun_path) {
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  } else {
    const std::string name = "kavio-" + std::to_string(std::hash<std::string>()(path));
    std::memcpy(address.sun_path + 1, name.c_str(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  }
  return address;
}

void AskToRaise(const std::string& socketPath) {
  socklen_t length = 0;
  const sockaddr_un address = AddressFor(socketPath, length);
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
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool SingleInstance::Acquire(std::function<void()> onRaise) {
  const auto root = DataRoot();
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  const std::string lockPath = (root / ("." + name_ + ".lock")).string();
  const std::string socketPath = (root / ("." + name_ + ".sock")).string();
  lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0) return true;  // no lock possible: run rather than never start
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lockFd_);
    lockFd_ = -1;
    AskToRaise(socketPath);
    return false;
  }
  auto listener = std::make_unique<Listener>();
  listener->onRaise = std::move(onRaise);
  socklen_t length = 0;
  const sockaddr_un address = AddressFor(socketPath, length);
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
