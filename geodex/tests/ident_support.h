// Maps and helpers shared by the tests of feature identifiers, feature
// operations and the nearest search.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "geodex.h"
#include "handle.h"
#include "quadix.h"
#include "test_support.h"
#include "tgx_writer.h"

namespace ident_test {

inline constexpr int32_t kX = 18560000, kY = 44880000;

inline tgxwrite::Item pt(int32_t x, int32_t y) { return {false, {x, y}, {}}; }
inline tgxwrite::Item sw(const std::string& value) { return {true, {}, {"231", "Switch", value}}; }

inline std::string writeMap(const geodex_test::TempDir& dir, const std::string& name, const tgxwrite::MapSpec& map) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(tgxwrite::buildTgx(map, &bytes, &error)) << error;
  return dir.write(name, bytes);
}

// Features of the operations map, in record 0 (the level-0 cell at kX, kY).
enum Feature : uint16_t {
  kLine = 0,      // five points 100 units apart going east
  kSwitches = 1,  // text switches around a single point
  kMixed = 2,     // a leading switch and one in the middle
  kAlong = 3,     // one way, along its points
  kAgainst = 4,   // one way, against its points
  kClosed = 5,    // closed both ways
};

inline tgxwrite::MapSpec operationsMap() {
  using tgxwrite::Feature;
  const int32_t x = kX + 100, y = kY + 100;
  Feature line{0x402, {"231", "Line", "1"}, {pt(x, y), pt(x + 100, y), pt(x + 200, y), pt(x + 300, y), pt(x + 400, y)}};
  Feature switches{0x402, {"231", "Switches", "2"}, {sw("a"), sw("b"), pt(x, y + 500), sw("c")}};
  Feature mixed{
      0x402,
      {"231", "Mixed", "3"},
      {sw("lead"), pt(x, y + 1000), pt(x + 300, y + 1000), sw("mid"), pt(x + 600, y + 1000), pt(x + 900, y + 1400)}};
  Feature along{0x402, {"231", "Along", "4"}, {pt(x, y + 2000), pt(x + 500, y + 2000)}};
  Feature against{0x402, {"231", "Against", "5"}, {pt(x, y + 2500), pt(x + 500, y + 2500)}};
  Feature closed{0x402, {"231", "Closed", "6"}, {pt(x, y + 3000), pt(x + 500, y + 3000)}};
  tgxwrite::Record record;
  const BinPoint corner{kX, kY};
  record.key = QuadixF4(&corner, 0);
  record.parts = {tgxwrite::Part{{line, switches, mixed, along, against, closed}}};

  // A road whose one segment is far longer than 2^21 units.
  tgxwrite::Record far;
  far.level = 0;
  far.widePoints = true;
  far.parts = {
      tgxwrite::Part{{Feature{0x402, {"231", "Long", "7"}, {pt(kX, kY - 4000000), pt(kX + 6000000, kY - 4000000)}}}}};

  tgxwrite::MapSpec map;
  map.records = {record, far};
  return map;
}

inline uint32_t operationsKey() {
  const BinPoint corner{kX, kY};
  return QuadixF4(&corner, 0);
}

// A handle with the operations map open; every test must leave the slots free.
class OperationsMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(1, GeodexerOpen(h, writeMap(dir, "ops.tgx", operationsMap()).c_str(), geodex_test::kArenaBytes));
  }
  void TearDown() override {
    for (const HeldRecord& slot : h.h->slots) EXPECT_EQ(0, slot.useCount);
  }
  geodex_test::TempDir dir;
  geodex_test::Handle h;
  const uint32_t key = operationsKey();
};

inline RouteRecord rr(uint32_t key, uint16_t feature, uint16_t first, uint16_t last, uint16_t flags,
                      uint16_t source = 0, uint16_t part = 0) {
  return RouteRecord{RecordRef{key, source, part}, feature, first, last, flags};
}

// The test's route-attribute interpretation: the feature's name says which
// way it may be travelled. Byte 9 is travel against the points, byte 29
// along them; negative closes.
inline void directionsByName(const AttributeList* in, uintptr_t, void* out, uintptr_t) {
  auto* bytes = static_cast<int8_t*>(out);
  const char* name = in->count > 0 ? in->items[0].name : "";
  bytes[9] = (std::strcmp(name, "Along") == 0 || std::strcmp(name, "Closed") == 0) ? -1 : 3;
  bytes[29] = (std::strcmp(name, "Against") == 0 || std::strcmp(name, "Closed") == 0) ? -1 : 3;
}

}  // namespace ident_test
