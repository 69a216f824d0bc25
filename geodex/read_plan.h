// Planning the reads of a cache preload: the records to load, in file order,
// cut into reads so that the read-cost model's total is least. A plain
// function of spans and the model, so that it can be checked on its own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace geodex {

// The seven words of the read-cost model, in the handle's order.
enum ReadCostWord : int {
  kCostPerGapByte,  // bytes skipped between one read's end and the next read's start
  kCostPerRead,
  kCostPerByte,   // bytes read
  kCostPerBlock,  // blocks beyond the free allowance
  kCostBlockBytes,
  kCostFreeBytes,    // bytes of a read that cost no blocks
  kCostLongestRead,  // bytes; a record longer than this is read alone
  kReadCostWords
};

using ReadCostModel = std::span<const int32_t, kReadCostWords>;

struct RecordSpan {
  uint32_t offset;
  uint32_t length;
};

// Records first .. first + count - 1 in one read.
struct PlannedRead {
  uint32_t first;
  uint32_t count;
};

struct ReadPlan {
  std::vector<PlannedRead> reads;
  int64_t cost = 0;  // under the model as scaled against overflow
};

// Cuts the records (in file order, not overlapping, each at least one byte
// long) into reads of consecutive records. The number of reads (0 for no
// records); GEODEX_ERR_INCONSISTENT for a negative word, a block size below
// 1 or overlapping records; GEODEX_ERR_ARGUMENT for records out of order or
// of length 0.
int32_t planReads(std::span<const RecordSpan> records, ReadCostModel model, ReadPlan* out);

}  // namespace geodex
