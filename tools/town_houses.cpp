/*
 * Numbers the houses of a street's blocks, writes the numbers as attribute text and finds a house
 * from a table of blocks. blockRange works out both sides' ranges in point order; houseTriple
 * writes them in full or leaves the shorter forms to compactText. compactText does not call
 * blockRange, so a change to a form's numbers has to be made in both. houseAt reads the stored
 * ranges and never parses a triple.
 */
#include "town_houses.h"

#include <algorithm>
#include <stdexcept>

namespace townmap {

namespace {

constexpr int32_t kNumbersPerBlock = 100;
constexpr int32_t kLastEven = 98, kLastOdd = 99, kHalf = 48;
const char* const kSideCodes[] = {"-+", "++", "--", "+-"};
constexpr const char* kPlainSides = "-+";  // side 1 = a..b, side 2 = c..d

int32_t baseOf(int block) { return kNumbersPerBlock * (block + 1); }

std::string joined(std::initializer_list<int32_t> items) {
  std::string text;
  for (int32_t n : items) text += (text.empty() ? "" : "\\") + std::to_string(n);
  return text;
}

// The text a, b, c, d of the full form that the side code turns into r.
std::string fullText(const HouseRange& r, const std::string& sideCode) {
  // "++" swaps the ends of each side, "--" swaps the sides and "+-" does both: 100..198 and
  // 101..199 become 199\101\198\100.
  if (sideCode == "++") return joined({r.to1, r.from1, r.to2, r.from2});
  if (sideCode == "--") return joined({r.from2, r.to2, r.from1, r.to1});
  if (sideCode == "+-") return joined({r.to2, r.from2, r.to1, r.from1});
  return joined({r.from1, r.to1, r.from2, r.to2});
}

// The compact form's text for block k, decoding to blockRange(form, k).
std::string compactText(HouseForm form, int block) {
  const int32_t base = baseOf(block);
  switch (form) {
    case HouseForm::kHundredBlock: return std::to_string(block + 1);
    case HouseForm::kHalfBlock: return std::to_string(2 * (block + 1));
    case HouseForm::kHundredSpan: return joined({block + 1, kLastEven, base + 1, base + kLastOdd});
    case HouseForm::kSpan: return joined({base, kLastEven});
    case HouseForm::kOffsets: return joined({base, kLastEven, 1, kLastOdd});
    // from1 = base + 1, to1 = from1 + 48; side 2 from from1 + 48 + 0 + 1 to from1 + 48 + 48 + 1.
    case HouseForm::kCrossedOffsets: return joined({base + 1, kHalf, kHalf, 0});
    case HouseForm::kFull: break;
  }
  throw std::logic_error("the full form has no compact text");
}

bool holds(int32_t from, int32_t to, int32_t number, bool parity) {
  if (from < 1 || to < 1) return false;
  if (parity && from % 2 != number % 2) return false;
  return number >= std::min(from, to) && number <= std::max(from, to);
}

// The locator's choice on one block: the hits of its segments, then the
// one in proportion to the number's place in the last hit's range.
std::optional<HouseSpot> spotOnBlock(const HouseBlock& b, int32_t number, bool parity) {
  const HouseRange& r = b.range;
  std::vector<int> hits;
  int32_t from = 0, to = 0;
  for (int s = 0; s + 1 < static_cast<int>(b.points.size()); ++s) {
    const bool side1 = holds(r.from1, r.to1, number, parity);
    if (side1) hits.push_back(s), from = r.from1, to = r.to1;
    // With parity on, side 2 is tried only if side 1 missed; with it off, both sides may add the
    // same segment.
    if ((!side1 || !parity) && holds(r.from2, r.to2, number, parity)) hits.push_back(s), from = r.from2, to = r.to2;
  }
  if (hits.empty()) return std::nullopt;
  const int64_t count = static_cast<int64_t>(hits.size());
  int64_t i = to == from ? 0 : (int64_t{number} - from) * count / (int64_t{to} - from);
  // With two segments on 100..198, 148 gives 96 / 98 = 0 and 150 gives 100 / 98 = 1; 198 itself
  // gives 2, which the clamp brings back to 1.
  i = std::clamp<int64_t>(i, 0, count - 1);
  const int segment = hits[static_cast<size_t>(i)];
  const BinPoint p = b.points[static_cast<size_t>(segment)], q = b.points[static_cast<size_t>(segment) + 1];
  return HouseSpot{
      &b, segment,
      BinPoint{static_cast<int32_t>((int64_t{p.x} + q.x) >> 1), static_cast<int32_t>((int64_t{p.y} + q.y) >> 1)}};
}

}  // namespace

HouseRange blockRange(HouseForm form, int block, bool reversed) {
  const int32_t base = baseOf(block);
  HouseRange r{base, base + kLastEven, base + 1, base + kLastOdd};
  if (form == HouseForm::kHalfBlock) r = {base, base + kHalf, 0, 0};
  if (form == HouseForm::kSpan) r.to2 = base + kLastEven - 1;
  // Block 0 gives 101..149 and 150..198, so here side 1 is the odd one.
  if (form == HouseForm::kCrossedOffsets) r = {base + 1, base + 1 + kHalf, base + kHalf + 2, base + 2 * kHalf + 2};
  if (reversed) r = {r.to1, r.from1, r.to2, r.from2};
  return r;
}

std::string houseTriple(int priority, HouseForm form, int block, bool reversed, const std::string& sideCode) {
  const std::string code = std::to_string(priority) + "2B";
  if (form == HouseForm::kFull) return code + sideCode + "|A|" + fullText(blockRange(form, block, reversed), sideCode);
  if (reversed) throw std::logic_error("only the full form runs against its points");
  return code + kPlainSides + "|" + static_cast<char>(form) + "|" + compactText(form, block);
}

// % keeps the sign of a negative line, hence the added 4: line -3 gives index 1, "++".
std::string sideCodeOfLine(int line) { return kSideCodes[((line % 4) + 4) % 4]; }

std::optional<HouseSpot> houseAt(const std::vector<HouseBlock>& blocks, const std::string& city,
                                 const std::string& street, int32_t number) {
  // Every matching block is tried with parity before any is tried without, so a block on the right
  // side wins; 125 on a block with only 100..148 is found in the second pass. The result points
  // into blocks, which must outlive it.
  for (bool parity : {true, false}) {
    for (const HouseBlock& b : blocks) {
      if (b.city != city || b.street != street) continue;
      if (auto spot = spotOnBlock(b, number, parity)) return spot;
    }
  }
  return std::nullopt;
}

}  // namespace townmap
