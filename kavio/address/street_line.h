// Taking apart a free-text postal address (a contact's street line, state and postal code)
// for the address search: the house number in front, a compass direction at either end, the
// street type looked up in the street-type table, the US state code and the five-digit ZIP
// code. Plain functions on texts, shared by the program's parser object, its tests and the
// fuzz target. Numbers in the texts are read saturating at the int32 limits.
#pragma once

#include <cstdint>
#include <string_view>

#include "address/suffix_table.h"
#include "platform/cstring.h"

namespace kavio {

// The value of the leading decimal number of `text` (an optional sign, then digits), held at
// the int32 limits; 0 without digits.
std::int32_t LeadingDecimal(std::u16string_view text);

// The house number in front ("120 LEPPÄKATU"); without one in front, a last word of digits
// alone ("LEPPÄKATU 120"). The number is taken off the line; 0 leaves the line as it was.
std::int32_t TakeHouseNumber(CString& line);
CString DirectionAbbreviation(const CString& word);
CString TakeDirection(CString& line);

enum class SuffixFailure { None, TableNotOpened, BucketNotRead };
struct StreetSuffix {
  CString abbreviation;
  SuffixFailure failure = SuffixFailure::None;
};
// Looks the words of the line up from its end in `table` (null or not open: TableNotOpened).
// The first word found gives its abbreviation and the line is cut before it, dropping the
// words behind (a unit "APT 5"). Words of one character and words that do not begin with A to
// Z (a unit number "12B") are passed over. Without a match the line is left with its first
// word, which the street pickers take as the beginning of the name ("LEPPÄKATU A 5" gives
// "LEPPÄKATU"); on a failure it keeps its words (trimmed).
StreetSuffix TakeStreetSuffix(CString& line, const SuffixTable* table);

CString ParseState(const CString& state);
std::int32_t ParseZipCode(CString& zip);

}  // namespace kavio
