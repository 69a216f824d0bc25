// The streets that cross a chosen street: found at the ends of its segments through the route
// engine's junctions, named as the map names them, one entry a name. Plain functions, so that
// tests reach the naming rules without a window.
#pragma once

#include <geodex.h>
#include <pathwerk.h>

#include <vector>

#include "platform/cstring.h"

namespace kavio {

// The segments of one record examined for crossings.
inline constexpr int kMaxCrossSegments = 256;

// "N MAIN ST" reads "MAIN ST, N": a leading direction letter and blank move behind the name,
// for names of five characters or more; any other name is returned as it is.
CString MoveDirectionPrefix(const CString& name);

// The alternative names of a road, upper case: its text split at each backslash, empty
// pieces left out.
std::vector<CString> SplitStreetNames(const CString& text);

// Appends each alternative as "NAME!number" with number = record x 65536 + node, unless there
// is none, one of them is the street's own name, or the first is listed already.
void AddCrossStreet(const std::vector<CString>& names, const CString& ownName, int record, int node,
                    std::vector<CString>& list);

// The part of an entry before its first '!'.
CString CrossStreetName(const CString& entry);
// The record and node an entry names: false when its number is missing or not one.
bool CrossStreetPlace(const CString& entry, int& record, int& node);

// The crossings of a street given by its records, as AddCrossStreet lists them, in the
// order of the records and of the nodes along each.
std::vector<CString> FindCrossStreets(Geodexer* reader, RouteContext* router, const RouteRecord* records, int count,
                                      const CString& ownName);

}  // namespace kavio
