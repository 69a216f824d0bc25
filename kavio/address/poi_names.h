// The names the two point-of-interest dialogs choose from: list entries "%4d" + text whose
// name is the text from the fifth character up to the first '!'. Sorted by character code
// (the 8-bit codes widened one to one, compared unsigned), with the order of equal names
// that the file format's own exchange sort gives them, and narrowed to candidates by the
// typed beginning. Plain functions on texts, so that tests and the benchmark reach them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cstring.h"

namespace kavio {

// "%4d" + text: the map's index in four characters, then the entry.
CString PoiListEntry(int map, std::string_view text);
// Back to 8 bits, each character its low byte: the inverse of the widening.
std::string NarrowPoiText(std::u16string_view text);
// The map index in an entry's first four characters; -1 when they hold none.
int PoiEntryMap(const CString& entry);
// The text from the fifth character up to the first '!'.
std::u16string_view PoiNamePart(const CString& entry);

// The entries ordered by name part; the sequence of names equals the exchange sort's.
std::vector<CString> SortPoiEntries(std::span<const CString> raw);

// The places in `raw` of the entries named `name`, in the order an exchange sort of `raw`
// leaves them (a sort that swaps a later smaller name into each place in turn, never two
// equal ones). One pass: the entries of that name queue up in list order, and each entry of
// a smaller name met while the queue holds any moves its front to its back.
std::vector<std::size_t> ExchangeOrderOfName(std::span<const CString> raw, std::u16string_view name);

// Up to 96 name parts of the sorted entries for the typed text (upper case). An empty text
// gives every name once; otherwise a name at least as long as the text and differing,
// ignoring case, from the one before it that was that long is offered when its beginning
// equals the text ignoring case or once upper-cased and accent-folded.
std::vector<CString> PoiCandidates(std::u16string_view typed, std::span<const CString> sorted);

}  // namespace kavio
