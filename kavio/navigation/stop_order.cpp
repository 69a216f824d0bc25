/*
 * Arranges slot numbers in place so that the tour from the origin through the stops to the
 * destination is short. OrderStopSlots picks the method by the count: the full search scores each
 * permutation with StopTourScore, while the greedy one looks only at the next leg and ignores the
 * destination.
 */
#include "navigation/stop_order.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <vector>

int64_t StopDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // Widened before subtracting, since the difference of two 32-bit values can overflow.
  // Differences of 300 and 90 give 300 + 30 = 330.
  const int64_t a = std::llabs(static_cast<int64_t>(x0) - x1);
  const int64_t b = std::llabs(static_cast<int64_t>(y0) - y1);
  return std::max(a, b) + std::min(a, b) / 3;
}

namespace {
int64_t Distance(BinPoint p, BinPoint q) { return StopDistance(p.x, p.y, q.x, q.y); }
}  // namespace

int64_t StopTourScore(const int* order, int count, const BinPoint* points, BinPoint origin, BinPoint destination) {
  if (count < 1) return Distance(origin, destination);
  int64_t score = Distance(origin, points[order[0]]);
  for (int i = 1; i < count; ++i) score += Distance(points[order[i - 1]], points[order[i]]);
  return score + Distance(points[order[count - 1]], destination);
}

void OrderStopsExhaustive(int* order, int count, const BinPoint* points, BinPoint origin, BinPoint destination) {
  if (count < 2) return;
  const std::vector<int> given(order, order + count);
  std::vector<int> places(static_cast<size_t>(count));
  // Places are permuted, not slot numbers: they start sorted, so next_permutation runs through
  // every order, at most 120 when called from OrderStopSlots, with the given order first.
  std::iota(places.begin(), places.end(), 0);
  std::vector<int> trial(places.size()), best = given;
  int64_t bestScore = INT64_MAX;
  do {
    for (size_t i = 0; i < places.size(); ++i) trial[i] = given[static_cast<size_t>(places[i])];
    const int64_t score = StopTourScore(trial.data(), count, points, origin, destination);
    if (score < bestScore) {
      bestScore = score;
      best = trial;
    }
  } while (std::next_permutation(places.begin(), places.end()));
  std::copy(best.begin(), best.end(), order);
}

void OrderStopsNearestNext(int* order, int count, const BinPoint* points, BinPoint origin) {
  for (int i = 0; i + 1 < count; ++i) {
    // The places before i are settled, so the last of them is the point to measure from.
    const BinPoint previous = i == 0 ? origin : points[order[i - 1]];
    int nearest = i;
    for (int k = i + 1; k < count; ++k) {
      if (Distance(previous, points[order[k]]) < Distance(previous, points[order[nearest]])) nearest = k;
    }
    std::swap(order[i], order[nearest]);
  }
}

void OrderStopSlots(int* order, int count, const BinPoint* points, BinPoint origin, BinPoint destination) {
  if (count > kMostStopsForEveryOrder)
    OrderStopsNearestNext(order, count, points, origin);
  else
    OrderStopsExhaustive(order, count, points, origin, destination);
}
