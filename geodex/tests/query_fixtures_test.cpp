// Whole-world queries of the golden maps return exactly the features that
// expected.json lists, with their points and texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "json_lite.h"
#include "query_test_support.h"

using namespace geodex_test;

namespace {

struct Expected {
  std::vector<BinPoint> points;
  std::vector<Triple> texts;
  char cls;
};

// Every feature of the file as expected.json lists it.
std::vector<Expected> expectedFeatures(const jsonlite::Value& file) {
  std::vector<Expected> out;
  for (const auto& record : file["records"].items) {
    if (!record.fields.count("parts")) continue;
    for (const auto& part : record["parts"].items) {
      for (const auto& f : part["features"].items) {
        Expected e;
        for (const auto& p : f["points"].items) e.points.push_back(BinPoint{p[0].i32(), p[1].i32()});
        // A query piece carries every accepted triple of the feature: its own
        // texts and the switches inside it.
        for (const auto& t : f["texts"].items) e.texts.push_back({t[0].text, t[1].text, t[2].text});
        for (const auto& seg : f["segments"].items)
          for (const auto& t : seg["run_texts"].items) e.texts.push_back({t[0].text, t[1].text, t[2].text});
        e.cls = e.texts.front().code[2];
        out.push_back(e);
      }
    }
  }
  return out;
}

bool samePoints(const std::vector<BinPoint>& a, const std::vector<BinPoint>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const BinPoint& p, const BinPoint& q) {
           return p.x == q.x && p.y == q.y;
         });
}

// Checks that the pieces and the expected features pair up one to one.
void expectSameFeatures(const std::vector<Got>& got, std::vector<Expected> expected) {
  for (const Got& g : got) {
    if (g.result < 1) continue;
    auto it = std::find_if(expected.begin(), expected.end(),
                           [&](const Expected& e) { return samePoints(e.points, g.points) && e.texts == g.texts; });
    ASSERT_NE(it, expected.end()) << "unexpected piece " << pointsText(g.points) << " " << g.texts.front().code;
    expected.erase(it);
  }
  for (const Expected& e : expected)
    ADD_FAILURE() << "missing feature " << e.texts.front().code << " " << pointsText(e.points);
}

class GoldenQuery : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenQuery, WholeWorldReturnsEveryFeatureOnce) {
  const jsonlite::Value root = jsonlite::parse(readText(fixturePath("expected.json")));
  const std::string name = GetParam();
  std::vector<Expected> expected;
  if (name == "pair.tgm") {
    for (const char* member : {"small.tgx", "old.tgx"}) {
      const auto e = expectedFeatures(root["files"][member]);
      expected.insert(expected.end(), e.begin(), e.end());
    }
  } else {
    expected = expectedFeatures(root["files"][name]);
  }
  Handle h;
  if (name == "pair.tgm") {
    ASSERT_EQ(GeodexerAssociateDataset(h, fixturePath(name).c_str()), 1);
    ASSERT_EQ(GeodexerAutoOpen(h, kArenaBytes), 2);
  } else {
    ASSERT_EQ(GeodexerOpen(h, fixturePath(name).c_str(), kArenaBytes), 1);
  }
  queryEverything(h);
  const std::vector<Got> got = collect(h);
  expectSameFeatures(got, expected);
  // Classes come in the order 2, 1, 0; the park's edge is closed by one -1
  // (the window holds the whole park, so no ring or border piece is added).
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].texts.front().code, "142+");
  EXPECT_EQ(got[1].result, -1);
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const Got& g) { return g.result == -1; }), 1);
  for (const Got& g : got) {
    if (g.result > 0) {
      EXPECT_EQ(g.record.flags, 0x0400);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, GoldenQuery, ::testing::Values("small.tgx", "small-z.tgx", "pair.tgm"));

}  // namespace
