// Takes apart the street line, state and postal code of a free-text postal address (a
// contact's), so that the address search can use them: the house number in front, a
// compass direction at either end, the street type (looked up in the installation's suffix
// table), the US state code and the five-digit ZIP code. Each call works on one field and
// leaves the rest of the line in place.
#pragma once

#include <cstdint>

#include "platform/cstring.h"

// The installation's street-type table.
inline constexpr LPCTSTR kSuffixTablePath = u"\\Program Files\\Kavio\\Suffix.dat";

// "N", "NE" ... for a compass word ("NORTH", "N.E", "NORTHEAST"), else an empty text.
CString DirectionAbbrev(const CString& word);

class CAddressParser {
 public:
  CAddressParser();
  ~CAddressParser();
  CAddressParser(const CAddressParser&) = delete;
  CAddressParser& operator=(const CAddressParser&) = delete;

  // The house number in front ("123 N MAIN ST" gives 123 and leaves "N MAIN ST"); 0, the
  // line unchanged, without one.
  int32_t TakeHouseNumber(CString& line);
  // A one-letter direction at the start or end, taken off the line; a two-letter one is
  // moved to the front and gives an empty text.
  CString TakeDirection(CString& line);
  // The street type's standard abbreviation ("ST" for "STREET"), the line cut before it; an
  // empty text and the line's first word alone without one. A table that cannot be read is
  // reported once per call and leaves the line's words.
  CString TakeStreetSuffix(CString& line);
  // A two-letter US state code for a code or a state's name, else an empty text.
  static CString ParseState(const CString& state);
  // The five-digit ZIP code (the field cut to its five digits), 0 without one.
  static int32_t ParseZipCode(CString& zip);
};
