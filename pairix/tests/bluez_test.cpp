// The module over bluetoothd: the loaded library pointed at a private bus where a mocked
// bluetoothd runs, its ports made as pseudo-terminals (or, in one test, by the kernel).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <platform/clock.h>
#include <platform/cstring.h>
#include <platform/serial_port.h>

#include "bluez_mock.h"
#include "pairix_bus.h"

namespace {

namespace fs = std::filesystem;
using pairix::testing::BluezMock;

// Loads the pairing module as a shared library and calls its exports against a mocked bluetoothd
// on a private D-Bus, checking status codes, port numbers and waiting time. The library is loaded
// once for the suite, so Use() points it at a bus afresh for a test or table row and TearDown
// detaches it. A test sets up the mock, calls Use(), then runs some or all of initialise, inquiry,
// pair, get port and close, whose results depend on what went before. Time comes from a manual
// clock handed to the module, and port names are looked up under a temporary root passed through
// environment variables.
constexpr char kXsAddress[] = "00:02:5B:0A:1C:2D";
// The same address as a number, first pair most significant. The mock takes the text; the RFCOMM
// log reports the number.
constexpr uint64_t kXsValue = 0x00025B0A1C2Dull;
constexpr char kXrAddress[] = "00:02:5B:0A:9F:00";
constexpr uint64_t kXrValue = 0x00025B0A9F00ull;
constexpr char kOtherAddress[] = "00:02:5B:0A:00:01";
constexpr uint64_t kAdapterValue = 0x000102030405ull;  // the mock's hci0
constexpr char kXs[] = "Brisel Vela-XS";
constexpr char16_t kXs16[] = u"Brisel Vela-XS";
constexpr char kPin[] = "60418273";
constexpr char kAgentPath[] = "/org/kavio/pairix/agent";
constexpr uint64_t kInquiryMs = 10240;
constexpr uint64_t kRadioMs = 500;
constexpr uint64_t kRetryMs = 100;
constexpr char kNoBus[] = "unix:path=/nonexistent/pairix-test-bus";

// The prefix holds no colon, so the loop can run over the whole path: 00:02:5B:0A:00:01 gives
// /org/bluez/hci0/dev_00_02_5B_0A_00_01.
std::string DevicePath(const std::string& address) {
  std::string path = "/org/bluez/hci0/dev_" + address;
  for (char& c : path) c = c == ':' ? '_' : c;
  return path;
}

template <typename Fn>
Fn Bind(void* module, const char* name) {
  return reinterpret_cast<Fn>(dlsym(module, name));
}

// Filled by position in SetUpTestSuite, so a field added or moved here needs the same change in
// that list.
struct Exports {
  PairixInitializeFn initialize;
  PairixPairixFn pairix;
  PairixCloseFn close;
  PairixDeviceInquiryFn inquiry;
  PairixDevicePairFn pair;
  PairixGetComPortFn getPort;
  PairixUseBusFn useBus;
  PairixUseRfcommDoubleFn useDouble;
  PairixRfcommLogFn rfcommLog;
};

// Sets an environment variable for its lifetime, then puts back what was there.
class ScopedVariable {
 public:
  // Keeps the pointer to the name, which must outlive the object; the callers pass literals. The
  // old value is copied before setenv, which may invalidate what getenv returned.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    // An empty optional means the variable was unset, and it is put back as unset rather than as
    // an empty value.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

fs::path MakeFolder() {
  // mkdtemp replaces the six X in place, so the pattern has to be a writable string and afterwards
  // holds the folder's real path.
  std::string pattern = (fs::temp_directory_path() / "pairix-root-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  fs::create_directories(fs::path(pattern) / "by-id");
  return pattern;
}

// A data root and an empty by-id folder of the test's own, seen by both copies of the
// layer (the module's finds them through the environment only).
class PortRoot {
 public:
  PortRoot() = default;
  ~PortRoot() {
    std::error_code ignored;
    // The error_code overload does not report by throwing, which would end the process from a
    // destructor. The variables are restored after this, when the members are destroyed.
    fs::remove_all(root_, ignored);
  }
  PortRoot(const PortRoot&) = delete;
  PortRoot& operator=(const PortRoot&) = delete;

  // Plugs a USB receiver: the by-id default names it "COM1:".
  void Plug(const std::string& link) const { std::ofstream(root_ / "by-id" / link) << ""; }
  std::optional<std::string> UserMap() const {
    if (!fs::exists(root_ / ".ports")) return std::nullopt;
    std::ifstream in(root_ / ".ports");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  // Declared before the two variables because their initialisers read it. A PortRoot made inside a
  // test hides the fixture's: it saves the outer values and puts them back when it ends.
  fs::path root_ = MakeFolder();
  ScopedVariable dataRoot_{"KAVIO_ROOT", root_.string()};
  ScopedVariable byId_{"KAVIO_SERIAL_BY_ID", (root_ / "by-id").string()};
};

// Uses the test's own copy of the platform layer, so a hit on a port the module made shows that
// the entry is visible outside the module.
std::optional<std::string> Resolve(const char* name) { return platform::ResolvePort(CString::FromUtf8(name)); }

// The folder, mock and clock belong to one test, while the module and its exports are shared by
// the suite. TearDown runs before the members are destroyed, so the module has let go of the clock
// and the bus by then.
class BluezPairix : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // RTLD_NOW makes an unresolved function fail here rather than in the middle of a test, and
    // RTLD_LOCAL keeps the module's symbols from serving other libraries.
    module_ = dlopen(PAIRIX_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    api_ = {Bind<PairixInitializeFn>(module_, "BTInitialize"),
            Bind<PairixPairixFn>(module_, "Pairix"),
            Bind<PairixCloseFn>(module_, "BTClose"),
            Bind<PairixDeviceInquiryFn>(module_, "BTDeviceInquiry"),
            Bind<PairixDevicePairFn>(module_, "BTDevicePair"),
            Bind<PairixGetComPortFn>(module_, "BTGetCOMPort"),
            Bind<PairixUseBusFn>(module_, "PairixInternalUseBus"),
            Bind<PairixUseRfcommDoubleFn>(module_, "PairixInternalUseRfcommDouble"),
            Bind<PairixRfcommLogFn>(module_, "PairixInternalRfcommLog")};
  }
  static void TearDownTestSuite() {
    if (module_ != nullptr) dlclose(module_);
    module_ = nullptr;
  }

  void SetUp() override {
    if (!BluezMock::Available()) GTEST_SKIP() << "python3-dbusmock is not installed";
    clock_.SetUiThread(std::this_thread::get_id());
  }
  void TearDown() override {
    // Null when the library could not be loaded; there is then nothing to detach.
    if (api_.useBus == nullptr) return;
    api_.useBus(nullptr, nullptr);
    api_.useDouble(0);
  }

  // bluetoothd with one powered adapter, the module on its bus.
  void StartWithAdapter() {
    ASSERT_TRUE(mock_.StartBluez()) << mock_.Error();
    ASSERT_FALSE(mock_.AddAdapter().empty());
    Use(mock_.Address().c_str());
  }
  // Also serves as a reset: pointing the module at a bus again drops the ports and the agent it
  // held, so table rows can start clean.
  void Use(const char* address, bool rfcommDouble = true) {
    api_.useDouble(rfcommDouble ? 1 : 0);
    api_.useBus(address, &clock_);
  }
  void AddXs() {
    mock_.AddDevice("hci0", kXsAddress, kXs);
    mock_.SetPairing(kXsAddress, kPin, 0);
  }
  // Initialised, the receiver found and paired.
  void PairXs() {
    AddXs();
    // Initialise comes before pair because it registers the agent that answers the PIN request,
    // and the inquiry chooses the receiver that pair works on.
    ASSERT_EQ(api_.initialize(), PAIRIX_OK);
    ASSERT_EQ(api_.inquiry(kXs16), PAIRIX_OK);
    ASSERT_EQ(api_.pair(), PAIRIX_OK);
  }
  PairixRfcommLog RfcommLog() {
    PairixRfcommLog log;
    api_.rfcommLog(&log);
    return log;
  }
  // The tests do not move the clock themselves, so the difference is the time the module spent
  // waiting.
  uint64_t Elapsed(uint64_t since) { return clock_.NowMs() - since; }

  static void* module_;
  static Exports api_;
  PortRoot root_;
  BluezMock mock_;
  platform::ManualClock clock_;
};

void* BluezPairix::module_ = nullptr;
Exports BluezPairix::api_{};

// ---- Without a stack: every export as over none ----------------------------------------

TEST_F(BluezPairix, WithoutBusBluetoothdOrAdapterEveryExportGivesTheNoneResults) {
  enum class Missing { kBus, kBluetoothd, kAdapter };
  for (const Missing missing : {Missing::kBus, Missing::kBluetoothd, Missing::kAdapter}) {
    SCOPED_TRACE(static_cast<int>(missing));
    // The rows differ in what runs on the bus, so each has its own mock. In the kBus row it is not
    // started at all.
    BluezMock mock;
    if (missing == Missing::kBus) {
      Use(kNoBus);
    } else {
      ASSERT_TRUE(missing == Missing::kBluetoothd ? mock.StartBus() : mock.StartBluez()) << mock.Error();
      Use(mock.Address().c_str());
    }
    const uint64_t start = clock_.NowMs();
    // Starts at -1 to tell two exports apart: on failure Pairix writes 0 to the port, while
    // BTGetCOMPort leaves it as it was.
    int32_t port = -1;
    EXPECT_EQ(api_.initialize(), PAIRIX_ERR_NO_PAIRING);
    EXPECT_EQ(api_.pairix(&port), PAIRIX_ERR_NO_PAIRING);
    EXPECT_EQ(port, 0);
    EXPECT_EQ(api_.inquiry(kXs16), PAIRIX_ERR_NOT_FOUND);
    EXPECT_EQ(api_.pair(), PAIRIX_ERR_PAIRING);
    port = -1;
    EXPECT_EQ(api_.getPort(&port), PAIRIX_ERR_NO_PORT);
    EXPECT_EQ(port, -1);
    EXPECT_EQ(api_.close(), PAIRIX_ERR_NOTHING_TO_CLOSE);
    // Without a stack no call waits, neither for the radio nor for an inquiry.
    EXPECT_EQ(Elapsed(start), 0u);
    EXPECT_EQ(RfcommLog().binds, 0);
    EXPECT_TRUE(platform::OwnedPorts().empty());
  }
}

// ---- The radio -------------------------------------------------------------------------

TEST_F(BluezPairix, InitializeSwitchesAnOffRadioToDiscoverable) {
  enum class Radio { kOn, kOff, kBlocked };
  struct Case {
    const char* what;
    Radio radio;
    int32_t result;
    uint64_t waitMs;
    bool powered;
    bool discoverable;
  };
  // Discoverable changes just in the row where the module itself powers the radio: one found on is
  // left undiscoverable, and a blocked one cannot be switched.
  const Case cases[] = {
      {"on: no wait, left as it is", Radio::kOn, PAIRIX_OK, 0, true, false},
      {"off: powered and discoverable, then 500 ms", Radio::kOff, PAIRIX_OK, kRadioMs, true, true},
      {"blocked: still off after 500 ms", Radio::kBlocked, PAIRIX_ERR_RADIO_OFF, kRadioMs, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BluezMock mock;
    ASSERT_TRUE(mock.StartBluez()) << mock.Error();
    mock.AddAdapter();
    if (c.radio == Radio::kOff) {
      // The "v" in the signature takes its own type string, then the value; sd-bus reads a boolean
      // as an int.
      mock.Call("/org/bluez/hci0", "org.freedesktop.DBus.Properties", "Set",
                [](sd_bus_message* m) { sd_bus_message_append(m, "ssv", "org.bluez.Adapter1", "Powered", "b", 0); });
    }
    if (c.radio == Radio::kBlocked) mock.BlockRadio();
    Use(mock.Address().c_str());
    const uint64_t start = clock_.NowMs();
    EXPECT_EQ(api_.initialize(), c.result);
    EXPECT_EQ(Elapsed(start), c.waitMs);
    EXPECT_EQ(mock.AdapterFlag("Powered"), c.powered);
    EXPECT_EQ(mock.AdapterFlag("Discoverable"), c.discoverable);
  }
}

// ---- The inquiry -----------------------------------------------------------------------

TEST_F(BluezPairix, InquiryFindsExactNamesWithinTwoInquiries) {
  struct Case {
    const char* what;
    const char* deviceName;
    int firstDiscovery;  // 0: known from the start
    int32_t result;
    uint64_t waitMs;
  };
  // The search ends with the inquiry that finds the name. A receiver first seen in discovery 2 is
  // found after 2 * 10240 = 20480 ms; one first seen in discovery 3 costs the same time and is not
  // found.
  const Case cases[] = {
      {"the exact name, first inquiry", kXs, 0, PAIRIX_OK, kInquiryMs},
      {"a trailing blank is another name", "Brisel Vela-XS ", 0, PAIRIX_ERR_NOT_FOUND, 2 * kInquiryMs},
      {"another case is another name", "brisel vela-xs", 0, PAIRIX_ERR_NOT_FOUND, 2 * kInquiryMs},
      {"answering the second inquiry", kXs, 2, PAIRIX_OK, 2 * kInquiryMs},
      {"answering only the third", kXs, 3, PAIRIX_ERR_NOT_FOUND, 2 * kInquiryMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BluezMock mock;
    ASSERT_TRUE(mock.StartBluez()) << mock.Error();
    mock.AddAdapter();
    if (c.firstDiscovery == 0) {
      mock.AddDevice("hci0", kXsAddress, c.deviceName);
    } else {
      mock.AddDeviceAtDiscovery("hci0", kXsAddress, c.deviceName, c.firstDiscovery);
    }
    Use(mock.Address().c_str());
    const uint64_t start = clock_.NowMs();
    EXPECT_EQ(api_.inquiry(kXs16), c.result);
    EXPECT_EQ(Elapsed(start), c.waitMs);
    // Checked after failures as well as finds: no discovery may be left running.
    EXPECT_FALSE(mock.AdapterFlag("Discovering"));
  }
}

TEST_F(BluezPairix, PairixTakesTheOlderReceiverAfterTheFirstName) {
  StartWithAdapter();
  // This name is the beginning of the receiver's, so a match on a prefix could pick the wrong
  // device; the address in the log tells which was taken.
  mock_.AddDevice("hci0", kOtherAddress, "Brisel Vela");
  mock_.AddDevice("hci0", kXrAddress, "Brisel Vela-XR");
  mock_.SetPairing(kXrAddress, kPin, 0);
  int32_t port = -1;
  ASSERT_EQ(api_.pairix(&port), PAIRIX_OK);
  EXPECT_EQ(port, 3);
  const PairixRfcommLog log = RfcommLog();
  EXPECT_EQ(log.remoteAddress, kXrValue);
  EXPECT_EQ(log.localAddress, kAdapterValue);
  EXPECT_EQ(log.channel, 1);
  EXPECT_EQ(Resolve("COM3:"), std::string(log.device));
}

// ---- Pairing and the agent -------------------------------------------------------------

TEST_F(BluezPairix, PairingAnswersAndRetries) {
  struct Case {
    const char* what;
    const char* expectedPin;  // what the receiver accepts ("": any)
    int refusals;
    bool pairedBefore;
    int32_t result;
    uint64_t waitMs;
  };
  // There is one retry, so a second refusal ends the call after a single 100 ms wait. A wrong PIN
  // takes the same path: attempt, wait, attempt, failure.
  const Case cases[] = {
      {"accepted", kPin, 0, false, PAIRIX_OK, 0},
      {"paired before", kPin, 0, true, PAIRIX_OK, 0},
      {"refused once: 100 ms later accepted", kPin, 1, false, PAIRIX_OK, kRetryMs},
      {"refused twice", kPin, 2, false, PAIRIX_ERR_PAIRING, kRetryMs},
      {"the receiver wants another PIN", "0000", 0, false, PAIRIX_ERR_PAIRING, kRetryMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BluezMock mock;
    ASSERT_TRUE(mock.StartBluez()) << mock.Error();
    mock.AddAdapter();
    mock.AddDevice("hci0", kXsAddress, kXs);
    mock.SetPairing(kXsAddress, c.expectedPin, c.refusals);
    if (c.pairedBefore) {
      // Paired inside the mock, without the module, so that BTDevicePair meets a device already
      // paired.
      mock.Call("/", "org.bluez.Mock", "PairDevice",
                [](sd_bus_message* m) { sd_bus_message_append(m, "ssi", "hci0", kXsAddress, 0); });
    }
    Use(mock.Address().c_str());
    ASSERT_EQ(api_.initialize(), PAIRIX_OK);
    ASSERT_EQ(api_.inquiry(kXs16), PAIRIX_OK);
    // Taken after the inquiry, whose 10240 ms would otherwise count as pairing time.
    const uint64_t start = clock_.NowMs();
    EXPECT_EQ(api_.pair(), c.result);
    EXPECT_EQ(Elapsed(start), c.waitMs);
  }
}

TEST_F(BluezPairix, TheAgentGivesThePinOnlyForTheReceiverBeingPaired) {
  StartWithAdapter();
  mock_.AddDevice("hci0", kXsAddress, kXs);
  // The last argument makes the mock ask the agent about another device first, while the
  // receiver's pairing is under way.
  mock_.SetPairing(kXsAddress, kPin, 0, kOtherAddress);
  ASSERT_EQ(api_.initialize(), PAIRIX_OK);
  const std::vector<std::pair<std::string, std::string>> registered = {{kAgentPath, "KeyboardOnly"}};
  EXPECT_EQ(mock_.Agents(), registered);
  ASSERT_EQ(api_.inquiry(kXs16), PAIRIX_OK);
  ASSERT_EQ(api_.pair(), PAIRIX_OK);
  const std::vector<std::pair<std::string, std::string>> answers = {
      {DevicePath(kOtherAddress), "org.bluez.Error.Rejected"}, {DevicePath(kXsAddress), kPin}};
  EXPECT_EQ(mock_.AgentAnswers(), answers);

  // A port is taken first because BTClose with nothing to release reports that and keeps the
  // pairing side loaded.
  int32_t port = 0;
  ASSERT_EQ(api_.getPort(&port), PAIRIX_OK);
  ASSERT_EQ(api_.close(), PAIRIX_OK);
  EXPECT_TRUE(mock_.Agents().empty());
}

// ---- Ports -----------------------------------------------------------------------------

TEST_F(BluezPairix, PortsTakeTheFirstNameNothingResolves) {
  struct Case {
    const char* what;
    std::vector<int> mapped;  // the user's entries
    bool pairix;              // Pairix rather than BTGetCOMPort
    int32_t result;
    int32_t port;
  };
  // On failure the port shows the export used: BTGetCOMPort leaves the -1 put in, Pairix writes 0.
  const Case cases[] = {
      {"nothing mapped", {}, false, PAIRIX_OK, 1},
      {"1 and 2 mapped", {1, 2}, false, PAIRIX_OK, 3},
      {"all mapped", {1, 2, 3, 4, 5, 6, 7, 8, 9}, false, PAIRIX_ERR_NO_PORT, -1},
      {"Pairix with nothing mapped never offers 1 and 2", {}, true, PAIRIX_OK, 3},
      {"Pairix with only 1 and 2 free", {3, 4, 5, 6, 7, 8, 9}, true, PAIRIX_ERR_NO_PORT, 0},
  };
  StartWithAdapter();
  AddXs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made before the entries are registered, so names mapped in one row do not reach the next.
    PortRoot root;
    for (int n : c.mapped) {
      platform::RegisterPort(CString::FromUtf8("COM" + std::to_string(n) + ":"), "/dev/null");
    }
    Use(mock_.Address().c_str());
    // BTGetCOMPort binds to the receiver found here; it needs neither initialise nor pair before
    // it.
    ASSERT_EQ(api_.inquiry(kXs16), PAIRIX_OK);
    int32_t port = -1;
    EXPECT_EQ(c.pairix ? api_.pairix(&port) : api_.getPort(&port), c.result);
    EXPECT_EQ(port, c.port);
    const PairixRfcommLog log = RfcommLog();
    EXPECT_EQ(log.bound, c.result == PAIRIX_OK ? 1 : 0);
    if (c.result == PAIRIX_OK) {
      EXPECT_EQ(Resolve(("COM" + std::to_string(port) + ":").c_str()), std::string(log.device));
      EXPECT_EQ(log.remoteAddress, kXsValue);
    }
    api_.close();
  }
}

TEST_F(BluezPairix, ThePortLeavesTheUserMapAndTheDefaultAloneAndCloseRemovesIt) {
  // The plugged receiver takes COM1: without an entry in the user's map, so the module's port has
  // to move on to COM2:.
  root_.Plug("usb-receiver");
  StartWithAdapter();
  PairXs();
  int32_t port = 0;
  ASSERT_EQ(api_.getPort(&port), PAIRIX_OK);
  EXPECT_EQ(port, 2);
  const std::string device = RfcommLog().device;
  EXPECT_EQ(Resolve("COM2:"), device);
  EXPECT_NE(Resolve("COM1:"), std::nullopt);
  // The module's entry is kept apart from the user's, so the user's map file is not even created.
  EXPECT_EQ(root_.UserMap(), std::nullopt);

  EXPECT_EQ(api_.close(), PAIRIX_OK);
  EXPECT_EQ(api_.close(), PAIRIX_ERR_NOTHING_TO_CLOSE);
  EXPECT_EQ(Resolve("COM2:"), std::nullopt);
  EXPECT_NE(Resolve("COM1:"), std::nullopt);
  EXPECT_TRUE(platform::OwnedPorts().empty());
  EXPECT_EQ(root_.UserMap(), std::nullopt);
  const PairixRfcommLog log = RfcommLog();
  EXPECT_EQ(log.releases, 1);
  EXPECT_EQ(log.bound, 0);
}

TEST_F(BluezPairix, StartingAfreshReleasesThePortsAndTheAgent) {
  StartWithAdapter();
  PairXs();
  int32_t port = 0;
  ASSERT_EQ(api_.getPort(&port), PAIRIX_OK);
  // No BTClose comes before this: pointing the module at a bus again has to do the releasing.
  Use(mock_.Address().c_str());
  EXPECT_TRUE(platform::OwnedPorts().empty());
  EXPECT_EQ(Resolve("COM1:"), std::nullopt);
  EXPECT_TRUE(mock_.Agents().empty());
}

// An entry of a module that was killed, or whose device is gone, is reclaimed; one of a
// live module with its device stays.
TEST_F(BluezPairix, StaleModuleEntriesAreReleasedBeforePortsAreCounted) {
  struct Case {
    const char* what;
    bool ownerAlive;
    bool deviceExists;
    int32_t port;
  };
  const Case cases[] = {
      {"owner killed", false, true, 1},
      {"device gone", true, false, 1},
      {"owner alive with its device", true, true, 2},
  };
  StartWithAdapter();
  // Done once for all rows: BTClose gives up the port but not the receiver found, so BTGetCOMPort
  // works again without another inquiry.
  PairXs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PortRoot root;
    const std::string device = c.deviceExists ? "/dev/null" : "/dev/pairix-test-gone";
    const auto name = CString::FromUtf8("COM1:");
    if (c.ownerAlive) {
      ASSERT_TRUE(platform::RegisterOwnedPort(name, device));
    } else {
      // A child that registers the entry and exits leaves one whose owner is dead. _exit skips the
      // exit handlers and static destructors copied from the parent, which could act on the test's
      // state.
      const pid_t child = fork();
      if (child == 0) _exit(platform::RegisterOwnedPort(name, device) ? 0 : 1);
      int status = -1;
      // Waiting also reaps the child; until then its process id would still exist and the owner
      // could look alive.
      waitpid(child, &status, 0);
      ASSERT_EQ(status, 0);
    }
    int32_t port = 0;
    EXPECT_EQ(api_.getPort(&port), PAIRIX_OK);
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(api_.close(), PAIRIX_OK);
    // BTClose releases the module's own port, so the live owner's entry is still there for the
    // test to remove.
    platform::ReleaseOwnedPort(name);
  }
}

TEST_F(BluezPairix, TheModuleAndAnotherWriterLoseNoEntry) {
  StartWithAdapter();
  PairXs();
  constexpr int kUserPorts = 40;
  // User ports run from 10 to 49, clear of the single-digit names the module takes, so a missing
  // entry points to the concurrent writing and not to a clash of names.
  constexpr int kFirstUserPort = 10;
  std::thread writer([] {
    for (int n = kFirstUserPort; n < kFirstUserPort + kUserPorts; ++n) {
      platform::RegisterPort(CString::FromUtf8("COM" + std::to_string(n) + ":"), "/dev/null");
    }
  });
  // Twenty rounds of adding and removing make 40 changes, against the writer's 40.
  for (int round = 0; round < kUserPorts / 2; ++round) {
    int32_t port = 0;
    // EXPECT rather than ASSERT: returning from here would destroy a thread not yet joined, which
    // ends the process.
    EXPECT_EQ(api_.getPort(&port), PAIRIX_OK);
    EXPECT_EQ(Resolve(("COM" + std::to_string(port) + ":").c_str()), std::string(RfcommLog().device));
    EXPECT_EQ(api_.close(), PAIRIX_OK);
  }
  writer.join();
  for (int n = kFirstUserPort; n < kFirstUserPort + kUserPorts; ++n) {
    EXPECT_EQ(Resolve(("COM" + std::to_string(n) + ":").c_str()), "/dev/null") << n;
  }
  EXPECT_TRUE(platform::OwnedPorts().empty());
}

// The machines the tests run on have no Bluetooth sockets: the real device cannot be made.
TEST_F(BluezPairix, WithoutKernelBluetoothThereIsNoPortAndTheMapIsUnchanged) {
  const int probe = socket(AF_BLUETOOTH, SOCK_RAW, 3);
  if (probe >= 0) {
    close(probe);
    GTEST_SKIP() << "this kernel has Bluetooth sockets";
  }
  ASSERT_TRUE(mock_.StartBluez()) << mock_.Error();
  mock_.AddAdapter();
  Use(mock_.Address().c_str(), false);
  // Pairing goes through bluetoothd and works without kernel sockets; making the port is the step
  // that needs them.
  PairXs();
  int32_t port = -1;
  EXPECT_EQ(api_.getPort(&port), PAIRIX_ERR_NO_PORT);
  EXPECT_EQ(port, -1);
  EXPECT_TRUE(platform::OwnedPorts().empty());
  EXPECT_EQ(root_.UserMap(), std::nullopt);
}

// ---- Answers of bluetoothd out of shape --------------------------------------------------

TEST_F(BluezPairix, DevicesOfOddShapeDoNotAnswerAndSpoilNothingElse) {
  using Properties = BluezMock::Append;
  struct Case {
    const char* what;
    Properties properties;
  };
  // Arguments must match the signature in width, since sd-bus reads them as varargs: 7u for "u",
  // 7ull for "t".
  const Case cases[] = {
      {"no name", [](sd_bus_message* m) { sd_bus_message_append(m, "{sv}", "Address", "s", kOtherAddress); }},
      {"a name of another type",
       [](sd_bus_message* m) { sd_bus_message_append(m, "{sv}{sv}", "Name", "u", 7u, "Address", "s", kOtherAddress); }},
      {"an address of another type",
       [](sd_bus_message* m) { sd_bus_message_append(m, "{sv}{sv}", "Name", "s", "Odd", "Address", "t", 7ull); }},
      {"five pairs",
       [](sd_bus_message* m) {
         sd_bus_message_append(m, "{sv}{sv}", "Name", "s", "Odd", "Address", "s", "00:02:5B:0A:1C");
       }},
      {"dashes",
       [](sd_bus_message* m) {
         sd_bus_message_append(m, "{sv}{sv}", "Name", "s", "Odd", "Address", "s", "00-02-5B-0A-1C-2E");
       }},
      {"not hex",
       [](sd_bus_message* m) {
         sd_bus_message_append(m, "{sv}{sv}", "Name", "s", "Odd", "Address", "s", "0G:02:5B:0A:1C:2E");
       }},
      {"a trailing character",
       [](sd_bus_message* m) {
         sd_bus_message_append(m, "{sv}{sv}", "Name", "s", "Odd", "Address", "s", "00:02:5B:0A:1C:2E ");
       }},
  };
  StartWithAdapter();
  AddXs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row's index makes the path unique, odd_0 to odd_6. The objects are not removed, so later
    // rows search among the earlier ones too.
    const std::string path = std::string("/org/bluez/hci0/odd_") + std::to_string(&c - cases);
    mock_.AddObject(path, "org.bluez.Device1", c.properties);
    EXPECT_EQ(api_.inquiry(u"Odd"), PAIRIX_ERR_NOT_FOUND);
    EXPECT_EQ(api_.inquiry(kXs16), PAIRIX_OK);
  }
}

TEST_F(BluezPairix, ALongNameAndHundredsOfDevicesAreFound) {
  constexpr int kDevices = 300;
  StartWithAdapter();
  for (int i = 0; i < kDevices; ++i) {
    char address[18];
    // The index is spread over the last two pairs: 299 is 0x12B and gives 00:02:5B:00:01:2B.
    // Seventeen characters and the terminator fill the 18 bytes.
    std::snprintf(address, sizeof address, "00:02:5B:00:%02X:%02X", i >> 8, i & 0xFF);
    mock_.AddDevice("hci0", address, "Receiver " + std::to_string(i));
  }
  const std::string longName(10000, 'x');
  mock_.AddDevice("hci0", kXsAddress, longName);
  EXPECT_EQ(api_.inquiry(std::u16string(longName.begin(), longName.end()).c_str()), PAIRIX_OK);
  EXPECT_EQ(api_.inquiry(u"Receiver 299"), PAIRIX_OK);
  // The usual address carries the long name here, so the usual name belongs to no device.
  EXPECT_EQ(api_.inquiry(kXs16), PAIRIX_ERR_NOT_FOUND);
}

// bluetoothd leaving or its adapter going: status codes, and no name without its device.
TEST_F(BluezPairix, BluetoothdOrTheAdapterGoingAwayFailsTheCallsAfter) {
  enum class Loss { kDuringDiscovery, kDuringPair, kAdapterRemoved, kBluetoothdStopped };
  struct Case {
    const char* what;
    Loss loss;
    int32_t inquiry;
  };
  // Where the inquiry succeeds, the loss comes after it, so the module remembers a receiver it can
  // no longer reach.
  const Case cases[] = {
      {"bluetoothd leaves during discovery", Loss::kDuringDiscovery, PAIRIX_ERR_NOT_FOUND},
      {"bluetoothd leaves during Pair", Loss::kDuringPair, PAIRIX_OK},
      {"the adapter is removed after the inquiry", Loss::kAdapterRemoved, PAIRIX_OK},
      {"bluetoothd stops after the inquiry", Loss::kBluetoothdStopped, PAIRIX_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BluezMock mock;
    ASSERT_TRUE(mock.StartBluez()) << mock.Error();
    mock.AddAdapter();
    mock.AddDevice("hci0", kXsAddress, kXs);
    Use(mock.Address().c_str());
    ASSERT_EQ(api_.initialize(), PAIRIX_OK);
    // Set before the inquiry because StartDiscovery is called within it.
    if (c.loss == Loss::kDuringDiscovery) mock.LeaveOn("StartDiscovery");
    EXPECT_EQ(api_.inquiry(kXs16), c.inquiry);
    if (c.loss == Loss::kDuringPair) mock.LeaveOn("Pair");
    if (c.loss == Loss::kAdapterRemoved) mock.RemoveAdapter();
    if (c.loss == Loss::kBluetoothdStopped) mock.StopBluez();
    EXPECT_EQ(api_.pair(), PAIRIX_ERR_PAIRING);
    int32_t port = -1;
    EXPECT_EQ(api_.getPort(&port), PAIRIX_ERR_NO_PORT);
    EXPECT_EQ(api_.close(), PAIRIX_ERR_NOTHING_TO_CLOSE);
    EXPECT_TRUE(platform::OwnedPorts().empty());
    // No port was bound at any point, rather than bound and released again.
    EXPECT_EQ(RfcommLog().binds, 0);
  }
}

}  // namespace
