#include "read_plan.h"

#include <algorithm>
#include <array>
#include <limits>

#include "geodex.h"

namespace geodex {

namespace {

// The plan's total is kept below this, whatever the model, by scaling the
// cost words down; sums run in 64 bits, so nothing on the way overflows.
constexpr int64_t kCostCeiling = 0x7fffffff;

using Words = std::array<int64_t, kReadCostWords>;

uint64_t endOf(const RecordSpan& r) { return uint64_t{r.offset} + r.length; }

int64_t scaledDown(int64_t word, int shift) {
  return shift == 0 ? word : (word + (int64_t{1} << (shift - 1))) >> shift;
}

// The model with its four cost words divided by the least power of two
// (rounded) that keeps any plan of m records over span bytes below the
// ceiling: every read costs at most p1, and every byte of the span at most
// one of p0 (a gap) or p2 + ceil(p3 / p4) (read, in blocks).
Words scaledAgainstOverflow(ReadCostModel model, int64_t m, int64_t span) {
  Words w{};
  for (int shift = 0;; ++shift) {
    for (int i = 0; i < kReadCostWords; ++i) w[i] = i <= kCostPerBlock ? scaledDown(model[i], shift) : model[i];
    const int64_t perByte = std::max((w[kCostPerBlock] + w[kCostBlockBytes] - 1) / w[kCostBlockBytes] + w[kCostPerByte],
                                     w[kCostPerGapByte]);
    if (w[kCostPerRead] <= kCostCeiling / m && perByte <= (kCostCeiling - w[kCostPerRead] * m) / span) return w;
  }
}

int64_t readCost(const Words& w, int64_t length) {
  int64_t cost = w[kCostPerRead] + w[kCostPerByte] * length;
  if (length > w[kCostFreeBytes]) cost += (length - w[kCostFreeBytes]) / w[kCostBlockBytes] * w[kCostPerBlock];
  return cost;
}

int32_t checkInputs(std::span<const RecordSpan> records, ReadCostModel model) {
  for (int i = 0; i < kReadCostWords; ++i)
    if (model[i] < 0) return GEODEX_ERR_INCONSISTENT;
  if (model[kCostBlockBytes] < 1) return GEODEX_ERR_INCONSISTENT;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].length < 1) return GEODEX_ERR_ARGUMENT;
    if (i == 0) continue;
    if (records[i].offset < records[i - 1].offset) return GEODEX_ERR_ARGUMENT;
    if (records[i].offset < endOf(records[i - 1])) return GEODEX_ERR_INCONSISTENT;
  }
  return 0;
}

}  // namespace

int32_t planReads(std::span<const RecordSpan> records, ReadCostModel model, ReadPlan* out) {
  out->reads.clear();
  out->cost = 0;
  if (const int32_t bad = checkInputs(records, model); bad < 0) return bad;
  const size_t m = records.size();
  if (m == 0) return 0;
  const Words w = scaledAgainstOverflow(model, static_cast<int64_t>(m),
                                        static_cast<int64_t>(endOf(records.back()) - records[0].offset));

  // best[j]: the least cost of reading records 0..j; the last read of that
  // plan holds count[j] records. A record longer than the longest read still
  // makes a read of its own, so every best[j] is reached.
  std::vector<int64_t> best(m, std::numeric_limits<int64_t>::max());
  std::vector<uint32_t> count(m, 0);
  for (size_t i = 0; i < m; ++i) {
    const int64_t gap = i == 0 ? 0 : static_cast<int64_t>(records[i].offset - endOf(records[i - 1]));
    const int64_t before = i == 0 ? 0 : best[i - 1] + w[kCostPerGapByte] * gap;
    for (size_t j = i; j < m; ++j) {
      const int64_t length = static_cast<int64_t>(endOf(records[j]) - records[i].offset);
      if (j > i && length > w[kCostLongestRead]) break;
      const int64_t cost = before + readCost(w, length);
      if (cost < best[j]) {
        best[j] = cost;
        count[j] = static_cast<uint32_t>(j - i + 1);
      }
    }
  }
  for (size_t last = m; last > 0; last -= count[last - 1])
    out->reads.push_back(PlannedRead{static_cast<uint32_t>(last - count[last - 1]), count[last - 1]});
  std::reverse(out->reads.begin(), out->reads.end());
  out->cost = best[m - 1];
  return static_cast<int32_t>(out->reads.size());
}

}  // namespace geodex
