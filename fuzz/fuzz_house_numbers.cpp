// House-number ranges: the input is a side code (two bytes), a segment count and a number
// (one byte each, then four bytes), then the value and the text split at the first '|'. The
// decoding must agree across the four side codes, give numbers of 0 and above, and leave the
// output alone when it fails; the range list built over the segments must be ordered, free of
// repeats and inside the decoded sides; the locator's choice must be a segment whose range
// holds the number.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <tuple>
#include <vector>

#include "address/house_numbers.h"

namespace {

using kavio::HouseRange;
constexpr std::size_t kHeader = 8;
constexpr int kMaxSegments = 8;

void Check(bool ok) {
  if (!ok) std::abort();
}

std::array<int32_t, 4> Of(const HouseRange& r) { return {r.from1, r.to1, r.from2, r.to2}; }

// The side codes as turns of the "-+" order.
void CheckSideCodes(std::string_view value, std::string_view text, const HouseRange& plain) {
  const std::array<int32_t, 4> p = Of(plain);
  const struct {
    const char* code;
    std::array<int32_t, 4> expected;
  } turns[] = {{"++", {p[1], p[0], p[3], p[2]}}, {"--", {p[2], p[3], p[0], p[1]}}, {"+-", {p[3], p[2], p[1], p[0]}}};
  for (const auto& t : turns) {
    HouseRange r;
    Check(kavio::DecodeHouseNumberRange(t.code, value, text, r) == 1);
    Check(Of(r) == t.expected);
  }
}

bool Holds(int32_t from, int32_t to, int32_t number) {
  return from >= 1 && to >= 1 && number >= std::min(from, to) && number <= std::max(from, to);
}

void CheckRangeList(const HouseRange& range, int segments) {
  std::vector<kavio::HouseRangeEntry> entries;
  for (int s = 0; s < segments; ++s) kavio::AddHouseRangeEntries(range, 0, s, entries);
  kavio::OrderHouseRanges(entries);
  const int32_t lowest = std::min({range.from1, range.to1, range.from2, range.to2});
  const int32_t highest = std::max({range.from1, range.to1, range.from2, range.to2});
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Check(entries[i].low <= entries[i].high && entries[i].low >= lowest && entries[i].high <= highest);
    Check(entries[i].segment >= 0 && entries[i].segment < segments);
    if (i > 0) {
      Check(std::tie(entries[i - 1].low, entries[i - 1].high, entries[i - 1].segment) <
            std::tie(entries[i].low, entries[i].high, entries[i].segment));
    }
  }
}

void CheckChoice(const HouseRange& range, int segments, int32_t number) {
  std::vector<kavio::SegmentHouseRange> ranges;
  for (int s = 0; s < segments; ++s) ranges.push_back({s, range, true});
  for (const bool parity : {true, false}) {
    const int32_t chosen = kavio::ChooseHouseSegment(ranges, number, parity);
    const bool held = Holds(range.from1, range.to1, number) || Holds(range.from2, range.to2, number);
    if (!held) Check(chosen == -1);
    // Without the parity test any side holding the number gives a hit.
    if (!parity && held) Check(chosen >= 0);
    Check(chosen >= -1 && chosen < segments);
  }
  Check(kavio::ProportionalHouseHit(number, range.from1, range.to1, segments) < segments);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  const std::string_view side(reinterpret_cast<const char*>(data), 2);
  const int segments = 1 + data[2] % kMaxSegments;
  int32_t number = 0;
  std::memcpy(&number, data + 3, sizeof number);
  const std::string_view rest(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
  const std::size_t bar = rest.find('|');
  const std::string_view value = rest.substr(0, bar);
  const std::string_view text = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);

  HouseRange out{-5, -5, -5, -5};
  if (kavio::DecodeHouseNumberRange(side, value, text, out) != 1) {
    Check(Of(out) == (std::array<int32_t, 4>{-5, -5, -5, -5}));
    return 0;
  }
  for (const int32_t n : Of(out)) Check(n >= 0);
  HouseRange plain;
  Check(kavio::DecodeHouseNumberRange("-+", value, text, plain) == 1);
  CheckSideCodes(value, text, plain);
  CheckRangeList(out, segments);
  CheckChoice(out, segments, number);
  return 0;
}
