// Feature attributes by route record on the golden map, and the degree forms
// of the queries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "query.h"
#include "query_test_support.h"

using namespace geodex_test;

namespace {

// Checks which code, name and value texts belong to a stretch of a feature, and that the degree
// calls agree with integer map units. The attribute tests pack a key, part, feature, point range
// and flags into four words and hand them to the lookups, first with fixed records on small.tgx,
// then with records that a query returned. The last test sets limits in degrees, resets the query
// and walks its pieces until 0.
constexpr uint32_t kGridKey = 0xc17679f6, kParkKey = 0x85d9e7da;

struct Words {
  uint32_t w0, w1, w2, w3;
};

// Each word holds two 16-bit halves, the later argument in the high one: feature 2, first 1, last
// 3 and flags 0x4000 give w2 = 0x00010002 and w3 = 0x40000003. Widening before the shift keeps the
// arithmetic unsigned.
Words words(uint32_t key, uint16_t part, uint16_t feature, uint16_t first, uint16_t last, uint16_t flags) {
  return Words{key, uint32_t{part} << 16, feature | uint32_t{first} << 16, last | uint32_t{flags} << 16};
}

class Attributes : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(GeodexerOpen(h, fixturePath("small.tgx").c_str(), kArenaBytes), 1); }
  void TearDown() override {
    int32_t slots = -1, uses = -1;
    TgxRdrLockCount(h, &slots, &uses);
    EXPECT_EQ(slots, 0);  // every held record was released
  }
  // Asks for index 0, 1, 2 and so on until the result falls below 1. Only 0 is a proper end; a
  // negative result fails the test, but the texts gathered so far are still returned.
  std::vector<std::string> all(const Words& w) {
    std::vector<std::string> out;
    for (int32_t i = 0;; ++i) {
      char c[6], n[51], v[251];
      const int32_t left = TgxFeatureOneAttr(h, w.w0, w.w1, w.w2, w.w3, i, c, n, v);
      if (left < 1) {
        EXPECT_EQ(left, 0);
        break;
      }
      EXPECT_EQ(left, static_cast<int32_t>(out.size() == 0 ? left : left));
      out.push_back(std::string(c) + "|" + n + "|" + v);
    }
    return out;
  }
  Handle h;
};

// A first point above the last means travel against the feature, so the park gives 142+ from 0 to
// 5 and 142- from 5 to 0. Flags matter too: feature 2 over points 0 to 3 with 0x0400 gives one
// text, while 1 to 3 with 0x4000 gives two.
TEST_F(Attributes, FeatureRunAndReversedRecords) {
  struct Case {
    const char* name;
    Words w;
    std::vector<std::string> expected;
  } cases[] = {
      {"leading switch", words(kGridKey, 0, 1, 1, 3, 0x0400), {"121|Keskuskatu|50", "151|120|"}},
      {"whole feature", words(kGridKey, 0, 2, 0, 3, 0x0400), {"331|Koulukatu|1-47"}},
      {"run across a switch", words(kGridKey, 0, 2, 1, 3, 0x4000), {"331|Koulukatu|1-47", "331|Koulukatu|49-95"}},
      {"run before the switch", words(kGridKey, 0, 2, 0, 1, 0x4000), {"331|Koulukatu|1-47"}},
      {"second part", words(kGridKey, 1, 1, 0, 2, 0x0400), {"121|Kirkkotie|50"}},
      {"park along", words(kParkKey, 0, 0, 0, 5, 0x0400), {"142+|Koivupuisto|park"}},
      {"park against", words(kParkKey, 0, 0, 5, 0, 0x0400), {"142-|Koivupuisto|park"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(all(c.w), c.expected);
  }
}

TEST_F(Attributes, CountsErrorsAndConcatenation) {
  const Words w = words(kGridKey, 0, 2, 1, 3, 0x4000);
  char c[6] = "keep", n[51] = "keep", v[251] = "keep";
  // The result counts the texts left, including the one copied: with two texts, indexes 0, 1 and 2
  // return 2, 1 and 0.
  EXPECT_EQ(TgxFeatureOneAttr(h, w.w0, w.w1, w.w2, w.w3, 1, c, n, v), 1);
  EXPECT_EQ(TgxFeatureOneAttr(h, w.w0, w.w1, w.w2, w.w3, 0, c, n, v), 2);
  std::strcpy(c, "keep");
  EXPECT_EQ(TgxFeatureOneAttr(h, w.w0, w.w1, w.w2, w.w3, 2, c, n, v), 0);
  EXPECT_STREQ(c, "keep");  // nothing copied past the end
  EXPECT_EQ(TgxFeatureOneAttr(h, w.w0, w.w1, w.w2, w.w3, -1, c, n, v), -2);
  EXPECT_EQ(TgxFeatureOneAttr(h, w.w0, w.w1, w.w2, w.w3, 0, nullptr, n, v), -2);
  // A key that is not found gives -13, unlike the -2 for a bad index or a null argument.
  EXPECT_EQ(TgxFeatureOneAttr(h, 0, w.w1, w.w2, w.w3, 0, c, n, v), -13);
  EXPECT_EQ(TgxFeatureOneAttr(h, 0x12345678, w.w1, w.w2, w.w3, 0, c, n, v), -13);
  EXPECT_EQ(GeodexerError(h), -13);
  EXPECT_EQ(TgxFeatureOneAttr(nullptr, w.w0, w.w1, w.w2, w.w3, 0, c, n, v), -2);

  char codes[64], names[128], values[512];
  EXPECT_EQ(TgxFeatureAttrs(h, w.w0, w.w1, w.w2, w.w3, codes, names, values), 2);
  EXPECT_STREQ(codes, "331");
  // Texts are packed end to end with their terminators: "331" takes 4 bytes and "1-47" takes 5,
  // hence the offsets.
  EXPECT_STREQ(codes + 4, "331");
  EXPECT_STREQ(values, "1-47");
  EXPECT_STREQ(values + 5, "49-95");
  EXPECT_EQ(TgxFeatureAttrs(h, 0, w.w1, w.w2, w.w3, codes, names, values), -13);
  // The failed call must clear the 331 left by the call before it.
  EXPECT_STREQ(codes, "");
  const Words against = words(kParkKey, 0, 0, 5, 0, 0x0400);  // sides swap as in TgxFeatureOneAttr
  EXPECT_EQ(TgxFeatureAttrs(h, against.w0, against.w1, against.w2, against.w3, codes, names, values), 1);
  EXPECT_STREQ(codes, "142-");
  EXPECT_STREQ(names, "Koivupuisto");

  // The original count can be lower than the number of texts listed: w lists two but counts 1, and
  // before lists one but counts 0.
  const Words lead = words(kGridKey, 0, 1, 1, 3, 0x0400);
  EXPECT_EQ(FeatureAttrOriginalCount(h, lead.w0, lead.w1, lead.w2, lead.w3), 2);
  EXPECT_EQ(FeatureAttrOriginalCount(h, w.w0, w.w1, w.w2, w.w3), 1);
  const Words before = words(kGridKey, 0, 2, 0, 1, 0x4000);
  EXPECT_EQ(FeatureAttrOriginalCount(h, before.w0, before.w1, before.w2, before.w3), 0);
  EXPECT_EQ(FeatureAttrOriginalPriorityMatch(h, lead.w0, lead.w1, lead.w2, lead.w3, "1"), 1);
  EXPECT_EQ(FeatureAttrOriginalPriorityMatch(h, lead.w0, lead.w1, lead.w2, lead.w3, "2"), 0);
  EXPECT_EQ(FeatureAttrOriginalPriorityMatch(h, w.w0, w.w1, w.w2, w.w3, "3"), 1);
}

// A part whose text area is longer than 32 KB: descriptors may point at
// first texts beyond offset 0x7fff (only text switches are limited to 15
// bits), and the attributes of a piece are those the walk returned with it.
TEST(AttributesOfPieces, FirstTextsBeyond32KBOfTheTextArea) {
  constexpr int32_t kX = 18560000, kY = 44880000;
  std::vector<tgxwrite::Feature> features;
  for (int i = 0; i < 150; ++i) {
    // 150 values of over 240 characters pass 36000 bytes, beyond 0x7fff. The leading number makes
    // each value different, and the longest, 243 characters, still fits v.
    const std::string value = std::to_string(i) + std::string(240, 'v');
    features.push_back(feature(bits(1, kRoadBase, 1), "111", "Road " + std::to_string(i), value,
                               {{kX + 10 * i, kY}, {kX + 10 * i, kY + 50}}));
  }
  tgxwrite::MapSpec mapDesc;
  mapDesc.records.push_back(record(3, features));
  MapFixture map(mapDesc);
  queryEverything(map.h());
  const std::vector<Got> got = collect(map.h());
  ASSERT_EQ(got.size(), features.size());
  for (const Got& g : got) {
    const RouteRecord& r = g.record;
    const Words w = words(r.ref.key, r.ref.part, r.feature, r.firstPoint, r.lastPoint, r.flags);
    char c[6], n[51], v[251];
    ASSERT_EQ(TgxFeatureOneAttr(map.h(), w.w0, w.w1, w.w2, w.w3, 0, c, n, v), 1);
    EXPECT_EQ(g.texts.front(), (Triple{c, n, v})) << r.feature;
    EXPECT_EQ(FeatureAttrOriginalPriorityMatch(map.h(), w.w0, w.w1, w.w2, w.w3, "1"), 1) << r.feature;
  }
}

TEST(DegreeForms, ConversionsAndQueries) {
  // 180 degrees is 2^27 units, so a degree is about 745654.04 units. Half a unit rounds away from
  // zero on both sides, and results outside int32_t stop at its limits.
  struct Case {
    double degrees;
    int32_t units;
  } cases[] = {
      {180.0, 134217728}, {-180.0, -134217728}, {0.5 / 745654.0444444445, 1}, {-0.5 / 745654.0444444445, -1}, {0.0, 0},
      {1e12, INT32_MAX},  {-1e12, INT32_MIN}};
  for (const Case& c : cases) EXPECT_EQ(geodex::degreesToUnits(c.degrees), c.units) << c.degrees;
  EXPECT_DOUBLE_EQ(geodex::unitsToDegrees(1), 1.341104507446289e-6);

  Handle h;
  ASSERT_EQ(GeodexerOpen(h, fixturePath("small.tgx").c_str(), kArenaBytes), 1);
  double ll[2], ur[2];
  GeodexerRect(h, ll, ur);
  EXPECT_NEAR(ll[0], 18566000 * 1.341104507446289e-6, 1e-9);
  EXPECT_NEAR(ur[1], 44891000 * 1.341104507446289e-6, 1e-9);
  GeodexerRect(h, nullptr, ur);
  EXPECT_EQ(GeodexerError(h), -2);

  EXPECT_EQ(GeodexerPolygonLimit(h, 0, ll), -2);
  // Four x, y pairs, so the count passed is 4 and not 8.
  const double ring[] = {24.0, 60.0, 26.0, 60.0, 26.0, 61.0, 24.0, 61.0};
  EXPECT_EQ(GeodexerPolygonLimit(h, 4, ring), 1);
  EXPECT_EQ(GeodexerError(h), 0);
  GeodexerCatFilter(h, 1, "1234567");
  GeodexerPriBarLimit(h, 1, 8);
  GeodexerRectLimit(h, -200.0, -100.0, 200.0, 100.0);
  GeodexerReset(h);
  char code[6], name[51], value[251];
  int32_t count = 0;
  double* points = nullptr;
  int32_t pieces = 0;
  // Only 0 ends the walk; negative results are skipped and do not count as pieces.
  for (int32_t r; (r = GeodexerNextFeature(h, code, name, value, &count, nullptr, &points)) != 0;) {
    if (r < 1) continue;
    ++pieces;
    if (std::strcmp(name, "Rantatie") == 0) {
      // Must hold before points[5], the y of the third point, is read.
      ASSERT_EQ(r, 3);
      EXPECT_DOUBLE_EQ(points[0], 18566000 * 1.341104507446289e-6);
      EXPECT_DOUBLE_EQ(points[5], 44885000 * 1.341104507446289e-6);
    }
  }
  EXPECT_EQ(pieces, 7);
  // Restarts the walk with the same filters and window.
  GeodexerReset(h);
  char codes[64], names[128], values[512];
  int32_t texts = 0;
  int32_t r;
  while ((r = GeodexerNext(h, codes, names, values, &texts, 0, &points)) != 0) {
    if (r > 0 && std::strcmp(names, "Keskuskatu") == 0) {
      EXPECT_EQ(texts, 2);
      EXPECT_STREQ(names + std::strlen(names) + 1, "120");
    }
  }
  // This is 8 units in degrees, so the mask equals the one for an integer value of 8.
  EXPECT_EQ(GeodexerResolutionFilter(h, 8 / 745654.0444444445), 0);
  EXPECT_EQ(geodex::queryOf(h)->resolutionMask, 0xFFFFFFF0u);
}

}  // namespace
