// The module as the program meets it: the shared library loaded with dlopen and its
// exports bound with dlsym, once over a scripted Bluetooth stack and once over the
// system's with no bus to reach, which has no stack to offer.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include <platform/clock.h>

#include "pairix_bus.h"
#include "pairix_fake.h"

namespace {

// Checks the module's exported calls against a table of scenarios and, in single tests, what
// reaches the Bluetooth stack. The fixture loads the library once per suite and binds its exports
// by name; a test then installs a fake stack or points the module at an unreachable bus before
// calling them. The steps of a scenario run in order on one module state, so a result can depend
// on the steps before it. With the fake, result, port and waiting time are compared; without a
// stack, the fixed results of NoneResult are. A last test loads a second build that lacks one
// export.
constexpr uint64_t kXsAddress = 0x00025B0A1C2Dull;
constexpr uint64_t kXrAddress = 0x00025B0A9F00ull;
constexpr const char16_t* kXs = u"Brisel Vela-XS";
constexpr const char16_t* kXr = u"Brisel Vela-XR";
// The system's backend without a bus to reach: the tests never touch the system's bus.
constexpr char kNoBus[] = "unix:path=/nonexistent/pairix-test-bus";

// The last number is the first search the device answers, 0 for one that is there from the start.
const PairixFakeDevice kVelaXs[] = {{"Brisel Vela-XS", kXsAddress, 0}};
const PairixFakeDevice kVelaXr[] = {{"Brisel Vela", 0x00025B0A0001ull, 0}, {"Brisel Vela-XR", kXrAddress, 0}};
const PairixFakeDevice kTrailingBlank[] = {{"Brisel Vela-XS ", kXsAddress, 0}};
const PairixFakeDevice kSecondInquiry[] = {{"Brisel Vela-XS", kXsAddress, 2}};
// One BTDeviceInquiry makes up to two searches, so the first call misses this device and the
// second call, whose first search is the third overall, finds it.
const PairixFakeDevice kThirdInquiry[] = {{"Brisel Vela-XS", kXsAddress, 3}};

// N is deduced from the array, so the count cannot disagree with it. The config holds a pointer to
// the devices, which must outlive it, as the arrays above do.
template <size_t N>
PairixFakeConfig WithDevices(PairixFakeConfig config, const PairixFakeDevice (&devices)[N]) {
  config.devices = devices;
  config.deviceCount = static_cast<int32_t>(N);
  return config;
}

// Port n is bit n, and bit 0 stays unused: Ports({1, 2}) is 2 + 4 = 6.
uint32_t Ports(std::initializer_list<int> numbers) {
  uint32_t bits = 0;
  for (int n : numbers) bits |= 1u << n;
  return bits;
}

struct Exports {
  PairixInitializeFn initialize;
  PairixPairixFn pairix;
  PairixCloseFn close;
  PairixDeviceInquiryFn inquiry;
  PairixDevicePairFn pair;
  PairixGetComPortFn getPort;
  PairixUseFakeFn useFake;
  PairixFakeLogFn fakeLog;
  PairixUseBusFn useBus;
};

template <typename Fn>
Fn Bind(void* module, const char* name) {
  return reinterpret_cast<Fn>(dlsym(module, name));
}

// Filled by position, in the order of the fields of Exports. A missing export leaves its field
// null, and the last test relies on that.
Exports BindAll(void* module) {
  return {Bind<PairixInitializeFn>(module, "BTInitialize"),
          Bind<PairixPairixFn>(module, "Pairix"),
          Bind<PairixCloseFn>(module, "BTClose"),
          Bind<PairixDeviceInquiryFn>(module, "BTDeviceInquiry"),
          Bind<PairixDevicePairFn>(module, "BTDevicePair"),
          Bind<PairixGetComPortFn>(module, "BTGetCOMPort"),
          Bind<PairixUseFakeFn>(module, "PairixInternalUseFake"),
          Bind<PairixFakeLogFn>(module, "PairixInternalFakeLog"),
          Bind<PairixUseBusFn>(module, "PairixInternalUseBus")};
}

class PairixModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = dlopen(PAIRIX_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    api_ = BindAll(module_);
  }
  static void TearDownTestSuite() {
    if (module_ != nullptr) dlclose(module_);
    module_ = nullptr;
  }

  PairixModule() { clock_.SetUiThread(std::this_thread::get_id()); }
  // Detaches the fake in the destructor's body, while the clock it was given still exists.
  ~PairixModule() override { api_.useFake(nullptr); }

  // Takes a copy so that the current test's clock can be put in; the shared scenarios carry none.
  void UseFake(PairixFakeConfig config) {
    config.clock = &clock_;
    api_.useFake(&config);
  }
  PairixFakeLog Log() {
    PairixFakeLog log;
    api_.fakeLog(&log);
    return log;
  }

  static void* module_;
  static Exports api_;
  platform::ManualClock clock_{5000};
};

void* PairixModule::module_ = nullptr;
Exports PairixModule::api_{};

// ---- The rules as a table, run with both backends --------------------------------------

enum class Call { kInitialize, kPairix, kClose, kInquiry, kPair, kGetPort };

// The defaults fit a call that neither waits nor writes a port, so such a step names just the call
// and its result.
struct Step {
  Call call;
  int32_t result;              // with the fake
  int32_t port = -1;           // what the call leaves in its port argument (-1: untouched)
  uint64_t waitMs = 0;         // manual-clock time the call spent waiting
  const char16_t* name = kXs;  // for kInquiry
};

struct Scenario {
  const char* title;
  PairixFakeConfig fake;
  std::vector<Step> steps;
};

// What the system's backend gives without a bus, whatever the scenario: it has no stack
// to use.
int32_t NoneResult(Call call) {
  // Depends on the call alone: with no stack to use, no step changes the outcome of a later one.
  switch (call) {
    case Call::kInitialize: return PAIRIX_ERR_NO_PAIRING;
    case Call::kPairix: return PAIRIX_ERR_NO_PAIRING;
    case Call::kClose: return PAIRIX_ERR_NOTHING_TO_CLOSE;
    case Call::kInquiry: return PAIRIX_ERR_NOT_FOUND;
    case Call::kPair: return PAIRIX_ERR_PAIRING;
    case Call::kGetPort: return PAIRIX_ERR_NO_PORT;
  }
  return -1;
}

// The numbers after a result are the port, then the wait in ms. In the program's sequence,
// initialise waits 500 ms for the radio, the first name is not found, the second is, and with
// ports 1 and 2 taken the port is 3; the second BTClose finds nothing left. Searches take no clock
// time with the fake, while switching the radio on and retrying a pairing do.
const Scenario kScenarios[] = {
    {"radio already on: no wait", {.radioMode = 1}, {{Call::kInitialize, PAIRIX_OK}}},
    {"radio off: switched on, then 500 ms", {.radioMode = 0}, {{Call::kInitialize, PAIRIX_OK, -1, 500}}},
    {"radio stays off",
     {.radioMode = 0, .radioStaysOff = 1},
     {{Call::kInitialize, PAIRIX_ERR_RADIO_OFF, -1, 500}, {Call::kPairix, PAIRIX_ERR_RADIO_OFF, 0, 500}}},
    {"no pairing interface",
     WithDevices({.noPairing = 1, .radioMode = 1}, kVelaXs),
     {{Call::kInitialize, PAIRIX_ERR_NO_PAIRING},
      {Call::kPairix, PAIRIX_ERR_NO_PAIRING, 0},
      {Call::kInquiry, PAIRIX_OK},
      {Call::kPair, PAIRIX_ERR_PAIRING}}},
    {"the program's sequence: older receiver, ports 1 and 2 taken",
     WithDevices({.radioMode = 0, .takenPorts = Ports({1, 2})}, kVelaXr),
     {{Call::kInitialize, PAIRIX_OK, -1, 500},
      {Call::kInquiry, PAIRIX_ERR_NOT_FOUND, -1, 0, kXs},
      {Call::kInquiry, PAIRIX_OK, -1, 0, kXr},
      {Call::kPair, PAIRIX_OK},
      {Call::kGetPort, PAIRIX_OK, 3},
      {Call::kClose, PAIRIX_OK},
      {Call::kClose, PAIRIX_ERR_NOTHING_TO_CLOSE}}},
    {"a trailing blank makes another name",
     WithDevices({.radioMode = 1}, kTrailingBlank),
     {{Call::kInquiry, PAIRIX_ERR_NOT_FOUND, -1, 0, kXs},
      {Call::kInquiry, PAIRIX_OK, -1, 0, u"Brisel Vela-XS "},
      {Call::kPairix, PAIRIX_ERR_NOT_FOUND, 0}}},
    {"names compare with their case",
     WithDevices({.radioMode = 1}, kVelaXs),
     {{Call::kInquiry, PAIRIX_ERR_NOT_FOUND, -1, 0, u"brisel vela-xs"}}},
    {"a receiver that misses the first inquiry answers the second",
     WithDevices({.radioMode = 1}, kSecondInquiry),
     {{Call::kInquiry, PAIRIX_OK}}},
    {"an inquiry searches twice, not three times",
     WithDevices({.radioMode = 1}, kThirdInquiry),
     {{Call::kInquiry, PAIRIX_ERR_NOT_FOUND}, {Call::kInquiry, PAIRIX_OK}}},
    {"pairing refused once: retried after 100 ms",
     WithDevices({.radioMode = 1, .pairRefusals = 1}, kVelaXs),
     {{Call::kInitialize, PAIRIX_OK}, {Call::kInquiry, PAIRIX_OK}, {Call::kPair, PAIRIX_OK, -1, 100}}},
    {"pairing refused twice: one wait, then failure",
     WithDevices({.radioMode = 1, .pairRefusals = 2}, kVelaXs),
     {{Call::kInitialize, PAIRIX_OK}, {Call::kInquiry, PAIRIX_OK}, {Call::kPair, PAIRIX_ERR_PAIRING, -1, 100}}},
    {"pairing before the interface is loaded is refused",
     WithDevices({.radioMode = 1}, kVelaXs),
     {{Call::kInquiry, PAIRIX_OK},
      {Call::kPair, PAIRIX_ERR_PAIRING},
      {Call::kInitialize, PAIRIX_OK},
      {Call::kPair, PAIRIX_OK}}},
    {"BTClose unloads the pairing interface",
     WithDevices({.radioMode = 1}, kVelaXs),
     {{Call::kInitialize, PAIRIX_OK},
      {Call::kInquiry, PAIRIX_OK},
      {Call::kGetPort, PAIRIX_OK, 1},
      {Call::kClose, PAIRIX_OK},
      {Call::kPair, PAIRIX_ERR_PAIRING}}},
    {"BTClose without a port keeps the interface",
     WithDevices({.radioMode = 1}, kVelaXs),
     {{Call::kInitialize, PAIRIX_OK},
      {Call::kInquiry, PAIRIX_OK},
      {Call::kClose, PAIRIX_ERR_NOTHING_TO_CLOSE},
      {Call::kPair, PAIRIX_OK}}},
    {"a port that cannot be released: 6, and the interface stays",
     WithDevices({.radioMode = 1, .releaseFails = 1}, kVelaXs),
     {{Call::kInitialize, PAIRIX_OK},
      {Call::kInquiry, PAIRIX_OK},
      {Call::kGetPort, PAIRIX_OK, 1},
      {Call::kClose, PAIRIX_ERR_NOTHING_TO_CLOSE},
      {Call::kPair, PAIRIX_OK}}},
    {"Pairix never offers ports 1 and 2",
     WithDevices({.radioMode = 1}, kVelaXs),
     {{Call::kPairix, PAIRIX_OK, 3}, {Call::kPairix, PAIRIX_OK, 4}, {Call::kGetPort, PAIRIX_OK, 1}}},
    {"Pairix with only ports 1 and 2 free",
     WithDevices({.radioMode = 1, .takenPorts = Ports({3, 4, 5, 6, 7, 8, 9})}, kVelaXs),
     {{Call::kPairix, PAIRIX_ERR_NO_PORT, 0}, {Call::kGetPort, PAIRIX_OK, 1}}},
    {"every port taken",
     WithDevices({.radioMode = 1, .takenPorts = Ports({1, 2, 3, 4, 5, 6, 7, 8, 9})}, kVelaXs),
     {{Call::kInquiry, PAIRIX_OK}, {Call::kGetPort, PAIRIX_ERR_NO_PORT}}},
    {"Pairix: radio switched on, the older receiver",
     WithDevices({.radioMode = 0}, kVelaXr),
     {{Call::kPairix, PAIRIX_OK, 3, 500}}},
    {"Pairix: the receiver refuses the PIN",
     WithDevices({.radioMode = 1, .pairRefusals = 2}, kVelaXs),
     {{Call::kPairix, PAIRIX_ERR_PAIRING, 0, 100}}},
};

enum class Backend { kFake, kNone };

class PairixRules : public PairixModule, public ::testing::WithParamInterface<std::tuple<const Scenario*, Backend>> {
 protected:
  // Pairix and BTGetCOMPort receive the port; for the other calls it keeps the caller's -1, which
  // a Step expects by default.
  int32_t Run(const Step& step, int32_t& port) {
    switch (step.call) {
      case Call::kInitialize: return api_.initialize();
      case Call::kPairix: return api_.pairix(&port);
      case Call::kClose: return api_.close();
      case Call::kInquiry: return api_.inquiry(step.name);
      case Call::kPair: return api_.pair();
      case Call::kGetPort: return api_.getPort(&port);
    }
    return -1;
  }
};

TEST_P(PairixRules, GiveTheirResults) {
  const auto [scenario, backend] = GetParam();
  if (backend == Backend::kFake) {
    UseFake(scenario->fake);
  } else {
    // No bus answers at this address, so the module's real backend finds no stack. The scenario's
    // config plays no part here.
    api_.useBus(kNoBus, &clock_);
  }
  for (size_t i = 0; i < scenario->steps.size(); ++i) {
    const Step& step = scenario->steps[i];
    SCOPED_TRACE(testing::Message() << scenario->title << ", step " << i + 1);
    // Fresh for each step, so a port written by one cannot pass for the result of the next.
    int32_t port = -1;
    const uint64_t before = clock_.NowMs();
    const int32_t result = Run(step, port);
    if (backend == Backend::kFake) {
      EXPECT_EQ(result, step.result);
      EXPECT_EQ(port, step.port);
      EXPECT_EQ(clock_.NowMs() - before, step.waitMs);
    } else {
      EXPECT_EQ(result, NoneResult(step.call));
      // Pairix clears the port even when it fails.
      EXPECT_EQ(port, step.call == Call::kPairix ? 0 : -1);
    }
  }
}

// Test names may hold letters, digits and underscores, so each run of other characters becomes one
// underscore: "radio already on: no wait" gives radio_already_on_no_wait_fake. A title needs at
// least one letter or digit, since back() must not be called on an empty name, and two titles must
// not come out the same.
std::string ScenarioName(const testing::TestParamInfo<PairixRules::ParamType>& info) {
  const auto [scenario, backend] = info.param;
  std::string name;
  for (const char* c = scenario->title; *c != '\0'; ++c) {
    // The cast is needed because isalnum is undefined for negative values other than EOF, which a
    // plain char can hold.
    if (std::isalnum(static_cast<unsigned char>(*c)))
      name += *c;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  if (name.back() != '_') name += '_';
  return name + (backend == Backend::kFake ? "fake" : "none");
}

// The pointers stay valid because the table lives as long as the program.
std::vector<const Scenario*> AllScenarios() {
  std::vector<const Scenario*> all;
  for (const Scenario& s : kScenarios) all.push_back(&s);
  return all;
}

INSTANTIATE_TEST_SUITE_P(Table, PairixRules,
                         ::testing::Combine(::testing::ValuesIn(AllScenarios()),
                                            ::testing::Values(Backend::kFake, Backend::kNone)),
                         ScenarioName);

// ---- What reaches the stack ------------------------------------------------------------

TEST_F(PairixModule, PairsWithTheFixedPinAndBindsAClientPortToTheFoundReceiver) {
  // The list also holds a device whose name begins like the receiver's, so the addresses in the
  // log show that the full name was matched.
  UseFake(WithDevices({.radioMode = 0}, kVelaXr));
  int32_t port = 0;
  ASSERT_EQ(api_.pairix(&port), PAIRIX_OK);
  const PairixFakeLog log = Log();
  EXPECT_EQ(log.radioModeSets, 1);
  EXPECT_EQ(log.radioMode, 2);  // discoverable
  EXPECT_EQ(log.pairAddress, kXrAddress);
  EXPECT_STREQ(log.pin, "60418273");
  EXPECT_EQ(log.pinLength, 8);
  EXPECT_EQ(log.portAddress, kXrAddress);
  EXPECT_EQ(log.portChannel, 1);
  EXPECT_EQ(log.portServer, 0);
}

TEST_F(PairixModule, PairingBeforeInitialiseSendsNoRequest) {
  UseFake(WithDevices({.radioMode = 1}, kVelaXs));
  ASSERT_EQ(api_.inquiry(kXs), PAIRIX_OK);
  EXPECT_EQ(api_.pair(), PAIRIX_ERR_PAIRING);
  // The refusal comes from the module itself: the receiver was found, yet the fake saw no request.
  EXPECT_EQ(Log().pairRequests, 0);
}

TEST_F(PairixModule, EveryPortRegisteredIsKeptUntilCloseReleasesThemAll) {
  UseFake(WithDevices({.radioMode = 1}, kVelaXs));
  int32_t port = 0;
  ASSERT_EQ(api_.initialize(), PAIRIX_OK);
  ASSERT_EQ(api_.inquiry(kXs), PAIRIX_OK);
  ASSERT_EQ(api_.getPort(&port), PAIRIX_OK);
  // A second port does not replace the first: the two calls take 1 and 2, and Pairix, which starts
  // at 3, takes 3. The module has to remember them all, as the test overwrites its one variable.
  ASSERT_EQ(api_.getPort(&port), PAIRIX_OK);
  ASSERT_EQ(api_.pairix(&port), PAIRIX_OK);
  EXPECT_EQ(Log().registeredPorts, Ports({1, 2, 3}));

  EXPECT_EQ(api_.close(), PAIRIX_OK);
  const PairixFakeLog log = Log();
  EXPECT_EQ(log.registeredPorts, 0u);
  // A single BTClose releases all three ports, and the pairing interface is unloaded with them.
  EXPECT_EQ(log.releasedPorts, Ports({1, 2, 3}));
  EXPECT_EQ(log.pairingLoaded, 0);
}

TEST_F(PairixModule, NullArgumentsFindNothingAndRegisterNothing) {
  UseFake(WithDevices({.radioMode = 1}, kVelaXs));
  EXPECT_EQ(api_.inquiry(nullptr), PAIRIX_ERR_NOT_FOUND);
  EXPECT_EQ(api_.getPort(nullptr), PAIRIX_ERR_NO_PORT);
  // A null port argument is reported as no port, although a receiver that would pair is there.
  EXPECT_EQ(api_.pairix(nullptr), PAIRIX_ERR_NO_PORT);
  EXPECT_EQ(Log().registeredPorts, 0u);
}

// ---- The build without BTDevicePair, for the program's missing-export case --------------

TEST(PairixWithoutDevicePair, LacksOnlyThatExport) {
  void* module = dlopen(PAIRIX_MODULE_WITHOUT_PAIR, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  const Exports api = BindAll(module);
  // dlsym gives null for the missing name while the load still succeeds, so a caller has to test
  // the pointer before using it.
  EXPECT_EQ(api.pair, nullptr);
  EXPECT_NE(api.initialize, nullptr);
  EXPECT_NE(api.pairix, nullptr);
  EXPECT_NE(api.close, nullptr);
  EXPECT_NE(api.inquiry, nullptr);
  EXPECT_NE(api.getPort, nullptr);
  dlclose(module);
}

}  // namespace
