// The order in which a route passes its stops: every order for a few stops, the nearest
// next stop for more. Scores are sums of up to twelve distances of up to 2^28 map units,
// so they are kept in 64 bits.
#pragma once

#include <cstdint>

#include <geodex.h>

// Stops up to this many are ordered by trying every order.
constexpr int kMostStopsForEveryOrder = 5;

// The distance estimate between two points: the larger of the two differences plus a
// third of the smaller.
int64_t StopDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The length of origin -> the stops in `order` -> destination; `points` is indexed by the
// slot numbers in `order`.
int64_t StopTourScore(const int* order, int count, const BinPoint* points, BinPoint origin, BinPoint destination);

// Rearranges order[0..count) into the order of the shortest tour; of equal tours the first
// found (the orders are tried in lexicographic order of their places) wins.
void OrderStopsExhaustive(int* order, int count, const BinPoint* points, BinPoint origin, BinPoint destination);

// Orders a route's stops: every order up to kMostStopsForEveryOrder stops, the nearest next
// stop above.
void OrderStopSlots(int* order, int count, const BinPoint* points, BinPoint origin, BinPoint destination);

// Takes, place by place, the stop nearest to the previous one (the origin first); of equal
// distances the earlier place wins.
void OrderStopsNearestNext(int* order, int count, const BinPoint* points, BinPoint origin);
