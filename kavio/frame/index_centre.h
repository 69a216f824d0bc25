// The start centre stored in a map's address index file (".inx" beside the map).
#pragma once

#include <cstddef>

#include <fixcalc.h>

// The centre is looked for in this many bytes of the header's start.
constexpr size_t kIndexHeadBytes = 80;

// Reads the centre from the header's text (unscrambled and terminated, as the index file's
// header reader leaves it): the text after its second '!', latitude then longitude in map
// units separated by a blank. False, with `centre` untouched, when the field is missing,
// begins with '@' (no centre stored) or does not hold the two numbers.
bool ParseIndexCentre(const char* header, BinPoint& centre);
