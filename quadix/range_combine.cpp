#include <algorithm>

#include "inconsistency.h"
#include "range_list.h"

namespace quadix {
namespace {

bool IsSortedOperand(const KeyRange* list, int32_t count) { return CheckList(list, count) == 1; }

// Walks the merged ranges of one operand with the current range at hand.
class Operand {
 public:
  Operand(const KeyRange* list, int32_t count) : ranges_(list, count) { Advance(); }
  bool Live() const { return live_; }
  KeyRange& Current() { return current_; }
  void Advance() { live_ = ranges_.Next(current_); }

 private:
  MergedRanges ranges_;
  KeyRange current_{};
  bool live_ = false;
};

void Difference(Operand& a, Operand& b, RangeWriter& out) {
  while (a.Live()) {
    KeyRange& ra = a.Current();
    if (!b.Live() || ra.hi < b.Current().lo) {
      out.Append(ra);
      a.Advance();
      continue;
    }
    const KeyRange& rb = b.Current();
    if (rb.hi < ra.lo) {
      b.Advance();
      continue;
    }
    if (ra.lo < rb.lo) out.Append({ra.lo, rb.lo - 1});
    if (rb.hi >= ra.hi) {
      a.Advance();
    } else {
      ra.lo = rb.hi + 1;
      b.Advance();
    }
  }
}

void Union(Operand& a, Operand& b, RangeWriter& out) {
  while (a.Live() || b.Live()) {
    const bool takeA = a.Live() && (!b.Live() || a.Current().lo <= b.Current().lo);
    Operand& next = takeA ? a : b;
    out.Append(next.Current());
    next.Advance();
  }
}

void Intersection(Operand& a, Operand& b, RangeWriter& out) {
  while (a.Live() && b.Live()) {
    const KeyRange& ra = a.Current();
    const KeyRange& rb = b.Current();
    const QuadKey lo = std::max(ra.lo, rb.lo);
    const QuadKey hi = std::min(ra.hi, rb.hi);
    if (lo <= hi) out.Append({lo, hi});
    if (ra.hi < rb.hi) {
      a.Advance();
    } else if (rb.hi < ra.hi) {
      b.Advance();
    } else {
      a.Advance();
      b.Advance();
    }
  }
}

using Combination = void (*)(Operand&, Operand&, RangeWriter&);

int32_t Combine(Combination combine, KeyRange* out, int32_t capacity, const KeyRange* a, int32_t countA,
                const KeyRange* b, int32_t countB) {
  if (capacity < 0 || (out == nullptr && capacity > 0)) return -2;
  if (!IsSortedOperand(a, countA) || !IsSortedOperand(b, countB)) return -2;
  Operand operandA(a, countA);
  Operand operandB(b, countB);
  RangeWriter writer(out, capacity);
  combine(operandA, operandB, writer);
  const int64_t count = writer.Finish();
  // Neither operation can give more ranges than the operands hold together.
  if (count > int64_t{countA} + countB) return ReportInconsistency();
  return static_cast<int32_t>(count);
}

}  // namespace
}  // namespace quadix

extern "C" {

int32_t QuadixF13(KeyRange* out, int32_t capacity, const KeyRange* a, int32_t countA, const KeyRange* b,
                  int32_t countB) {
  return quadix::Combine(quadix::Difference, out, capacity, a, countA, b, countB);
}

int32_t QuadixF14(KeyRange* out, int32_t capacity, const KeyRange* a, int32_t countA, const KeyRange* b,
                  int32_t countB) {
  return quadix::Combine(quadix::Union, out, capacity, a, countA, b, countB);
}

int32_t QuadixF15(KeyRange* out, int32_t capacity, const KeyRange* a, int32_t countA, const KeyRange* b,
                  int32_t countB) {
  return quadix::Combine(quadix::Intersection, out, capacity, a, countA, b, countB);
}
}
