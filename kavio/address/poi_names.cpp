/*
 * Builds, sorts and searches the point-of-interest list, whose entries carry a map index in front
 * of the name. PoiNamePart defines what counts as the name, and sorting, lookup and candidate
 * search all go through it. SortPoiEntries must run first: PoiCandidates relies on equal names
 * lying together, and ExchangeOrderOfName also needs the original places that the sort records.
 */
#include "address/poi_names.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>
#include <utility>

#include "address/letter_candidates.h"
#include "address/name_candidates.h"

namespace kavio {

namespace {

// Must agree with the "%4d" in PoiListEntry: the name starts right behind these characters.
constexpr std::size_t kMapDigits = 4;
constexpr char16_t kFieldEnd = u'!';
constexpr int kDecimalBase = 10;

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return UpperCase(x) == UpperCase(y); });
}

// The name must be at least as long as the typed text, which PoiCandidates checks first. Folding
// applies to the name alone, so a typed plain letter finds an accented one, but a typed accent
// does not find a plain letter.
bool BeginsWithTyped(std::u16string_view name, std::u16string_view typed) {
  const std::u16string_view head = name.substr(0, typed.size());
  return SameIgnoringCase(head, typed) ||
         std::equal(head.begin(), head.end(), typed.begin(),
                    [](char16_t x, char16_t t) { return UpperFolded(x) == UpperCase(t); });
}

std::vector<CString> EveryNameOnce(std::span<const CString> sorted) {
  std::vector<CString> candidates;
  for (const CString& entry : sorted) {
    if (static_cast<int>(candidates.size()) >= kMaxNameCandidates) break;
    const std::u16string_view name = PoiNamePart(entry);
    // Comparing with the last name taken is enough because equal names are neighbours. The
    // comparison is exact, so "Cafe" and "CAFE" both stay.
    if (!candidates.empty() && candidates.back().str() == name) continue;
    candidates.emplace_back(name);
  }
  return candidates;
}

}  // namespace

// The index must fit in four characters, or the name would no longer start at the fifth.
CString PoiListEntry(int map, std::string_view text) {
  char prefix[16];
  const int length = std::snprintf(prefix, sizeof prefix, "%4d", map);
  std::u16string wide(static_cast<std::size_t>(length) + text.size(), u' ');
  // 8-bit names widen one to one, so that names compare by their byte codes.
  auto out = std::transform(prefix, prefix + length, wide.begin(),
                            [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
  // Without the step through unsigned char, a byte such as 0xE9 could widen to 0xFFE9 where char
  // is signed, and sort in the wrong place.
  std::transform(text.begin(), text.end(), out,
                 [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
  return CString(std::move(wide));
}

std::string NarrowPoiText(std::u16string_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (char16_t ch : text) narrow += static_cast<char>(ch);
  return narrow;
}

int PoiEntryMap(const CString& entry) {
  const std::u16string_view digits = std::u16string_view(entry.str()).substr(0, kMapDigits);
  int map = -1;
  for (char16_t ch : digits) {
    // Padding is skipped only before the first digit: "  12" gives 1, then 12, but "1 2 " gives
    // -1, as do four spaces.
    if (ch == u' ' && map < 0) continue;
    if (ch < u'0' || ch > u'9') return -1;
    map = std::max(map, 0) * kDecimalBase + (ch - u'0');
  }
  return map;
}

// The result is a view into the entry and is valid only while that entry is neither changed nor
// moved. Without a '!' the name runs to the end.
std::u16string_view PoiNamePart(const CString& entry) {
  std::u16string_view text = entry.str();
  if (text.size() <= kMapDigits) return {};
  text.remove_prefix(kMapDigits);
  return text.substr(0, text.find(kFieldEnd));
}

// Each name is cut once, not at every comparison; the entries are moved, not copied, once
// the views into them are no longer needed.
SortedPoiEntries SortPoiEntries(std::vector<CString> list) {
  std::vector<std::pair<std::u16string_view, std::size_t>> keys;
  keys.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) keys.emplace_back(PoiNamePart(list[i]), i);
  // Equal names keep their list order through the places, as a stable sort would keep them.
  std::sort(keys.begin(), keys.end());
  SortedPoiEntries sorted;
  sorted.listPlaces.reserve(list.size());
  // listPlaces[k] is where sorted entry k stood in the original list: names C, A, B give 1, 2, 0.
  for (const auto& key : keys) sorted.listPlaces.push_back(key.second);
  sorted.entries.reserve(list.size());
  for (std::size_t place : sorted.listPlaces) sorted.entries.push_back(std::move(list[place]));
  return sorted;
}

// The entries of the name lie together in the sorted list and every smaller name before
// them, so the pass compares places, not names.
std::vector<std::size_t> ExchangeOrderOfName(const SortedPoiEntries& sorted, std::u16string_view name) {
  const auto byName = [](const CString& entry, std::u16string_view n) { return PoiNamePart(entry) < n; };
  const auto first = std::lower_bound(sorted.entries.begin(), sorted.entries.end(), name, byName);
  // A name that is not in the list leaves begin equal to end, and the result is empty.
  std::size_t end = static_cast<std::size_t>(first - sorted.entries.begin());
  const std::size_t begin = end;
  while (end < sorted.entries.size() && PoiNamePart(sorted.entries[end]) == name) ++end;
  // Inverts listPlaces, so that the loop below can walk the entries in their original order while
  // seeing only sorted places.
  std::vector<std::size_t> sortedPlace(sorted.listPlaces.size());
  for (std::size_t k = 0; k < sorted.listPlaces.size(); ++k) sortedPlace[sorted.listPlaces[k]] = k;
  std::deque<std::size_t> queue;
  for (std::size_t k : sortedPlace) {
    if (k >= begin && k < end) {
      queue.push_back(k);
    } else if (k < begin && !queue.empty()) {
      // For the list B1, B2, A and the name B, the sorted places are 1, 2, 0. B1 and B2 queue as
      // 1, 2, then A moves the front back, giving 2, 1. The results index sorted.entries.
      queue.push_back(queue.front());
      queue.pop_front();
    }
  }
  return {queue.begin(), queue.end()};
}

std::vector<CString> PoiCandidates(std::u16string_view typed, std::span<const CString> sorted) {
  if (typed.empty()) return EveryNameOnce(sorted);
  std::vector<CString> candidates;
  std::optional<std::u16string_view> previous;
  for (const CString& entry : sorted) {
    if (static_cast<int>(candidates.size()) >= kMaxNameCandidates) break;
    const std::u16string_view name = PoiNamePart(entry);
    // Too short a name is passed over without becoming `previous`, so it does not separate two
    // spellings of a longer one.
    if (name.size() < typed.size() || (previous && SameIgnoringCase(name, *previous))) continue;
    previous = name;
    // The scan goes on after a mismatch, since accented names sort by code far behind the plain
    // letters they fold to.
    if (BeginsWithTyped(name, typed)) candidates.emplace_back(name);
  }
  return candidates;
}

}  // namespace kavio
