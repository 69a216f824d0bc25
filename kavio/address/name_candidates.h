// The names a keypad dialog offers for the typed text: the sorted list it chooses from and
// the candidates matching the typed beginning. Plain functions, shared by the keypad dialogs
// that choose a city, a cross street or a street, and reached by tests without the toolkit.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "address/letter_candidates.h"
#include "platform/cstring.h"

namespace kavio {

// The most candidates a dialog holds and lists.
inline constexpr int kMaxNameCandidates = 96;

// Ascending by code units, one of each run of equal texts.
void SortUnique(std::vector<CString>& names);

// The compared fields of the names (sorted) that begin with the typed text (upper case),
// in list order: a name whose field equals the one before it, ignoring case, is skipped;
// a field matches when its beginning equals the typed text ignoring case, or failing that
// once each of its characters is upper-cased and accent-folded. An empty text matches
// every name. At most `limit` are returned.
std::vector<CString> MatchCandidates(std::u16string_view typed, std::span<const CString> names, NameField field,
                                     int limit = kMaxNameCandidates);

// Whether a name whose field equals the one before it, ignoring case, is passed over.
enum class Repeats { kSkip, kKeep };

// The same match as places in `names`, for dialogs that keep something beside each name.
// With Repeats::kKeep every matching name is returned, equal ones too.
std::vector<size_t> MatchCandidateIndices(std::u16string_view typed, std::span<const CString> names, NameField field,
                                          Repeats repeats, int limit = kMaxNameCandidates);

}  // namespace kavio
