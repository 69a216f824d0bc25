/*
 * Turns the range attributes of street segments into house numbers for both sides, and works on
 * the lists built from them. DecodeHouseNumberRange splits the text into up to four items, lets
 * the first byte of the value choose how they become two from-to pairs, and applies the side code
 * last. AddHouseRangeEntries collects decoded ranges as low-high entries; OrderHouseRanges belongs
 * after the last of them, since it sorts the whole list and shares out equal ranges.
 * ChooseHouseSegment goes from a typed number back to a segment. Nothing is kept between calls.
 */
#include "address/house_numbers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

namespace kavio {
namespace {

using Items = std::array<int64_t, 4>;
constexpr int kMaxItems = 4;
constexpr char kFourNumberForm = 'A';
constexpr char kSeparator = '\\';
constexpr int64_t kHundred = 100;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

// Letters stand for numbers: the first two items count from 'A' (small letters from 'H'), the
// second one in steps of 2; the last two give odd numbers (A = 1, B = 3).
int64_t LetterItem(char c, int index) {
  const bool upper = IsUpper(c);
  if (index < 2) {
    const int64_t distance = c - (upper ? 'A' : 'H');
    return index == 0 ? distance : 2 * distance;
  }
  // Small letters carry on where the capitals end: 'Z' gives 2 * 90 - 129 = 51 and 'a' gives 2 *
  // 97 - 141 = 53.
  return 2 * int64_t{c} - (upper ? 129 : 141);
}

struct ParsedItems {
  Items items{};
  int count = 0;  // items begun
};

// Digits build the current item; a letter is an item of its own; every other byte moves on to
// the next item. Bytes after the fourth item are not read.
std::optional<ParsedItems> ParseItems(std::string_view text) {
  // "12C5" gives the items 12, 4, 5, 0 and a count of 3. An empty item stays 0 and is not counted,
  // so "5\\7" gives 5, 0, 7 with a count of 2.
  ParsedItems parsed;
  int index = 0;
  int digits = 0;
  for (const char c : text) {
    if (index >= kMaxItems) break;
    if (IsDigit(c)) {
      if (digits == 0) ++parsed.count;
      // Leading zeros count towards the limit too. It keeps an item below ten million, so the
      // later products with a block size fit easily in 64 bits.
      if (++digits > kMaxHouseItemDigits) return std::nullopt;
      parsed.items[index] = parsed.items[index] * 10 + (c - '0');
      continue;
    }
    if (IsUpper(c) || IsLower(c)) {
      // A letter straight after digits ends that number and takes the next slot; behind a fourth
      // number there is no slot left and the letter is dropped.
      if (digits > 0 && ++index >= kMaxItems) break;
      parsed.items[index] = LetterItem(c, index);
      ++parsed.count;
    }
    ++index;
    digits = 0;
  }
  return parsed;
}

// "a\b\c\d": four decimal numbers (an empty one reads 0); anything else is malformed.
std::optional<Items> ParseFourNumbers(std::string_view text) {
  Items items{};
  for (int i = 0; i < kMaxItems; ++i) {
    const std::size_t end = text.find(kSeparator);
    // Only the fourth field may lack a separator. If it has one, the field ends there and the rest
    // of the text is ignored.
    if (end == std::string_view::npos && i < kMaxItems - 1) return std::nullopt;
    const std::string_view field = text.substr(0, end);
    if (field.size() > kMaxHouseItemDigits) return std::nullopt;
    for (const char c : field) {
      if (!IsDigit(c)) return std::nullopt;
      items[i] = items[i] * 10 + (c - '0');
    }
    if (end != std::string_view::npos) text.remove_prefix(end + 1);
  }
  return items;
}

int DigitAt(std::string_view value, std::size_t at) {
  return at < value.size() && value[at] >= '1' && value[at] <= '9' ? value[at] - '0' : 0;
}

Items FromBlock(const HouseBlock& b) { return {b.from1, b.to1, b.from2, b.to2}; }

// Forms giving a start and a length ("G" to "R").
Items DecodeStartLength(char letter, std::string_view value, Items i, int count) {
  constexpr unsigned char kFirstPlusOne = 'O';
  // The second byte of the value extends the length only when exactly two items were begun: '1' to
  // '9' add hundreds, bytes from 'O' up add 1.
  if (count == 2) {
    if (const int digit = DigitAt(value, 1)) {
      i[1] += digit * kHundred;
    } else if (value.size() > 1 && static_cast<unsigned char>(value[1]) >= kFirstPlusOne) {
      i[1] += 1;
    }
  }
  // For 'G', 'J' and 'Q' the start is counted in hundreds: value "G2" with text "3\48" gives 300
  // to 300 + 48 + 200 = 548.
  const int64_t from = (letter == 'G' || letter == 'J' || letter == 'Q') ? i[0] * kHundred : i[0];
  const int64_t to = from + i[1];
  switch (letter) {
    case 'G':
    case 'H': return {from, to, i[2], i[3]};
    case 'I':
    case 'J': return {from, to, from + 1, to - 1};
    default:  // 'Q', 'R'
      return {from, to, from + 1, to + 1};
  }
}

// Forms giving a start and three offsets ("D", "E", "F", "V"); the second byte of the value
// adds hundreds to the offsets.
Items DecodeStartOffsets(char letter, std::string_view value, const Items& i, int count) {
  const int64_t from = letter == 'E' ? i[0] * kHundred : i[0];
  int64_t o1 = i[1], o2 = i[2], o3 = i[3];
  const char c = value.size() > 1 ? value[1] : '\0';
  if (count == 4) {
    if (const int digit = DigitAt(value, 1)) {
      o1 += digit * kHundred;
      o3 += digit * kHundred;
    } else if (c >= 'B' && c <= 'L') {
      o2 += (c - 'A') * kHundred;
      o3 += (c - 'A') * kHundred;
    } else if (c >= 'R' && c <= 'Z') {
      o1 += (c - 'Q') * kHundred;
    } else if (c >= 'b' && c <= 'l') {
      o2 += (c - 'a') * kHundred;
    } else if (c >= 'r' && c <= 'z') {
      o3 += (c - 'q') * kHundred;
    }
  } else if (count == 3) {
    if (c == 'P') o3 = o1 + 1;
    if (c == 'M') o3 = o1 - 1;
  }
  if (letter == 'V') {
    // The old second offset is saved because both new ones need the items as read: offsets 98, 2,
    // 4 become 98, 98 + 4 + 1 = 103 and 98 + 2 + 1 = 101.
    const int64_t old2 = o2;
    o2 = o1 + o3 + 1;
    o3 = o1 + old2 + 1;
  } else if (letter == 'F') {
    // Each offset builds on the one before, so the order matters: 48, 3, 50 become 48, 51 and 51 +
    // 50 + 1 = 102.
    o2 += o1;
    o3 = o2 + o3 + 1;
  }
  return {from, from + o1, from + o2, from + o3};
}

Items DecodeCompact(std::string_view value, const ParsedItems& parsed) {
  const Items& i = parsed.items;
  const char letter = value[0];
  switch (letter) {
    case 'B':
    case 'K': {
      Items r = FromBlock(ExpandHouseBlock(i[0], letter == 'B' ? 100 : 50));
      // These two forms describe one side only; zeros mark the other as having no numbers.
      r[2] = r[3] = 0;
      return r;
    }
    case 'C': return FromBlock(ExpandHouseBlock(i[0], 100));
    case 'L': return FromBlock(ExpandHouseBlock(i[0], 50));
    case 'M': return FromBlock(ExpandHouseBlock(i[0], 1000));
    case 'T': return FromBlock(ExpandHouseBlock(i[0], 200));
    case 'U': {
      const int64_t base = i[0] * kHundred;
      // Side 2 lies in the next hundred and runs downwards: item 3 gives 300 to 398 and 498 to
      // 400.
      return {base, base + 98, base + 198, base + 100};
    }
    case 'G':
    case 'H':
    case 'I':
    case 'J':
    case 'Q':
    case 'R': return DecodeStartLength(letter, value, i, parsed.count);
    case 'D':
    case 'E':
    case 'F':
    case 'V': return DecodeStartOffsets(letter, value, i, parsed.count);
    default: return i;
  }
}

// The side code turns each pair round (first character '+') and exchanges the sides (second
// character '-').
std::optional<Items> ApplySideCode(std::string_view sideCode, const Items& r) {
  if (sideCode == "-+") return Items{r[0], r[1], r[2], r[3]};
  if (sideCode == "++") return Items{r[1], r[0], r[3], r[2]};
  if (sideCode == "--") return Items{r[2], r[3], r[0], r[1]};
  // Both changes at once: 1, 99, 2, 98 becomes 98, 2, 99, 1.
  if (sideCode == "+-") return Items{r[3], r[2], r[1], r[0]};
  return std::nullopt;
}

}  // namespace

HouseBlock ExpandHouseBlock(int64_t firstItem, int64_t blockSize) {
  // With a size of 100, block 0 gives 1 to 99 and 2 to 98, while block 3 gives 300 to 398 and 301
  // to 399. Side 1 is therefore odd in block 0 and even in later ones when the size is even.
  if (firstItem == 0) return {1, blockSize - 1, 2, blockSize - 2};
  const int64_t base = firstItem * blockSize;
  return {base, base + blockSize - 2, base + 1, base + blockSize - 1};
}

int DecodeHouseNumberRange(std::string_view sideCode, std::string_view value, std::string_view text, HouseRange& out) {
  if (value.empty()) return 0;
  Items results{};
  if (value[0] == kFourNumberForm) {
    const auto numbers = ParseFourNumbers(text);
    if (!numbers) return 0;
    results = *numbers;
  } else {
    const auto parsed = ParseItems(text);
    if (!parsed) return 0;
    results = DecodeCompact(value, *parsed);
    // Offsets such as "to - 1" can fall below zero for a start of 0; such a result becomes 0, the
    // mark for no numbers.
    for (int64_t& r : results) r = r < 0 ? 0 : r;
  }
  const auto sides = ApplySideCode(sideCode, results);
  if (!sides) return 0;
  for (const int64_t r : *sides) {
    if (r > std::numeric_limits<int32_t>::max()) return 0;
  }
  // Written only once every check has passed, so a failed call leaves the caller's range as it
  // was.
  out = {static_cast<int32_t>((*sides)[0]), static_cast<int32_t>((*sides)[1]), static_cast<int32_t>((*sides)[2]),
         static_cast<int32_t>((*sides)[3])};
  return 1;
}

namespace {

bool SortsBefore(const HouseRangeEntry& a, const HouseRangeEntry& b) {
  return std::tie(a.low, a.high, a.record, a.segment) < std::tie(b.low, b.high, b.record, b.segment);
}

bool SameNumbers(const HouseRangeEntry& a, const HouseRangeEntry& b) { return a.low == b.low && a.high == b.high; }

void SortUnique(std::vector<HouseRangeEntry>& entries) {
  // The order compares all four fields, which puts equal entries side by side, as std::unique
  // needs.
  std::sort(entries.begin(), entries.end(), SortsBefore);
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
}

// Entries [first, last) share one range; the numbers are split between them in steps of 2.
void ShareRange(std::vector<HouseRangeEntry>::iterator first, std::vector<HouseRangeEntry>::iterator last) {
  const int64_t n = last - first;
  const int64_t from = first->low, to = first->high;
  // Rounded down to an even step: 1 to 99 among three gives 98 / 6 * 2 = 32, hence 1-33, 35-65 and
  // 67-99. The last entry takes the remainder.
  const int64_t step = (to - from) / (2 * n) * 2;
  if (step == 0) {
    // Equal copies of the first entry collapse into one in the SortUnique that ends
    // OrderHouseRanges.
    std::fill(first + 1, last, *first);
    return;
  }
  int64_t end = from + step;
  first->high = static_cast<int32_t>(end);
  for (auto it = first + 1; it != last; ++it) {
    it->low = static_cast<int32_t>(end + 2);
    end = it + 1 == last ? to : end + step;
    it->high = static_cast<int32_t>(end);
  }
}

bool SideHolds(int32_t from, int32_t to, int32_t number, bool parity) {
  if (from < 1 || to < 1) return false;
  if (number < std::min(from, to) || number > std::max(from, to)) return false;
  return !parity || from % 2 == number % 2;
}

}  // namespace

void AddHouseRangeEntries(const HouseRange& range, int32_t record, int32_t segment,
                          std::vector<HouseRangeEntry>& entries) {
  const std::array<std::pair<int32_t, int32_t>, 2> sides{{{range.from1, range.to1}, {range.from2, range.to2}}};
  for (const auto& [from, to] : sides) {
    if (from == 0 || to == 0) continue;
    const HouseRangeEntry entry{std::min(from, to), std::max(from, to), record, segment};
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
  }
}

void OrderHouseRanges(std::vector<HouseRangeEntry>& entries) {
  SortUnique(entries);
  for (auto first = entries.begin(); first != entries.end();) {
    const auto last =
        std::find_if_not(first, entries.end(), [&](const HouseRangeEntry& e) { return SameNumbers(e, *first); });
    if (last - first > 1) ShareRange(first, last);
    first = last;
  }
  // Sharing changes the low numbers, so a later part may now belong behind entries of another
  // range; the list is sorted again.
  SortUnique(entries);
}

std::string HouseRangeRowText(const HouseRangeEntry& entry) {
  char text[32];
  std::snprintf(text, sizeof text, "%5d %5d", entry.low, entry.high);
  return text;
}

std::string HouseRangeResultText(const HouseRangeEntry& entry) {
  if (entry.low == entry.high) return std::to_string(entry.low);
  return std::to_string(entry.low) + "-" + std::to_string(entry.high);
}

int32_t ProportionalHouseHit(int64_t number, int64_t from, int64_t to, int32_t hits) {
  if (hits < 1 || to == from) return 0;
  // Number 51 in 1 to 101 with 4 hits gives 50 * 4 / 100 = 2, the third hit. In a falling range
  // both differences are negative and the quotient still counts from `from`. The far end would
  // give `hits`, hence the clamp.
  const int64_t index = (number - from) * hits / (to - from);
  return static_cast<int32_t>(std::clamp<int64_t>(index, 0, hits - 1));
}

int32_t ChooseHouseSegment(std::span<const SegmentHouseRange> ranges, int32_t number, bool parity) {
  std::vector<int32_t> hits;
  int64_t from = 0, to = 0;
  auto test = [&](const SegmentHouseRange& r, int32_t sideFrom, int32_t sideTo) {
    if (!SideHolds(sideFrom, sideTo, number, parity)) return false;
    hits.push_back(r.segment);
    from = sideFrom;
    to = sideTo;
    return true;
  };
  for (const auto& r : ranges) {
    if (!parity && !r.plainText) continue;
    const bool first = test(r, r.range.from1, r.range.to1);
    // Without parity a segment can enter the hits twice, once for each side, and then weighs
    // double in the choice.
    if (!first || !parity) test(r, r.range.from2, r.range.to2);
  }
  if (hits.empty()) return -1;
  return hits[ProportionalHouseHit(number, from, to, static_cast<int32_t>(hits.size()))];
}

}  // namespace kavio
