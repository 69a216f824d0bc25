/*
 * Checks the key-range functions QuadixF8 to QuadixF19 with hand-worked tables and with random
 * lists whose results are recomputed the slow way through std::set. RandomLists supplies the
 * input, KeysOf expands a list into its keys, and IsMerged checks the shape that merging functions
 * must produce. The range algebra is called twice or more per input, first for the count and then
 * for the ranges. Gap reduction keeps state in a QuadixGapSet and needs its calls in order:
 * QuadixF17 to set up, QuadixF18 to add, QuadixF19 to finish.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "../inconsistency.h"
#include "quadix.h"

using Ranges = std::vector<KeyRange>;
using KeySet = std::set<uint32_t>;

// In the global namespace, where lookup from std::vector finds them.
bool operator==(const KeyRange& a, const KeyRange& b) { return a.lo == b.lo && a.hi == b.hi; }

// Used in the failure messages below. It ends by switching back to decimal, so that counts printed
// later in the same message are not shown in hex.
std::ostream& operator<<(std::ostream& out, const Ranges& list) {
  out << std::hex;
  for (const KeyRange& r : list) out << "[" << r.lo << ", " << r.hi << "] ";
  return out << std::dec;
}

namespace {

// Overlaps and duplicates vanish in the set, so two lists covering the same keys compare equal
// however they are cut. The cost grows with the number of keys, so call it on short ranges.
KeySet KeysOf(const Ranges& list) {
  KeySet keys;
  for (const KeyRange& r : list) {
    // The 64-bit counter lets a range ending at 0xffffffff finish; a 32-bit one would wrap to 0
    // and never exceed hi.
    for (uint64_t k = r.lo; k <= r.hi; ++k) keys.insert(static_cast<uint32_t>(k));
  }
  return keys;
}

// Sorted, and no two ranges overlap or touch.
bool IsMerged(const Ranges& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].lo > list[i].hi) return false;
    // Widened so that hi + 1 cannot wrap to 0. After {10, 20} a range starting at 21 fails (21 <=
    // 21), while one starting at 22 passes because key 21 stays open.
    if (i > 0 && uint64_t{list[i].lo} <= uint64_t{list[i - 1].hi} + 1) return false;
  }
  return true;
}

// Random sorted lists of level-0 keys below a small bound, often overlapping
// or touching, so that every path of the merge is taken.
class RandomLists {
 public:
  // Tests pass a fixed seed, so a failing list comes up again on the next run.
  explicit RandomLists(uint32_t seed) : engine_(seed) {}
  uint32_t Int(uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(engine_); }
  Ranges Unsorted(int maxCount, uint32_t bound) {
    // The count may be 0, so empty lists are part of the random input.
    Ranges list(Int(0, maxCount));
    for (KeyRange& r : list) {
      r.lo = Int(0, bound);
      // Up to 13 keys, cut at the bound. Since lo is at most bound, lo <= hi holds for the cut
      // range too.
      r.hi = std::min(bound, r.lo + Int(0, 12));
    }
    return list;
  }
  Ranges Sorted(int maxCount, uint32_t bound) {
    Ranges list = Unsorted(maxCount, bound);
    // By lo, then by hi, which is the order QuadixF10 accepts. The ranges may still overlap or
    // repeat.
    std::sort(list.begin(), list.end(),
              [](const KeyRange& a, const KeyRange& b) { return a.lo != b.lo ? a.lo < b.lo : a.hi < b.hi; });
    return list;
  }

 private:
  std::mt19937 engine_;
};

// ---- Checking, sorting and merging ----------------------------------------

TEST(RangeList, Check) {
  // Result 1 means valid and in order, 0 valid but out of order, -1 a range that is invalid in
  // itself. Overlap is no error: {10, 20} before {10, 25} gives 1.
  struct Row {
    Ranges list;
    int32_t result;
  };
  const Row rows[] = {
      {{}, 1},
      {{{10, 20}, {10, 25}, {30, 30}}, 1},
      {{{10, 20}, {10, 15}}, 0},  // equal lo, hi going down
      {{{30, 40}, {10, 20}}, 0},
      {{{20, 10}}, -1},                              // lo above hi
      {{{10, 20}, {0xa0000000u, 0xa0000000u}}, -1},  // a must-be-zero bit
      {{{0xc0000000u, 0xe0000000u}}, -1},            // levels 2 and 3
      {{{0x7ffffff0u, 0x80000004u}}, 1},             // level 0 running on into level 1
      {{{0x80000000u, 0x80000004u}, {5, 6}}, 0},     // level 1 sorts after level 0
      {{{QUADIX_WORLD_KEY, QUADIX_WORLD_KEY}}, 1},
  };
  for (const Row& row : rows)
    EXPECT_EQ(QuadixF10(row.list.data(), static_cast<int32_t>(row.list.size())), row.result) << row.list;
  // Null is accepted as a list of no ranges; with a positive count it is an argument error, told
  // apart from an invalid range by -2.
  EXPECT_EQ(QuadixF10(nullptr, 0), 1);
  EXPECT_EQ(QuadixF10(nullptr, 1), -2);
  const KeyRange one{1, 2};
  EXPECT_EQ(QuadixF10(&one, -1), -2);
}

// Ranges join when the next lo is at most hi + 1: 21 joins {10, 20}, 22 does not. The last row
// shows that the rule also holds across a level boundary, as 0x7fffffff + 1 is 0x80000000.
TEST(RangeList, MergeExamples) {
  struct Row {
    Ranges list;
    Ranges merged;
  };
  const Row rows[] = {
      {{{10, 20}, {21, 30}}, {{10, 30}}},
      {{{10, 20}, {22, 30}}, {{10, 20}, {22, 30}}},
      {{{22, 30}, {5, 8}, {10, 25}, {10, 12}}, {{5, 8}, {10, 30}}},
      {{{0x80000000u, 0x80000005u}, {0x7ffffff0u, 0x7fffffffu}}, {{0x7ffffff0u, 0x80000005u}}},
  };
  for (const Row& row : rows) {
    // The merge works in place, so it gets a copy and row.list stays intact for the failure
    // messages.
    Ranges list = row.list;
    const int32_t count = QuadixF12(list.data(), static_cast<int32_t>(list.size()));
    ASSERT_GE(count, 0) << row.list;
    list.resize(count);
    EXPECT_EQ(list, row.merged) << row.list;
  }
  EXPECT_EQ(QuadixF12(nullptr, 0), 0);
  // The list is both out of order and invalid. The refusal has to come before any sorting, or 20
  // would have moved to the front.
  Ranges bad = {{30, 40}, {20, 10}};
  EXPECT_EQ(QuadixF12(bad.data(), 2), -2);
  EXPECT_EQ(QuadixF11(bad.data(), 2), -2);
  EXPECT_EQ(bad[0].lo, 30u);  // untouched
}

TEST(RangeList, SortAndMergeKeepTheKeys) {
  RandomLists random(11);
  for (int i = 0; i < 500; ++i) {
    const Ranges input = random.Unsorted(40, 400);
    Ranges sorted = input;
    ASSERT_EQ(QuadixF11(sorted.data(), static_cast<int32_t>(sorted.size())), 1) << input;
    ASSERT_EQ(QuadixF10(sorted.data(), static_cast<int32_t>(sorted.size())), 1) << sorted;
    // Comparing key sets would miss a lost duplicate or a range swallowed by another; sorting has
    // to keep each range itself. For the merge below, only the keys have to survive.
    ASSERT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), input.begin(), input.end()));
    Ranges merged = input;
    const int32_t count = QuadixF12(merged.data(), static_cast<int32_t>(merged.size()));
    ASSERT_GE(count, 0);
    merged.resize(count);
    ASSERT_TRUE(IsMerged(merged)) << merged;
    ASSERT_EQ(KeysOf(merged), KeysOf(input));
  }
}

// ---- Difference, union and intersection -----------------------------------

using Combine = int32_t (*)(KeyRange*, int32_t, const KeyRange*, int32_t, const KeyRange*, int32_t);

// The size of out is passed as the capacity, so an empty vector asks for the count alone.
int32_t CombineInto(Combine combine, Ranges& out, const Ranges& a, const Ranges& b) {
  return combine(out.data(), static_cast<int32_t>(out.size()), a.data(), static_cast<int32_t>(a.size()), b.data(),
                 static_cast<int32_t>(b.size()));
}

TEST(RangeAlgebra, AgreesWithKeySets) {
  struct Operation {
    const char* name;
    Combine combine;
    // A plain function pointer is enough because the lambdas below capture nothing.
    KeySet (*expected)(const KeySet&, const KeySet&);
  };
  const Operation operations[] = {
      {"difference", QuadixF13,
       [](const KeySet& a, const KeySet& b) {
         KeySet r;
         std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(r, r.end()));
         return r;
       }},
      {"union", QuadixF14,
       [](const KeySet& a, const KeySet& b) {
         KeySet r;
         std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::inserter(r, r.end()));
         return r;
       }},
      {"intersection", QuadixF15,
       [](const KeySet& a, const KeySet& b) {
         KeySet r;
         std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(r, r.end()));
         return r;
       }},
  };
  RandomLists random(12);
  for (int i = 0; i < 600; ++i) {
    // Sorted but not merged: the operations have to cope with overlapping and touching ranges
    // inside one input.
    const Ranges a = random.Sorted(25, 300);
    const Ranges b = random.Sorted(25, 300);
    for (const Operation& op : operations) {
      SCOPED_TRACE(op.name);
      Ranges none;
      const int32_t count = CombineInto(op.combine, none, a, b);
      ASSERT_GE(count, 0) << a << "/ " << b;
      // Callers may size the output by this bound. In a difference, for instance, each range of b
      // can split a range of a and so add at most one piece.
      ASSERT_LE(count, static_cast<int32_t>(a.size() + b.size()));
      // One range more than needed, to show that spare capacity does not change the returned
      // count.
      Ranges out(count + 1, KeyRange{7, 7});
      ASSERT_EQ(CombineInto(op.combine, out, a, b), count);
      out.resize(count);
      ASSERT_TRUE(IsMerged(out)) << out;
      ASSERT_EQ(KeysOf(out), op.expected(KeysOf(a), KeysOf(b))) << a << "/ " << b << "-> " << out;
      // A short output holds the first ranges and still reports them all.
      if (count > 1) {
        // The guard element lies just behind the capacity passed in, so a write of the last range
        // that did not fit would change {7, 7}.
        Ranges shortOut(count - 1);
        Ranges guarded = shortOut;
        guarded.push_back({7, 7});
        ASSERT_EQ(op.combine(guarded.data(), count - 1, a.data(), static_cast<int32_t>(a.size()), b.data(),
                             static_cast<int32_t>(b.size())),
                  count);
        ASSERT_TRUE(std::equal(out.begin(), out.end() - 1, guarded.begin()));
        ASSERT_TRUE(guarded.back() == (KeyRange{7, 7}));
      }
    }
  }
}

TEST(RangeAlgebra, ExamplesAndBadInput) {
  const Ranges whole = {{0, 100}};
  const Ranges holes = {{10, 20}, {50, 60}};
  Ranges out(4);
  // Both ends of a range belong to it, so cutting out {10, 20} leaves {0, 9} and a next piece that
  // starts at 21.
  ASSERT_EQ(CombineInto(QuadixF13, out, whole, holes), 3);
  EXPECT_EQ(Ranges(out.begin(), out.begin() + 3), (Ranges{{0, 9}, {21, 49}, {61, 100}}));
  const Ranges empty;
  EXPECT_EQ(CombineInto(QuadixF15, out, whole, empty), 0);
  EXPECT_EQ(CombineInto(QuadixF15, out, empty, holes), 0);
  // A null list with count 0 is treated as empty, and a null output with capacity 0 as a request
  // for the count.
  EXPECT_EQ(QuadixF14(out.data(), 4, nullptr, 0, holes.data(), 2), 2);
  EXPECT_EQ(QuadixF13(nullptr, 0, whole.data(), 1, holes.data(), 2), 3);

  // Order is required of both inputs and is not repaired here, unlike in QuadixF12, which sorts
  // for itself.
  const Ranges unsorted = {{50, 60}, {10, 20}};
  EXPECT_EQ(CombineInto(QuadixF14, out, whole, unsorted), -2);
  EXPECT_EQ(CombineInto(QuadixF13, out, unsorted, whole), -2);
  // Three separate argument errors: a null output with capacity, a negative capacity, and a null
  // list with a positive count.
  EXPECT_EQ(QuadixF15(nullptr, 3, whole.data(), 1, holes.data(), 2), -2);
  EXPECT_EQ(QuadixF15(out.data(), -1, whole.data(), 1, holes.data(), 2), -2);
  EXPECT_EQ(QuadixF15(out.data(), 4, nullptr, 1, holes.data(), 2), -2);
}

// ---- Byte form -------------------------------------------------------------

TEST(RangeBytes, EmptyFormAndLayout) {
  uint8_t bytes[32];
  // Filled with a non-zero value, so that the five zero bytes expected below must really have been
  // written.
  std::fill(std::begin(bytes), std::end(bytes), 0xaa);
  ASSERT_EQ(QuadixF8(nullptr, 0, bytes, 5), 5);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), std::vector<uint8_t>(5, 0));
  KeyRange read[2];
  EXPECT_EQ(QuadixF9(read, 2, bytes, 5), 0);

  // Written sorted and merged, big-endian.
  const Ranges list = {{0x80000001u, 0x80000002u}, {0x00000010u, 0x00000020u}, {0x00000021u, 0x00000022u}};
  // One leading byte, a four-byte count, then eight bytes per range. 0x20 and 0x21 touch, so three
  // ranges become two and the length is 5 + 8 * 2 = 21.
  ASSERT_EQ(QuadixF8(list.data(), 3, bytes, sizeof bytes), 21);
  const std::vector<uint8_t> expected = {0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
                                         0x00, 0x22, 0x80, 0x00, 0x00, 0x01, 0x80, 0x00, 0x00, 0x02};
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 21), expected);
  ASSERT_EQ(QuadixF9(read, 2, bytes, 21), 2);
  EXPECT_TRUE(read[0] == (KeyRange{0x10, 0x22}));
  EXPECT_TRUE(read[1] == (KeyRange{0x80000001u, 0x80000002u}));
}

TEST(RangeBytes, RoundTrip) {
  RandomLists random(13);
  for (int i = 0; i < 300; ++i) {
    const Ranges input = random.Unsorted(30, 500);
    // Sized for the input as it stands. Merging can only lower the number of ranges, so this is
    // enough.
    std::vector<uint8_t> bytes(5 + 8 * input.size());
    const int32_t length =
        QuadixF8(input.data(), static_cast<int32_t>(input.size()), bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_GE(length, 5);
    Ranges read(input.size());
    const int32_t count = QuadixF9(read.data(), static_cast<int32_t>(read.size()), bytes.data(), length);
    // The length follows the merged count, not the input count.
    ASSERT_EQ(length, 5 + 8 * count);
    read.resize(count);
    ASSERT_TRUE(IsMerged(read)) << read;
    ASSERT_EQ(KeysOf(read), KeysOf(input));
  }
}

TEST(RangeBytes, ShortBuffersAndBadInput) {
  const Ranges list = {{1, 2}, {5, 6}, {9, 9}};
  // Exactly 5 + 8 * 3 bytes, the full form of the three ranges.
  uint8_t bytes[29] = {};
  // Too short: the first byte says so and the length needed comes back.
  EXPECT_EQ(QuadixF8(list.data(), 3, bytes, 28), 29);
  EXPECT_EQ(bytes[0], 0xff);
  // Below the five bytes of the empty form the call is an argument error and does not report the
  // length needed.
  EXPECT_EQ(QuadixF8(list.data(), 3, bytes, 4), -2);
  EXPECT_EQ(QuadixF8(list.data(), 3, nullptr, 29), -2);
  EXPECT_EQ(QuadixF8(list.data(), -1, bytes, 29), -2);
  const Ranges mixed = {{0xc0000000u, 0xe0000000u}};
  EXPECT_EQ(QuadixF8(mixed.data(), 1, bytes, 29), -2);
  // Two valid ranges on different levels that touch at the boundary; they are written as one
  // range, 5 + 8 = 13 bytes.
  const Ranges runOn = {{0x7ffffff0u, 0x7fffffffu}, {0x80000000u, 0x80000003u}};
  EXPECT_EQ(QuadixF8(runOn.data(), 2, bytes, 29), 13);

  // Written again because the calls above have overwritten the buffer and the reads below need the
  // full form.
  ASSERT_EQ(QuadixF8(list.data(), 3, bytes, 29), 29);
  KeyRange read[3] = {};
  // Too small an output: the count, and the first range marked.
  EXPECT_EQ(QuadixF9(read, 2, bytes, 29), 3);
  EXPECT_TRUE(read[0] == (KeyRange{0xffffffffu, 0xffffffffu}));
  EXPECT_TRUE(read[1] == (KeyRange{0, 0}));
  EXPECT_EQ(QuadixF9(nullptr, 0, bytes, 29), 3);
  // A count that the buffer cannot hold is refused, not read past.
  EXPECT_EQ(QuadixF9(read, 3, bytes, 28), -2);
  // Raises the highest byte of the count, making it 0x10000003. Eight times that is beyond a
  // signed 32-bit integer, so a reader multiplying in 32 bits could take the length for a fitting
  // one.
  bytes[1] = 0x10;
  EXPECT_EQ(QuadixF9(read, 3, bytes, 29), -2);
  // The count is still the damaged one, yet the result is now -5: the leading byte is judged
  // before the count.
  bytes[0] = 1;
  EXPECT_EQ(QuadixF9(read, 3, bytes, 29), -5);
  EXPECT_EQ(QuadixF9(read, 3, nullptr, 29), -2);
  EXPECT_EQ(QuadixF9(read, 3, bytes, 4), -2);
}

// ---- Gap reduction ----------------------------------------------------------

Ranges Reduce(const Ranges& input, int32_t n, int32_t chunk) {
  // Runs a whole reduction to at most n ranges, adding the input in pieces of chunk ranges; chunk
  // must be positive or the loop does not advance. EXPECT is used since the ASSERT macros need a
  // void function.
  QuadixGapSet set;
  Ranges out(n);
  // Later calls receive the set and not the output, so out must not be resized before QuadixF19
  // has finished.
  EXPECT_EQ(QuadixF17(&set, out.data(), n), 1);
  for (size_t at = 0; at < input.size(); at += chunk) {
    const int32_t count = static_cast<int32_t>(std::min<size_t>(chunk, input.size() - at));
    EXPECT_EQ(QuadixF18(&set, input.data() + at, count), 1);
  }
  const int32_t count = QuadixF19(&set);
  EXPECT_GE(count, 0);
  // A negative count has been reported by now; clamping keeps it from becoming a huge size.
  out.resize(std::max(count, 0));
  return out;
}

// A gap's width is next lo - previous hi - 2, so {0, 0} and {3, 3} give 1. With n output ranges, n
// - 1 gaps can stay open and the others are filled.
TEST(GapReduction, KeepsTheWidestGaps) {
  // Gaps of widths 1, 5, 3 and 9.
  const Ranges five = {{0, 0}, {3, 3}, {10, 10}, {15, 15}, {26, 26}};
  // Two gaps stay open, those of widths 9 and 5. Filling widths 1 and 3 joins 0 with 3 and 10 with
  // 15.
  EXPECT_EQ(Reduce(five, 3, 5), (Ranges{{0, 3}, {10, 15}, {26, 26}}));
  EXPECT_EQ(Reduce(five, 1, 2), (Ranges{{0, 26}}));
  EXPECT_EQ(Reduce(five, 9, 1), (Ranges{{0, 0}, {3, 3}, {10, 10}, {15, 15}, {26, 26}}));
  const Ranges touching = {{0, 4}, {5, 9}, {12, 12}};
  EXPECT_EQ(Reduce(touching, 4, 1), (Ranges{{0, 9}, {12, 12}}));
  // Equal widths keep the older gap, also when a wider gap evicts one of them.
  const Ranges ties = {{0, 0}, {10, 10}, {20, 20}, {40, 40}};  // widths 8, 8, 18
  EXPECT_EQ(Reduce(ties, 3, 1), (Ranges{{0, 0}, {10, 20}, {40, 40}}));
  const Ranges threeTies = {{0, 0}, {10, 10}, {20, 20}, {30, 30}};  // widths 8, 8, 8
  EXPECT_EQ(Reduce(threeTies, 3, 4), (Ranges{{0, 0}, {10, 10}, {20, 30}}));
  EXPECT_EQ(Reduce({}, 4, 1), Ranges{});
}

TEST(GapReduction, AgreesWithBruteForce) {
  RandomLists random(14);
  for (int i = 0; i < 400; ++i) {
    Ranges merged = random.Sorted(40, 2000);
    // Merged first, since QuadixF18 refuses overlapping ranges and the checks below count the gaps
    // of the input.
    const int32_t mergedCount = QuadixF12(merged.data(), static_cast<int32_t>(merged.size()));
    ASSERT_GE(mergedCount, 0);
    merged.resize(mergedCount);
    const int32_t n = static_cast<int32_t>(random.Int(1, 12));
    const Ranges out = Reduce(merged, n, static_cast<int32_t>(random.Int(1, 5)));
    if (merged.empty()) {
      ASSERT_TRUE(out.empty());
      continue;
    }
    ASSERT_FALSE(out.empty());
    ASSERT_LE(static_cast<int32_t>(out.size()), n);
    ASSERT_TRUE(IsMerged(out)) << out;
    ASSERT_EQ(out.front().lo, merged.front().lo);
    ASSERT_EQ(out.back().hi, merged.back().hi);
    const KeySet kept = KeysOf(out);
    // Filling gaps may add keys but must not lose one.
    for (const uint32_t key : KeysOf(merged)) ASSERT_TRUE(kept.count(key)) << key;
    // The gaps left open are the widest ones of the input.
    std::vector<uint32_t> inputWidths;
    // Merged ranges leave at least one key between them, so lo - hi is at least 2 and the unsigned
    // result cannot wrap.
    for (size_t g = 1; g < merged.size(); ++g) inputWidths.push_back(merged[g].lo - merged[g - 1].hi - 2);
    std::vector<uint32_t> keptWidths;
    for (size_t g = 1; g < out.size(); ++g) keptWidths.push_back(out[g].lo - out[g - 1].hi - 2);
    // Sorting through reverse iterators puts the widest first, so the resize below leaves the n -
    // 1 widest.
    std::sort(inputWidths.rbegin(), inputWidths.rend());
    std::sort(keptWidths.rbegin(), keptWidths.rend());
    inputWidths.resize(std::min<size_t>(inputWidths.size(), n - 1));
    ASSERT_EQ(keptWidths, inputWidths) << merged << "-> " << out;
    // Among equally wide gaps the earlier ones are kept.
    std::vector<size_t> byWidth;  // indices g of the gaps before merged[g]
    for (size_t g = 1; g < merged.size(); ++g) byWidth.push_back(g);
    // The stable sort leaves equally wide gaps in list order, which makes the cut below prefer the
    // earlier ones. The constant 2 is left out of the widths as it does not alter the comparison.
    std::stable_sort(byWidth.begin(), byWidth.end(), [&](size_t a, size_t b) {
      return merged[a].lo - merged[a - 1].hi > merged[b].lo - merged[b - 1].hi;
    });
    byWidth.resize(std::min<size_t>(byWidth.size(), n - 1));
    // Back to list order, so that the k-th kept gap is the one in front of out[k + 1]. The width
    // comparison above has already shown that out has that many ranges.
    std::sort(byWidth.begin(), byWidth.end());
    for (size_t k = 0; k < byWidth.size(); ++k) {
      ASSERT_EQ(out[k + 1].lo, merged[byWidth[k]].lo) << merged << "-> " << out;
    }
  }
}

TEST(GapReduction, RefusedCallsAddNothing) {
  QuadixGapSet set;
  Ranges out(3);
  EXPECT_EQ(QuadixF17(&set, out.data(), 0), -2);
  EXPECT_EQ(QuadixF17(nullptr, out.data(), 3), -2);
  ASSERT_EQ(QuadixF17(&set, out.data(), 3), 1);
  // Setting up marks the first output range; finishing without any input returns 0.
  EXPECT_TRUE(out[0] == (KeyRange{0xffffffffu, 0xffffffffu}));
  EXPECT_EQ(QuadixF19(&set), 0);
  // Set up afresh after the finished run, before anything is added.
  ASSERT_EQ(QuadixF17(&set, out.data(), 3), 1);
  const Ranges first = {{10, 20}, {40, 50}};
  ASSERT_EQ(QuadixF18(&set, first.data(), 2), 1);
  EXPECT_EQ(QuadixF18(&set, first.data(), 0), 0);
  // {60, 70} alone would be acceptable. Its absence from the final list shows that a refused call
  // leaves out its valid ranges too.
  const Ranges overlapping = {{60, 70}, {50, 55}};  // the second starts at the last hi
  EXPECT_EQ(QuadixF18(&set, overlapping.data(), 2), -2);
  const Ranges invalid = {{90, 80}};
  EXPECT_EQ(QuadixF18(&set, invalid.data(), 1), -2);
  const Ranges last = {{100, 110}};
  ASSERT_EQ(QuadixF18(&set, last.data(), 1), 1);
  ASSERT_EQ(QuadixF19(&set), 3);
  EXPECT_EQ(out, (Ranges{{10, 20}, {40, 50}, {100, 110}}));
}

TEST(GapReduction, FilledGapMustKeepOneLevel) {
  // Each range is valid and is accepted when added. With room for one range the gap must be
  // filled, giving {0xc0000000, 0xe0000001} with ends on levels 2 and 3, so the refusal comes at
  // the finish.
  const Ranges levels = {{0xc0000000u, 0xc0000001u}, {0xe0000000u, 0xe0000001u}};
  QuadixGapSet set;
  Ranges out(1, KeyRange{0, 0});
  ASSERT_EQ(QuadixF17(&set, out.data(), 1), 1);
  ASSERT_EQ(QuadixF18(&set, levels.data(), 2), 1);
  EXPECT_EQ(QuadixF19(&set), -2);
}

TEST(GapReduction, DamagedSetIsAnInconsistency) {
  QuadixGapSet set;
  Ranges out(3);
  ASSERT_EQ(QuadixF17(&set, out.data(), 3), 1);
  // More heap entries than a set for three output ranges can need, as it keeps at most two gaps.
  set.heapCount = 5;
  // Compared with its earlier value, because the counter may already have been raised elsewhere in
  // the test run.
  const uint32_t before = quadix::inconsistencyCount();
  EXPECT_EQ(QuadixF19(&set), -128);
  EXPECT_EQ(quadix::inconsistencyCount(), before + 1);
}

}  // namespace
