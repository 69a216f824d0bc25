/*
 * Filters a list of names down to those whose compared field begins with the typed text. Field
 * cuts the part to compare out of each name, and MatchCandidateIndices walks the list once,
 * dropping repeats and testing each field plain and then accent-folded. MatchCandidates turns the
 * resulting places into texts. Repeats are found by looking at the preceding name alone, so the
 * list should be sorted first, as SortUnique does.
 */
#include "address/name_candidates.h"

#include <algorithm>

namespace kavio {

namespace {

constexpr size_t kFromFifthStart = 4;
constexpr char16_t kFieldEnd = u'!';

// For kFromFifth, "ABC Main!12" loses four characters and ends at the '!', giving "Main"; a name
// of four characters or fewer gives an empty field. Without a '!' the field runs to the end.
std::u16string_view Field(std::u16string_view name, NameField field) {
  if (field == NameField::kFromFifth) {
    if (name.size() <= kFromFifthStart) return {};
    name.remove_prefix(kFromFifthStart);
  }
  if (field != NameField::kWhole) name = name.substr(0, name.find(kFieldEnd));
  return name;
}

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperCase(a[i]) != UpperCase(b[i])) return false;
  return true;
}

bool BeginsWith(std::u16string_view field, std::u16string_view typed, bool folded) {
  if (field.size() < typed.size()) return false;
  for (size_t i = 0; i < typed.size(); ++i) {
    // The typed character is upper-cased but not folded, so a typed accent can match only in the
    // unfolded comparison.
    const char16_t ch = folded ? UpperFolded(field[i]) : UpperCase(field[i]);
    if (ch != UpperCase(typed[i])) return false;
  }
  return true;
}

}  // namespace

void SortUnique(std::vector<CString>& names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

std::vector<size_t> MatchCandidateIndices(std::u16string_view typed, std::span<const CString> names, NameField field,
                                          Repeats repeats, int limit) {
  std::vector<size_t> candidates;
  std::u16string_view previous;
  for (size_t i = 0; i < names.size(); ++i) {
    if (static_cast<int>(candidates.size()) >= limit) break;
    const std::u16string_view current = Field(names[i].str(), field);
    // The index test keeps an empty first field from counting as a repeat of the initially empty
    // previous.
    const bool repeated = i > 0 && SameIgnoringCase(current, previous);
    // Updated before the skip, so the comparison is with the direct neighbour even when that one
    // did not match.
    previous = current;
    if (repeated && repeats == Repeats::kSkip) continue;
    if (BeginsWith(current, typed, false) || BeginsWith(current, typed, true)) candidates.push_back(i);
  }
  return candidates;
}

std::vector<CString> MatchCandidates(std::u16string_view typed, std::span<const CString> names, NameField field,
                                     int limit) {
  std::vector<CString> candidates;
  for (size_t i : MatchCandidateIndices(typed, names, field, Repeats::kSkip, limit))
    candidates.emplace_back(Field(names[i].str(), field));
  return candidates;
}

}  // namespace kavio
