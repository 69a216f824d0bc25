// The order of a route's stops: every order of up to five stops against a brute force of
// the test's own, the nearest-next pass for six, ties, and scores past 32 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "navigation/stop_order.h"

namespace {

int64_t Far(BinPoint p, BinPoint q) {
  const int64_t a = std::llabs(int64_t{p.x} - q.x), b = std::llabs(int64_t{p.y} - q.y);
  return std::max(a, b) + std::min(a, b) / 3;
}

int64_t Tour(const std::vector<int>& order, const std::vector<BinPoint>& points, BinPoint from, BinPoint to) {
  int64_t sum = 0;
  BinPoint at = from;
  for (int slot : order) {
    sum += Far(at, points[static_cast<size_t>(slot)]);
    at = points[static_cast<size_t>(slot)];
  }
  return sum + Far(at, to);
}

// Every arrangement, tried by picking the stops place by place in the order given.
void Search(std::vector<int>& left, std::vector<int>& taken, const std::vector<BinPoint>& points, BinPoint from,
            BinPoint to, int64_t& best, std::vector<int>& bestOrder) {
  if (left.empty()) {
    const int64_t score = Tour(taken, points, from, to);
    if (score < best) {
      best = score;
      bestOrder = taken;
    }
    return;
  }
  for (size_t i = 0; i < left.size(); ++i) {
    const int slot = left[i];
    left.erase(left.begin() + static_cast<long>(i));
    taken.push_back(slot);
    Search(left, taken, points, from, to, best, bestOrder);
    taken.pop_back();
    left.insert(left.begin() + static_cast<long>(i), slot);
  }
}

std::vector<int> BruteForce(std::vector<int> order, const std::vector<BinPoint>& points, BinPoint from, BinPoint to) {
  std::vector<int> taken, best;
  int64_t score = INT64_MAX;
  Search(order, taken, points, from, to, score, best);
  return best;
}

std::vector<int> Ordered(std::vector<int> order, const std::vector<BinPoint>& points, BinPoint from, BinPoint to) {
  OrderStopSlots(order.data(), static_cast<int>(order.size()), points.data(), from, to);
  return order;
}

TEST(StopOrder, FiveStopsTakeTheBestOfEveryOrder) {
  // Slots out of sequence, as after moves and deletions; and coordinates near 2^28, whose
  // tours do not fit 32 bits.
  std::mt19937 random(7);
  for (const int32_t span : {5000, 1 << 28}) {
    std::uniform_int_distribution<int32_t> coordinate(-span, span);
    for (int trial = 0; trial < 40; ++trial) {
      std::vector<BinPoint> points(10);
      for (BinPoint& p : points) p = {coordinate(random), coordinate(random)};
      const BinPoint from{coordinate(random), coordinate(random)}, to{coordinate(random), coordinate(random)};
      const std::vector<int> order{7, 2, 9, 0, 4};
      EXPECT_EQ(Ordered(order, points, from, to), BruteForce(order, points, from, to)) << span << " " << trial;
    }
  }
}

TEST(StopOrder, SixStopsTakeTheNearestNextAndFiveTheBest) {
  // Stops on a line east of the origin, one behind it; the destination far east.
  const std::vector<BinPoint> points{{2, 0}, {5, 0}, {9, 0}, {14, 0}, {-3, 0}, {20, 0}};
  const BinPoint from{0, 0}, to{100, 0};
  EXPECT_EQ(Ordered({0, 1, 2, 3, 4}, points, from, to), (std::vector<int>{4, 0, 1, 2, 3}));
  EXPECT_EQ(Ordered({0, 1, 2, 3, 4, 5}, points, from, to), (std::vector<int>{0, 1, 2, 3, 5, 4}));
}

TEST(StopOrder, EqualScoresKeepTheFirstFound) {
  // Two stops as far east as west of an origin that is also the destination.
  const std::vector<BinPoint> points{{5, 0}, {-5, 0}, {9, 0}, {-9, 0}, {1, 1}, {1, -1}};
  const BinPoint home{0, 0};
  EXPECT_EQ(Ordered({1, 0}, points, home, home), (std::vector<int>{1, 0}));
  EXPECT_EQ(Ordered({0, 1}, points, home, home), (std::vector<int>{0, 1}));
  // Six stops: 4 and 5 are equally near the origin; the earlier place goes first.
  EXPECT_EQ(Ordered({5, 4, 0, 1, 2, 3}, points, home, home)[0], 5);
  EXPECT_EQ(Ordered({4, 5, 0, 1, 2, 3}, points, home, home)[0], 4);
}

TEST(StopOrder, TheDistanceIsTheLargerDifferencePlusAThirdOfTheSmaller) {
  EXPECT_EQ(StopDistance(0, 0, 9, -5), 9 + 5 / 3);
  EXPECT_EQ(StopDistance(-(1 << 28), 1 << 28, 1 << 28, -(1 << 28)), (int64_t{1} << 29) + (int64_t{1} << 29) / 3);
}

}  // namespace
