// Records of the attached connectivity file kept by their offset. Expansion
// looks up several records at every node, so the table is open-addressed
// with a multiplicative hash (no division, one probe mostly) and keeps its
// values in one dense array. Offsets are never 0, which marks a free slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace pathwerk {

template <class T>
class ConnMemo {
 public:
  // The value kept for offset, or null. Valid until the next put or clear.
  T* find(uint32_t offset) {
    if (slots_.empty()) return nullptr;
    for (size_t i = slotOf(offset);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.offset == offset) return &values_[s.index];
      if (s.offset == 0) return nullptr;
    }
  }

  // Keeps value for offset (not kept yet), emptying the table first when it
  // holds limit values or more: the kept value, valid until the next put or
  // clear.
  T& put(uint32_t offset, T value, size_t limit) {
    if (values_.size() >= limit) clear();
    if (2 * (values_.size() + 1) > slots_.size()) grow();
    size_t i = slotOf(offset);
    while (slots_[i].offset != 0) i = (i + 1) & mask_;
    slots_[i] = Slot{offset, static_cast<uint32_t>(values_.size())};
    values_.push_back(std::move(value));
    return values_.back();
  }

  // The value at index, or null past the last one. A value keeps its index
  // until the table is emptied, so an index remembered elsewhere is a hint
  // that the caller checks against the value.
  T* at(uint32_t index) { return index < values_.size() ? &values_[index] : nullptr; }
  uint32_t indexOf(const T& value) const { return static_cast<uint32_t>(&value - values_.data()); }

  void clear() {
    values_.clear();
    slots_.assign(slots_.size(), Slot{});
  }

  size_t size() const { return values_.size(); }

 private:
  struct Slot {
    uint32_t offset = 0;
    uint32_t index = 0;
  };
  static constexpr size_t kFirstSlots = 1024;
  static constexpr uint32_t kGolden = 0x9e3779b1u;

  size_t slotOf(uint32_t offset) const { return (offset * kGolden) >> shift_; }

  void grow() {
    const size_t count = slots_.empty() ? kFirstSlots : 2 * slots_.size();
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(count, Slot{});
    mask_ = count - 1;
    shift_ = 32;
    for (size_t c = count; c > 1; c >>= 1) --shift_;
    for (const Slot& s : old) {
      if (s.offset == 0) continue;
      size_t i = slotOf(s.offset);
      while (slots_[i].offset != 0) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  std::vector<T> values_;
  size_t mask_ = 0;
  int shift_ = 32;
};

}  // namespace pathwerk
