// The driver's tries, with a recording shim in front of the real engine: how often it
// searches, the limits it searches with, its beeps and messages, and the control block
// it leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "direction_maps.h"
#include "navigation/route_driver.h"
#include "route_test_support.h"

namespace {

using directions_test::At;
using directions_test::R;
using directions_test::TestMap;
using route_test::RecordingNotices;

// Runs FindRouteWithRetries on a map of two joined roads, through an engine whose Find can be
// answered from a script. A test builds a ShimEngine and a RecordingNotices, calls Run, then
// checks the recorded control blocks, the beeps, the notices and the returned records. The engine
// and the PathwerkGetControl calls in the tests use the same route handle, so limits changed
// during the tries can be compared with the block read before and after them.
constexpr int32_t kRealFind = 1000;  // scripted result: let the engine search

// Counts the finds, keeps the control block in force at each, and answers finds from a
// script (a result, or the engine's own search).
class ShimEngine : public RouteEngine {
 public:
  ShimEngine(RouteContext* handle, std::deque<int32_t> script) : RouteEngine(handle), script_(std::move(script)) {}
  // Reads the control block before the script decides, so a scripted try records its limits too
  // and controls.size() is the number of tries. With the script {0, kRealFind} the first call
  // returns 0 without searching and the second searches. Once the script is used up, further calls
  // search for real.
  int32_t Find(const RouteRecord* origins, int32_t originCount, const RouteRecord* targets,
               int32_t targetCount) override {
    RouteControl control{};
    GetControl(&control);
    controls.push_back(control);
    const int32_t scripted = script_.empty() ? kRealFind : script_.front();
    if (!script_.empty()) script_.pop_front();
    return scripted == kRealFind ? RouteEngine::Find(origins, originCount, targets, targetCount) : scripted;
  }
  std::vector<RouteControl> controls;

 private:
  std::deque<int32_t> script_;
};

class RouteDriver : public ::testing::Test {
 protected:
  RouteDriver() : map_({R({At(0, 0), At(1, 0)}, "3 D    2", "Alku"), R({At(1, 0), At(2, 0)}, "3 D    2", "Loppu")}) {
    EXPECT_TRUE(map_.error().empty()) << map_.error();
    origin_ = map_.Whole(0);
    target_ = map_.Whole(1);
    // Holds the addresses of the two members, not copies, so a test can point one end at a record
    // of its own as long as that record outlives Run.
    ends_ = RouteEnds{&origin_, 1, &target_, 1};
  }
  std::vector<RouteRecord> Run(ShimEngine& engine, RecordingNotices& notices,
                               const std::function<std::vector<RouteRecord>()>& reference = {}) {
    return FindRouteWithRetries(engine, ends_, notices, reference);
  }
  size_t Beeps() {
    size_t beeps = 0;
    // Take also empties the recorder, so each call counts only the beeps since the last one; the
    // test that loops relies on this to see 3 in both passes.
    for (const platform::SoundEvent& e : sound_.Take()) beeps += e.beep == MB_ICONEXCLAMATION ? 1 : 0;
    return beeps;
  }

  TestMap map_;
  RouteRecord origin_{}, target_{};
  RouteEnds ends_;
  platform::ScopedSoundRecorder sound_;
};

bool SameControl(const RouteControl& a, const RouteControl& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Copies the bytes out instead of casting the block to an int32_t array, which would break the
// aliasing rules. Word 2, for example, is bytes 8 to 11; the caller keeps the index inside the
// block.
int32_t Word(const RouteControl& control, int word) {
  int32_t value = 0;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&control) + word * sizeof value, sizeof value);
  return value;
}

TEST_F(RouteDriver, ThreeEmptyResultsWidenTheLimitsAskAndRestoreTheControl) {
  RouteControl before{};
  ASSERT_EQ(PathwerkGetControl(map_.route(), &before), 1);
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "reference wanted" : "no reference");
    // Three zeros cover exactly three tries. A fourth would fall through to the real search and
    // show up as a fourth recorded block.
    ShimEngine engine(map_.route(), {0, 0, 0});
    RecordingNotices notices(yes);
    int references = 0;
    const std::vector<RouteRecord> reference{origin_};
    const auto route = Run(engine, notices, [&] {
      ++references;
      return reference;
    });
    ASSERT_EQ(engine.controls.size(), 3u);
    // The limits double from try to try: a word of 100 is 100, then 200, then 400.
    for (int word = 0; word < kLimitWords; ++word) {
      const int32_t original = Word(before, word);
      EXPECT_EQ(Word(engine.controls[0], word), original) << word;
      EXPECT_EQ(Word(engine.controls[1], word), original * 2) << word;
      EXPECT_EQ(Word(engine.controls[2], word), original * 4) << word;
    }
    // Only the limit tables change.
    EXPECT_EQ(engine.controls[2].heuristicWeight, before.heuristicWeight);
    EXPECT_EQ(Beeps(), 3u);
    ASSERT_EQ(notices.asked.size(), 1u);
    EXPECT_EQ(notices.asked[0].Find(u"Could not find a route!"), 0);
    EXPECT_TRUE(notices.shown.empty());
    // The reference callback runs only after a yes, and the one record it returns then becomes the
    // route.
    EXPECT_EQ(references, yes ? 1 : 0);
    EXPECT_EQ(route.size(), yes ? 1u : 0u);
    RouteControl after{};
    PathwerkGetControl(map_.route(), &after);
    EXPECT_TRUE(SameControl(after, before));
  }
}

TEST_F(RouteDriver, AnEmptyResultThenARouteGivesTheRouteAtTheSecondTry) {
  ShimEngine engine(map_.route(), {0, kRealFind});
  RecordingNotices notices;
  const auto route = Run(engine, notices);
  EXPECT_EQ(engine.controls.size(), 2u);
  ASSERT_FALSE(route.empty());
  EXPECT_EQ(route.back().ref.key, target_.ref.key);
  EXPECT_EQ(Beeps(), 1u);
  EXPECT_TRUE(notices.asked.empty());
  EXPECT_TRUE(notices.shown.empty());
}

TEST_F(RouteDriver, AnEngineErrorIsReportedOnceWithoutRetry) {
  ShimEngine engine(map_.route(), {-13});
  RecordingNotices notices;
  EXPECT_TRUE(Run(engine, notices).empty());
  EXPECT_EQ(engine.controls.size(), 1u);
  EXPECT_EQ(Beeps(), 1u);
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0], CString(u"Route calculation failed - Origin & destination may not be connected.(-13)"));
  EXPECT_TRUE(notices.asked.empty());
}

TEST_F(RouteDriver, ARouteFoundButNotRetrievedLeavesNoRouteAndSaysNothing) {
  // The engine is told a route was found without searching: it has none to give.
  ShimEngine engine(map_.route(), {1});
  RecordingNotices notices;
  EXPECT_TRUE(Run(engine, notices).empty());
  // A positive result ends the tries, even though no records come back.
  EXPECT_EQ(engine.controls.size(), 1u);
  EXPECT_EQ(Beeps(), 0u);
  EXPECT_TRUE(notices.shown.empty());
  EXPECT_TRUE(notices.asked.empty());
}

TEST_F(RouteDriver, AFeatureThatNoLongerExistsGivesTheEnginesCode) {
  RouteRecord gone = target_;
  // Changing the key leaves a record that matches no feature, and the empty script lets the real
  // engine meet it. The exact code is left open: the text is only checked up to the minus sign.
  gone.ref.key ^= 0x5a5a5a5a;
  ends_.targets = &gone;
  ShimEngine engine(map_.route(), {});
  RecordingNotices notices;
  EXPECT_TRUE(Run(engine, notices).empty());
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].Find(u"Route calculation failed - Origin & destination may not be connected.(-"), 0)
      << notices.shown[0].ToUtf8();
}

}  // namespace
