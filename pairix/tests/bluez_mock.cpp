/*
 * Runs a mocked bluetoothd on a private D-Bus daemon and drives it by method calls. StartBus
 * writes a configuration into a temporary folder, spawns the daemon, reads its address from a pipe
 * and connects; StartBluez builds on that, spawning the Python mock and loading an extra template
 * once the mock owns its name. The methods that script or query the mock all go through Call,
 * which needs the connection StartBus made. The destructor undoes this in reverse: connection,
 * mock, daemon, folder.
 */
#include "bluez_mock.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>

// POSIX leaves this declaration to the program.
extern char** environ;

namespace pairix::testing {
namespace {

constexpr char kBluezName[] = "org.bluez";
constexpr char kBusInterface[] = "org.freedesktop.DBus";
constexpr char kMockInterface[] = "org.bluez.Mock";
constexpr char kDbusMockInterface[] = "org.freedesktop.DBus.Mock";
// Starting Python under the sanitizers on a loaded machine takes seconds.
constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr auto kStartPoll = std::chrono::milliseconds(20);
constexpr int kAddressWaitMs = 30000;
// Microseconds, so 20 seconds for a single call.
constexpr uint64_t kCallTimeoutUs = 20'000'000;

// Starts arguments[0] as a path, without searching PATH, and returns its pid, or -1 on failure.
// The child gets this process's environment followed by extraEnv.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnv, int stdoutFd,
            int stderrFd) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  // Pointers are taken only once env is complete, because growing the vector moves its strings and
  // would leave earlier pointers dangling.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates lose the close-on-exec flag, so the child keeps these two streams while the
  // original descriptors close in it.
  posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Stop(pid_t& pid) {
  // Besides skipping a process that was not started, this keeps 0 and -1 away from kill, where
  // they would signal a whole group or every process within reach. Resetting pid below makes a
  // second Stop harmless.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // Waits until the child has exited, so no zombie remains and its files are no longer in use.
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// The first line the process writes, within the limit.
std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, kAddressWaitMs) == 1 && read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// Stands in for the arguments of calls that have none, where a reader must follow as the next
// parameter.
void AppendNothing(sd_bus_message*) {}

// Where a child's output goes: the test's folder, gone with it.
struct LogFile {
  // Appending lets a mock started a second time add to the log of the first.
  explicit LogFile(const std::string& path) : fd(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) {}
  ~LogFile() {
    if (fd >= 0) close(fd);
  }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  int fd;
};

// Anyone may own any name and call anything on the test's own bus.
std::string BusConfig(const std::string& socket) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path=" +
         socket +
         "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes first in the condition so that it also runs after a short write; its result
  // counts because buffered text may fail to reach the disk only then.
  return std::fclose(file) == 0 && written;
}

}  // namespace

BluezMock::BluezMock() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pairix-bus-XXXXXX").string();
  // mkdtemp replaces the X characters in place. On failure folder_ stays empty, which StartBus
  // reports.
  if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
}

BluezMock::~BluezMock() {
  // The connection closes while the daemon still runs, and the folder goes last because it holds
  // the socket and the logs of both processes.
  sd_bus_flush_close_unref(bus_);
  Stop(bluez_);
  Stop(daemon_);
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

bool BluezMock::Available() {
  // Checked once per process, since it starts a Python interpreter; later calls return the stored
  // answer.
  static const bool available = [] {
    if (std::string_view(PAIRIX_PYTHON).empty() || std::string_view(PAIRIX_DBUS_DAEMON).empty()) {
      return false;
    }
    const std::string check = std::string(PAIRIX_PYTHON) + " -c 'import dbusmock' 2>/dev/null";
    return std::system(check.c_str()) == 0;
  }();
  return available;
}

void BluezMock::Fail(const std::string& why) {
  // Keeps the first reason, as later failures tend to follow from it.
  if (error_.empty()) error_ = why;
}

bool BluezMock::StartBus() {
  if (bus_ != nullptr) return true;
  if (folder_.empty()) {
    Fail("no temporary folder");
    return false;
  }
  const std::string config = folder_ + "/bus.conf";
  const LogFile log(folder_ + "/bus.log");
  int pipeFds[2];
  if (!WriteFile(config, BusConfig(folder_ + "/bus")) || pipe2(pipeFds, O_CLOEXEC) != 0) {
    Fail("cannot write the bus configuration");
    return false;
  }
  // Only the address goes through the pipe: the daemon also warns on stderr.
  daemon_ =
      Spawn({PAIRIX_DBUS_DAEMON, "--nofork", "--print-address", "--config-file=" + config}, {}, pipeFds[1], log.fd);
  // The parent's copy of the write end must be closed before reading; otherwise a daemon that died
  // at once would give no end of file and ReadLine would sit out its whole wait.
  close(pipeFds[1]);
  address_ = daemon_ > 0 ? ReadLine(pipeFds[0]) : "";
  close(pipeFds[0]);
  if (address_.empty()) {
    Fail("dbus-daemon did not start");
    return false;
  }
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return false;
  // A bus client introduces itself to the daemon on connecting, so this has to be set before the
  // start.
  if (sd_bus_set_address(bus, address_.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
    sd_bus_unref(bus);
    Fail("cannot connect to the private bus");
    return false;
  }
  // Stored only once connected: until then Call answers with a Disconnected error.
  bus_ = bus;
  return true;
}

// Polls until the name has an owner. A failed call counts as not yet, and a slow last call can
// carry the wait past the limit.
bool BluezMock::WaitForName(const char* name) {
  const auto limit = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < limit) {
    // An int and not a bool, because sd-bus writes a full int for the type "b".
    int has = 0;
    const std::string failed = Call(
        "/org/freedesktop/DBus", kBusInterface, "NameHasOwner",
        [&](sd_bus_message* m) { sd_bus_message_append(m, "s", name); },
        [&](sd_bus_message* m) { sd_bus_message_read(m, "b", &has); });
    if (failed.empty() && has != 0) return true;
    std::this_thread::sleep_for(kStartPoll);
  }
  return false;
}

bool BluezMock::StartBluez() {
  if (!StartBus()) return false;
  const LogFile log(folder_ + "/bluez.log");
  // The mock looks for the system bus, so this variable leads it to the private one.
  bluez_ = Spawn({PAIRIX_PYTHON, "-m", "dbusmock", "--template", "bluez5"}, {"DBUS_SYSTEM_BUS_ADDRESS=" + address_},
                 log.fd, log.fd);
  if (bluez_ <= 0 || !WaitForName(kBluezName)) {
    Fail("the bluez5 mock did not start");
    return false;
  }
  // Must follow the wait above, as the call is addressed to the name the mock owns. The 0 is the
  // number of entries in the options dictionary.
  const std::string failed = Call("/", kDbusMockInterface, "AddTemplate", [](sd_bus_message* m) {
    sd_bus_message_append(m, "sa{sv}", PAIRIX_MOCK_TEMPLATE, 0);
  });
  if (!failed.empty()) Fail("our template did not load: " + failed);
  return failed.empty();
}

void BluezMock::StopBluez() { Stop(bluez_); }

// Returns an empty string on success, else the D-Bus error name. Strings handed to `read` belong
// to the reply, which is released before returning, so a reader has to copy what it keeps.
std::string BluezMock::Call(const std::string& path, const std::string& interface, const std::string& member,
                            const Append& append, const std::function<void(sd_bus_message*)>& read) {
  if (bus_ == nullptr) return "org.freedesktop.DBus.Error.Disconnected";
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  std::string name;
  // Only the bus's own interface goes to the daemon; others, including
  // org.freedesktop.DBus.Properties, go to the mock.
  const char* destination = interface == kBusInterface ? kBusInterface : kBluezName;
  if (sd_bus_message_new_method_call(bus_, &call, destination, path.c_str(), interface.c_str(), member.c_str()) < 0) {
    return "org.freedesktop.DBus.Error.NoMemory";
  }
  if (append) append(call);
  if (sd_bus_call(bus_, call, kCallTimeoutUs, &error, &reply) < 0) {
    // Copied into a string before the error is freed below.
    name = error.name != nullptr ? error.name : "org.freedesktop.DBus.Error.Failed";
  } else if (read) {
    read(reply);
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  return name;
}

// Returns the new object's path, or an empty string when the call fails.
std::string BluezMock::AddAdapter(const std::string& name) {
  const char* path = nullptr;
  std::string result;
  Call(
      "/", kMockInterface, "AddAdapter",
      [&](sd_bus_message* m) { sd_bus_message_append(m, "ss", name.c_str(), "kavio-test"); },
      [&](sd_bus_message* m) {
        if (sd_bus_message_read(m, "s", &path) >= 0) result = path;
      });
  return result;
}

void BluezMock::RemoveAdapter(const std::string& name) {
  Call("/", kMockInterface, "RemoveAdapterWithDevices",
       [&](sd_bus_message* m) { sd_bus_message_append(m, "s", name.c_str()); });
}

std::string BluezMock::AddDevice(const std::string& adapter, const std::string& address, const std::string& name) {
  const char* path = nullptr;
  std::string result;
  Call(
      "/", kMockInterface, "AddDevice",
      [&](sd_bus_message* m) { sd_bus_message_append(m, "sss", adapter.c_str(), address.c_str(), name.c_str()); },
      [&](sd_bus_message* m) {
        if (sd_bus_message_read(m, "s", &path) >= 0) result = path;
      });
  return result;
}

void BluezMock::AddDeviceAtDiscovery(const std::string& adapter, const std::string& address, const std::string& name,
                                     int first) {
  Call("/", kMockInterface, "AddDeviceAtDiscovery", [&](sd_bus_message* m) {
    sd_bus_message_append(m, "sssi", adapter.c_str(), address.c_str(), name.c_str(), first);
  });
}

void BluezMock::AddObject(const std::string& path, const std::string& interface, const Append& properties) {
  Call("/", kDbusMockInterface, "AddObject", [&](sd_bus_message* m) {
    sd_bus_message_append(m, "ss", path.c_str(), interface.c_str());
    // The dictionary is opened and closed here, so `properties` appends only its "{sv}" entries.
    // It is called unchecked and must not be an empty function.
    sd_bus_message_open_container(m, 'a', "{sv}");
    properties(m);
    sd_bus_message_close_container(m);
    // An empty array: the object gets no methods.
    sd_bus_message_append(m, "a(ssss)", 0);
  });
}

void BluezMock::SetPairing(const std::string& address, const std::string& pin, int refusals, const std::string& probe) {
  Call("/", kMockInterface, "SetPairing", [&](sd_bus_message* m) {
    sd_bus_message_append(m, "ssis", address.c_str(), pin.c_str(), refusals, probe.c_str());
  });
}

namespace {

std::vector<std::pair<std::string, std::string>> ReadPairs(sd_bus_message* m) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const char* first = nullptr;
  const char* second = nullptr;
  if (sd_bus_message_enter_container(m, 'a', "(ss)") < 0) return pairs;
  while (sd_bus_message_read(m, "(ss)", &first, &second) > 0) pairs.emplace_back(first, second);
  sd_bus_message_exit_container(m);
  return pairs;
}

}  // namespace

// An empty result can mean no answers or a failed call, since the error name is dropped.
std::vector<std::pair<std::string, std::string>> BluezMock::AgentAnswers() {
  std::vector<std::pair<std::string, std::string>> answers;
  Call("/", kMockInterface, "AgentAnswers", AppendNothing, [&](sd_bus_message* m) { answers = ReadPairs(m); });
  return answers;
}

std::vector<std::pair<std::string, std::string>> BluezMock::Agents() {
  std::vector<std::pair<std::string, std::string>> agents;
  Call("/", kMockInterface, "Agents", AppendNothing, [&](sd_bus_message* m) { agents = ReadPairs(m); });
  return agents;
}

void BluezMock::BlockRadio(const std::string& adapter) {
  Call("/", kMockInterface, "BlockRadio", [&](sd_bus_message* m) { sd_bus_message_append(m, "s", adapter.c_str()); });
}

void BluezMock::LeaveOn(const std::string& method) {
  Call("/", kMockInterface, "LeaveOn", [&](sd_bus_message* m) { sd_bus_message_append(m, "s", method.c_str()); });
}

// The adapter name completes the object path: "hci0" gives /org/bluez/hci0. A failed call leaves
// value at 0 and so reads as false.
bool BluezMock::AdapterFlag(const std::string& property, const std::string& adapter) {
  int value = 0;
  Call(
      "/org/bluez/" + adapter, "org.freedesktop.DBus.Properties", "Get",
      [&](sd_bus_message* m) { sd_bus_message_append(m, "ss", "org.bluez.Adapter1", property.c_str()); },
      [&](sd_bus_message* m) { sd_bus_message_read(m, "v", "b", &value); });
  return value != 0;
}

}  // namespace pairix::testing
