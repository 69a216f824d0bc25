#include "address/poi_names.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>

#include "address/letter_candidates.h"
#include "address/name_candidates.h"

namespace kavio {

namespace {

constexpr std::size_t kMapDigits = 4;
constexpr char16_t kFieldEnd = u'!';
constexpr int kDecimalBase = 10;

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           return UpperCase(x) == UpperCase(y);
         });
}

bool BeginsWithTyped(std::u16string_view name, std::u16string_view typed) {
  const std::u16string_view head = name.substr(0, typed.size());
  return SameIgnoringCase(head, typed) ||
         std::equal(head.begin(), head.end(), typed.begin(), [](char16_t x, char16_t t) {
           return UpperFolded(x) == UpperCase(t);
         });
}

std::vector<CString> EveryNameOnce(std::span<const CString> sorted) {
  std::vector<CString> candidates;
  for (const CString& entry : sorted) {
    if (static_cast<int>(candidates.size()) >= kMaxNameCandidates) break;
    const std::u16string_view name = PoiNamePart(entry);
    if (!candidates.empty() && candidates.back().str() == name) continue;
    candidates.emplace_back(name);
  }
  return candidates;
}

}  // namespace

CString PoiListEntry(int map, std::string_view text) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%4d", map);
  std::u16string wide;
  wide.reserve(kMapDigits + text.size());
  // 8-bit names widen one to one, so that names compare by their byte codes.
  for (const char* p = prefix; *p; ++p) wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
  for (char c : text) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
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
    if (ch == u' ' && map < 0) continue;
    if (ch < u'0' || ch > u'9') return -1;
    map = std::max(map, 0) * kDecimalBase + (ch - u'0');
  }
  return map;
}

std::u16string_view PoiNamePart(const CString& entry) {
  std::u16string_view text = entry.str();
  if (text.size() <= kMapDigits) return {};
  text.remove_prefix(kMapDigits);
  return text.substr(0, text.find(kFieldEnd));
}

std::vector<CString> SortPoiEntries(std::span<const CString> raw) {
  std::vector<CString> sorted(raw.begin(), raw.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CString& a, const CString& b) { return PoiNamePart(a) < PoiNamePart(b); });
  return sorted;
}

std::vector<std::size_t> ExchangeOrderOfName(std::span<const CString> raw, std::u16string_view name) {
  std::deque<std::size_t> queue;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const std::u16string_view part = PoiNamePart(raw[i]);
    if (part == name) {
      queue.push_back(i);
    } else if (part < name && !queue.empty()) {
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
    if (name.size() < typed.size() || (previous && SameIgnoringCase(name, *previous))) continue;
    previous = name;
    if (BeginsWithTyped(name, typed)) candidates.emplace_back(name);
  }
  return candidates;
}

}  // namespace kavio
