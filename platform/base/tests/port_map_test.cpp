// The module's ports sit beside the user's map: they never hide the user's entries or the
// plugged receivers, never take a name that resolves, and concurrent writers lose nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "temp_root.h"

namespace {

namespace fs = std::filesystem;

constexpr char kByIdVariable[] = "KAVIO_SERIAL_BY_ID";

// A data root whose by-id folder holds the given plugged receivers.
class PortRoot {
 public:
  explicit PortRoot(const std::vector<std::string>& plugged = {}) {
    for (const auto& link : plugged) root_.Put("by-id/" + link);
    setenv(kByIdVariable, (root_.path() / "by-id").c_str(), 1);
  }
  ~PortRoot() { unsetenv(kByIdVariable); }
  PortRoot(const PortRoot&) = delete;
  PortRoot& operator=(const PortRoot&) = delete;

  void Put(const std::string& name, const std::string& content) const { root_.Put(name, content); }
  // The file's bytes, or nothing when it does not exist.
  std::optional<std::string> Read(const std::string& name) const {
    if (!fs::exists(root_.path() / name)) return std::nullopt;
    return ReadFile(root_.path() / name);
  }
  std::string ById(const std::string& link) const { return (root_.path() / "by-id" / link).string(); }

 private:
  TempDataRoot root_;
};

std::vector<std::string> OwnedNames() {
  std::vector<std::string> names;
  for (const auto& port : platform::OwnedPorts()) names.push_back(port.name.ToUtf8());
  return names;
}

TEST(PortMap, ModulePortsLeaveTheUserMapAndTheDefaultAsTheyWere) {
  struct Case {
    const char* what;
    std::optional<std::string> userMap;
    const char16_t* userName;  // a name the user's side resolves
    const char* userDevice;    // relative to the by-id folder when there is no user map
  };
  const Case cases[] = {
      {"plugged USB receiver, no map", std::nullopt, u"COM1:", "usb-Brisel_GPS-if00"},
      {"user's map", "# mine\r\nCOM1:=/dev/ttyUSB0\r\nCOM4:=/dev/ttyS0\r\n", u"COM4:", "/dev/ttyS0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PortRoot root({"usb-Brisel_GPS-if00"});
    if (c.userMap) root.Put(".ports", *c.userMap);
    const std::string userDevice = c.userMap ? c.userDevice : root.ById(c.userDevice);

    ASSERT_TRUE(platform::RegisterOwnedPort(u"com3:", "/dev/rfcomm0"));
    EXPECT_EQ(platform::ResolvePort(u"COM3:"), "/dev/rfcomm0");
    EXPECT_EQ(platform::ResolvePort(c.userName), userDevice);
    EXPECT_EQ(root.Read(".ports"), c.userMap);
    ASSERT_EQ(platform::OwnedPorts().size(), 1u);
    EXPECT_EQ(platform::OwnedPorts()[0].name.ToUtf8(), "COM3:");
    EXPECT_EQ(platform::OwnedPorts()[0].ownerPid, static_cast<long>(getpid()));

    ASSERT_TRUE(platform::ReleaseOwnedPort(u"COM3:"));
    EXPECT_FALSE(platform::ResolvePort(u"COM3:").has_value());
    EXPECT_EQ(platform::ResolvePort(c.userName), userDevice);
    EXPECT_EQ(root.Read(".ports"), c.userMap);
    EXPECT_EQ(root.Read(".ports.owned"), std::nullopt);
    EXPECT_FALSE(platform::ReleaseOwnedPort(u"COM3:"));
  }
}

std::vector<std::string> Names(const std::vector<CString>& names) {
  std::vector<std::string> out;
  for (const CString& name : names) out.push_back(name.ToUtf8());
  return out;
}

// The names offered for choosing are those that resolve: once the user's map exists only its
// entries (in number order, each once, whatever the case), before it the plugged devices;
// the modules' entries after either.
TEST(PortMap, PortNamesAreTheNamesThatResolve) {
  struct Case {
    const char* what;
    std::optional<std::string> userMap;
    bool owned;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"plugged devices, no map", std::nullopt, false, {"COM1:", "COM2:"}},
      {"the map alone",
       "COM12:=/dev/ttyS1\ncom5:=/tmp/gps\n# COM7:=x\nCOM2:=/dev/ttyUSB0\nCOM5:=/tmp/other\n",
       false,
       {"COM2:", "COM5:", "COM12:"}},
      {"an empty map", "", false, {}},
      {"a module's port after the map", "COM5:=/tmp/gps\n", true, {"COM3:", "COM5:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PortRoot root({"usb-b", "usb-a"});
    if (c.userMap) root.Put(".ports", *c.userMap);
    if (c.owned) {
      ASSERT_TRUE(platform::RegisterOwnedPort(u"COM3:", "/dev/rfcomm0"));
    }
    EXPECT_EQ(Names(platform::PortNames()), c.names);
    for (const CString& name : platform::PortNames()) {
      EXPECT_TRUE(platform::ResolvePort(name)) << name.ToUtf8();
    }
    if (c.owned) platform::ReleaseOwnedPort(u"COM3:");
  }
}

TEST(PortMap, ANameThatResolvesIsTaken) {
  PortRoot root({"usb-a", "usb-b"});  // COM1: and COM2: by default
  ASSERT_TRUE(platform::RegisterOwnedPort(u"COM3:", "/dev/rfcomm0"));
  const auto ownedBefore = root.Read(".ports.owned");
  struct Case {
    const char16_t* name;
    const char* device;
    const char* why;
  };
  const Case refused[] = {
      {u"COM1:", "/dev/rfcomm1", "the default's"},
      {u"com2:", "/dev/rfcomm1", "the default's, other case"},
      {u"COM3:", "/dev/rfcomm1", "another module entry"},
      {u"COM:", "/dev/rfcomm1", "no number"},
      {u"/dev/ttyS0", "/dev/rfcomm1", "a path"},
      {u"COM5:", "", "no device"},
      {u"COM5:", "/dev/rfcomm1\nCOM1:=/etc/passwd", "two lines"},
      {u"COM5:", " /dev/rfcomm1", "blank the reader would drop"},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(platform::RegisterOwnedPort(c.name, c.device)) << c.why;
    EXPECT_EQ(root.Read(".ports.owned"), ownedBefore) << c.why;
  }
  EXPECT_EQ(platform::ResolvePort(u"COM1:"), root.ById("usb-a"));
  EXPECT_EQ(platform::ResolvePort(u"COM3:"), "/dev/rfcomm0");

  // Once the user maps a name, the module cannot have it, and the user's entry wins over
  // one the module made before.
  ASSERT_TRUE(platform::RegisterPort(u"COM7:", "/dev/ttyUSB0"));
  EXPECT_FALSE(platform::RegisterOwnedPort(u"COM7:", "/dev/rfcomm1"));
  ASSERT_TRUE(platform::RegisterPort(u"COM3:", "/dev/ttyUSB1"));
  EXPECT_EQ(platform::ResolvePort(u"COM3:"), "/dev/ttyUSB1");
}

TEST(PortMap, MalformedModuleLinesAreSkipped) {
  PortRoot root;
  root.Put(".ports.owned",
           "12 COM5:=/dev/rfcomm0\n"
           "COM6:=/dev/rfcomm1\n"
           "-3 COM7:=/dev/rfcomm1\n"
           "0 COM7:=/dev/rfcomm1\n"
           "x12 COM7:=/dev/rfcomm1\n"
           "12x COM7:=/dev/rfcomm1\n"
           "99999999999999999999999 COM7:=/dev/rfcomm1\n"
           "13 COM7:=\n"
           "13 COM7\n"
           "13 PRN7:=/dev/rfcomm1\n"
           "13\n"
           "# 13 COM7:=/dev/rfcomm1\n"
           "\t14\tcom8: = /dev/rfcomm2 \r\n");
  const auto ports = platform::OwnedPorts();
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].name.ToUtf8(), "COM5:");
  EXPECT_EQ(ports[0].ownerPid, 12);
  EXPECT_EQ(ports[1].name.ToUtf8(), "COM8:");
  EXPECT_EQ(ports[1].hostDevice, "/dev/rfcomm2");
  EXPECT_EQ(ports[1].ownerPid, 14);
  for (const char16_t* name : {u"COM6:", u"COM7:"}) EXPECT_FALSE(platform::ResolvePort(name).has_value());
  EXPECT_EQ(platform::ResolvePort(u"COM8:"), "/dev/rfcomm2");
}

// A stale entry read earlier is released as it was: when a live registration has taken its
// name meanwhile, the live one stays.
TEST(PortMap, ReleasingAStaleEntryLeavesTheOneThatReplacedIt) {
  PortRoot root;
  root.Put(".ports.owned", "12 COM5:=/dev/rfcomm0\n");
  const platform::OwnedPort stale = platform::OwnedPorts().at(0);
  ASSERT_TRUE(platform::ReleaseOwnedPort(stale));
  ASSERT_TRUE(platform::RegisterOwnedPort(u"COM5:", "/dev/rfcomm1"));
  EXPECT_FALSE(platform::ReleaseOwnedPort(stale));
  EXPECT_EQ(platform::ResolvePort(u"COM5:"), "/dev/rfcomm1");
}

// Each process registers names of its own in both maps and releases every other module
// port; a rewrite made from a copy read before another process's write would drop entries.
bool RegisterInALoop(int process, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    const int number = process * rounds + round;
    const CString owned = CString::FromUtf8("COM" + std::to_string(1000 + number) + ":");
    const CString user = CString::FromUtf8("COM" + std::to_string(5000 + number) + ":");
    const std::string device = "/dev/pts/" + std::to_string(number);
    if (!platform::RegisterOwnedPort(owned, device) || !platform::RegisterPort(user, device)) return false;
    if (platform::ResolvePort(owned) != device) return false;
    if (round % 2 == 1 && !platform::ReleaseOwnedPort(owned)) return false;
  }
  return true;
}

TEST(PortMap, ProcessesWritingTogetherLoseNoEntry) {
  constexpr int kChildren = 3;
  constexpr int kRounds = 20;
  PortRoot root;
  ASSERT_TRUE(platform::RegisterPort(u"COM1:", "/dev/ttyUSB0"));
  std::vector<pid_t> children;
  for (int process = 1; process <= kChildren; ++process) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(RegisterInALoop(process, kRounds) ? 0 : 1);
    children.push_back(child);
  }
  EXPECT_TRUE(RegisterInALoop(0, kRounds));
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  EXPECT_EQ(platform::ResolvePort(u"COM1:"), "/dev/ttyUSB0");
  std::vector<std::string> expectedOwned;
  for (int number = 0; number < (kChildren + 1) * kRounds; ++number) {
    const std::string device = "/dev/pts/" + std::to_string(number);
    EXPECT_EQ(platform::ResolvePort(CString::FromUtf8("COM" + std::to_string(5000 + number) + ":")), device);
    if (number % 2 == 0) expectedOwned.push_back("COM" + std::to_string(1000 + number) + ":");
  }
  auto owned = OwnedNames();
  std::sort(owned.begin(), owned.end());
  std::sort(expectedOwned.begin(), expectedOwned.end());
  EXPECT_EQ(owned, expectedOwned);
}

TEST(PortMap, AKilledOwnerIsNoLongerAlive) {
  EXPECT_TRUE(platform::ProcessAlive(getpid()));
  for (long pid : {0L, -1L, 1L << 40}) EXPECT_FALSE(platform::ProcessAlive(pid)) << pid;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pause();
    _exit(0);
  }
  EXPECT_TRUE(platform::ProcessAlive(child));
  ASSERT_EQ(kill(child, SIGKILL), 0);
  // Not yet reaped: a zombie, which counts as gone once it has died.
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(platform::ProcessAlive(child));
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_FALSE(platform::ProcessAlive(child));
}

}  // namespace
