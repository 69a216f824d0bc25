// Helpers of the query tests: maps built with the writer, and a loop that
// collects every piece of a query.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geodex.h"
#include "test_support.h"
#include "tgx_writer.h"

namespace geodex_test {

struct Triple {
  std::string code, name, value;
  bool operator==(const Triple&) const = default;
};

struct Got {
  int32_t result = 0;  // the point count, or 0, -1, -2, -127
  std::vector<BinPoint> points;
  std::vector<Triple> texts;
  RouteRecord record{};
};

// All pieces until the query ends (the final 0 is not kept); at most limit.
inline std::vector<Got> collect(Geodexer* h, int limit = 100000) {
  std::vector<Got> out;
  for (int i = 0; i < limit; ++i) {
    char code[6] = {}, name[51] = {}, value[251] = {};
    int32_t count = -5;
    RouteRecord rec{};
    BinPoint* points = nullptr;
    const int32_t r = TgxBinReaderNextFeature(h, code, name, value, &count, &rec, &points);
    if (r == 0) break;
    Got g;
    g.result = r;
    g.record = rec;
    if (r > 0) {
      g.points.assign(points, points + r);
      g.texts.push_back({code, name, value});
      for (int32_t k = 1; k < count; ++k) {
        char c[6], n[51], v[251];
        EXPECT_EQ(GeodexerNextAttr(h, c, n, v), count - k);
        g.texts.push_back({c, n, v});
      }
      EXPECT_EQ(GeodexerNextAttr(h, code, name, value), 0);
    }
    out.push_back(std::move(g));
  }
  return out;
}

// Sets every class and subcategory, the data's whole priority range, and a
// window around the world.
inline void queryEverything(Geodexer* h, const char* classes = "1234567") {
  GeodexerCatFilter(h, 0, classes);
  GeodexerCatFilter(h, 1, classes);
  GeodexerCatFilter(h, 2, classes);
  GeodexerPriBarLimit(h, 0, 8);
  TgxBinReaderRectLimit(h, -(1 << 28), -(1 << 27), 1 << 28, 1 << 27);
  GeodexerReset(h);
}

inline std::string pointsText(const std::vector<BinPoint>& p) {
  std::string s;
  for (const BinPoint& q : p) s += "(" + std::to_string(q.x) + "," + std::to_string(q.y) + ")";
  return s;
}

// Writes the map into a temporary folder and opens it into a new handle.
class MapFixture {
 public:
  explicit MapFixture(const tgxwrite::MapSpec& mapDesc, int32_t arenaBytes = kArenaBytes) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tgxwrite::buildTgx(mapDesc, &bytes, &error)) << error;
    path_ = dir_.write("map.tgx", bytes);
    EXPECT_EQ(GeodexerOpen(handle_, path_.c_str(), arenaBytes), 1);
  }
  Geodexer* h() const { return handle_; }
  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  Handle handle_;
  std::string path_;
};

inline tgxwrite::Feature feature(uint32_t bits, const std::string& code, const std::string& name,
                                 const std::string& value, const std::vector<tgxwrite::Point>& points) {
  tgxwrite::Feature f;
  f.bitSet = bits;
  f.text = {code, name, value};
  for (const auto& p : points) f.items.push_back(tgxwrite::Item{false, p, {}});
  return f;
}

inline tgxwrite::Record record(int32_t level, std::vector<tgxwrite::Feature> features, bool wide = true) {
  tgxwrite::Record r;
  r.level = level;
  r.widePoints = wide;
  r.parts.push_back(tgxwrite::Part{std::move(features)});
  return r;
}

// Bit set of a feature with priority p, class base word and subcategory s.
inline uint32_t bits(int priority, uint32_t classBase, int sub) {
  return (1u << (priority - 1)) | (classBase << (sub - 1));
}
inline constexpr uint32_t kRoadBase = 0x100, kAreaBase = 0x01010000;

}  // namespace geodex_test
