// The AVL tree as a priority queue (insert every key, then take the least
// until empty) against std::priority_queue and std::multiset on the same keys.
// BM_TreeQueueRatio runs all three in each iteration and reports the tree's
// time divided by each standard container's time as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <numeric>
#include <queue>
#include <random>
#include <set>
#include <vector>

#include "fixcalc.h"

namespace {

// Measures filling and emptying a priority queue in three containers. shuffledKeys makes the keys,
// recordsFor wraps them in records for the tree, and each drain function inserts all of them and
// removes the least until none is left. The node is the first member, so a node pointer from the
// tree can be cast back to its record. The drain functions return the sum of the removed keys,
// which gives the benchmarks a result to keep alive.
struct QueueRecord {
  FcBtiShortNode node;
  uint32_t key;
};

int32_t compareRecords(const void* a, const void* b, uintptr_t keyOffset) {
  uint32_t keyA;
  uint32_t keyB;
  std::memcpy(&keyA, static_cast<const char*>(a) + keyOffset, sizeof keyA);
  std::memcpy(&keyB, static_cast<const char*>(b) + keyOffset, sizeof keyB);
  // Comparing instead of subtracting keeps the sign right over the full unsigned range: 3000000000
  // minus 0, read as int32_t, would be negative.
  return (keyA > keyB) - (keyA < keyB);
}

// Distinct keys in random order (the tree keeps one record per key).
std::vector<uint32_t> shuffledKeys(int64_t count) {
  std::vector<uint32_t> keys(static_cast<size_t>(count));
  std::iota(keys.begin(), keys.end(), 0u);
  // The product wraps modulo 2^32, so index 2 becomes 1013904226 and the keys spread over the
  // whole 32-bit range.
  for (uint32_t& key : keys) key = key * 2654435761u;  // odd multiplier: still distinct
  std::shuffle(keys.begin(), keys.end(), std::mt19937(12345));
  return keys;
}

uint64_t drainTree(std::vector<QueueRecord>& records) {
  FcBti tree;
  FcBtiInit(&tree, compareRecords, offsetof(QueueRecord, key), 1);
  // The tree links the caller's own records, so the vector must not reallocate while they are in
  // it. The loop below empties the tree, and the next iteration inserts the same records again.
  for (QueueRecord& record : records) FcBtiFindForce(&tree, &record, 0, nullptr, 1);
  uint64_t sum = 0;
  FcBtiNode* least = nullptr;
  while (FcBtiDelete(&tree, nullptr, &least) == 1) sum += reinterpret_cast<QueueRecord*>(least)->key;
  return sum;
}

uint64_t drainPriorityQueue(const std::vector<uint32_t>& keys) {
  std::vector<uint32_t> storage;
  storage.reserve(keys.size());
  // std::greater puts the least key on top, and the moved-in storage keeps its reserved capacity,
  // so no push reallocates.
  std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<uint32_t>> queue(std::greater<uint32_t>{},
                                                                                     std::move(storage));
  for (uint32_t key : keys) queue.push(key);
  uint64_t sum = 0;
  while (!queue.empty()) {
    sum += queue.top();
    queue.pop();
  }
  return sum;
}

uint64_t drainMultiset(const std::vector<uint32_t>& keys) {
  std::multiset<uint32_t> set;
  for (uint32_t key : keys) set.insert(key);
  uint64_t sum = 0;
  while (!set.empty()) {
    sum += *set.begin();
    set.erase(set.begin());
  }
  return sum;
}

std::vector<QueueRecord> recordsFor(const std::vector<uint32_t>& keys) {
  std::vector<QueueRecord> records(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) records[i].key = keys[i];
  return records;
}

void BM_TreeQueue_FcBti(benchmark::State& state) {
  auto records = recordsFor(shuffledKeys(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(drainTree(records));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TreeQueue_StdPriorityQueue(benchmark::State& state) {
  auto keys = shuffledKeys(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(drainPriorityQueue(keys));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TreeQueue_StdMultiset(benchmark::State& state) {
  auto keys = shuffledKeys(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(drainMultiset(keys));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TreeQueueRatio(benchmark::State& state) {
  auto keys = shuffledKeys(state.range(0));
  auto records = recordsFor(keys);
  using Clock = std::chrono::steady_clock;
  // The braces matter: a duration without an initializer would start with an indeterminate count.
  Clock::duration tree{}, priorityQueue{}, multiset{};
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(drainTree(records));
    auto afterTree = Clock::now();
    benchmark::DoNotOptimize(drainPriorityQueue(keys));
    // One clock reading ends a phase and starts the next, so the three intervals adjoin.
    auto afterQueue = Clock::now();
    benchmark::DoNotOptimize(drainMultiset(keys));
    auto afterSet = Clock::now();
    tree += afterTree - start;
    priorityQueue += afterQueue - afterTree;
    multiset += afterSet - afterQueue;
  }
  // The ratio is taken over the summed times; above 1 means the tree was slower. The cast avoids
  // integer division.
  state.counters["tree_over_priority_queue"] = static_cast<double>(tree.count()) / priorityQueue.count();
  state.counters["tree_over_multiset"] = static_cast<double>(tree.count()) / multiset.count();
}

constexpr int64_t kSmall = 1 << 10;
constexpr int64_t kLarge = 1 << 17;

// Range adds the powers of 8 between its two ends, giving 1024, 4096, 32768 and 131072 keys.
BENCHMARK(BM_TreeQueue_FcBti)->RangeMultiplier(8)->Range(kSmall, kLarge);
BENCHMARK(BM_TreeQueue_StdPriorityQueue)->RangeMultiplier(8)->Range(kSmall, kLarge);
BENCHMARK(BM_TreeQueue_StdMultiset)->RangeMultiplier(8)->Range(kSmall, kLarge);
BENCHMARK(BM_TreeQueueRatio)->RangeMultiplier(8)->Range(kSmall, kLarge);

}  // namespace
