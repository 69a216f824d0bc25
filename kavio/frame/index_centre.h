// The start centre stored in a map's address index file (".inx" beside the map).
#pragma once

#include <cstddef>

#include <fixcalc.h>

// The bytes of the index file's head read from its start.
constexpr size_t kIndexHeadBytes = 80;

// Unscrambles the head (`count` bytes, at most kIndexHeadBytes) and reads the centre from
// the text after its second '!': latitude then longitude in map units, separated by a
// blank. False, with `centre` untouched, when the field is missing, begins with '@' (no
// centre stored) or does not hold the two numbers.
bool ParseIndexCentre(const char* head, size_t count, BinPoint& centre);
