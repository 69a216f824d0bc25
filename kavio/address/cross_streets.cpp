/*
 * Walks the segments of a street, asks the route engine which roads join at each node, and lists
 * their names with the record and node where they were met. A road's name text is split into
 * alternatives, each is put into the listed form, and AddCrossStreet drops the street itself and
 * names already present. CrossStreetName and CrossStreetPlace take such an entry apart again, so
 * the "NAME!number" form must change in all of them together.
 */
#include "address/cross_streets.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "frame/utility.h"

namespace kavio {

namespace {

constexpr int kMinDirectionName = 5;
constexpr char16_t kDirections[] = u"NSEW";
// The node fills the low 16 bits of the number. kMaxCrossSegments keeps it at 256 or below, so it
// cannot spill into the record.
constexpr int kNodeShift = 16;
// Junction answers asked of the route engine at one node.
constexpr int kJoinedRoom = 10;
constexpr int32_t kConnectMode = 1;
constexpr int32_t kNoStretch = -1;
// The one answer for which JoinedRoads tries the reversed segment; other negative answers count as
// no roads.
constexpr int32_t kCannotBeHad = -13;
constexpr int kFirstEnd = 0, kLastEnd = 1;

// The first non-empty text of the road's name attribute; empty when it has none.
CString RoadNameText(Geodexer* reader, const RouteRecord& road) {
  char code[GEODEX_CODE_SIZE], value[GEODEX_NAME_SIZE], text[GEODEX_VALUE_SIZE];
  const auto* w = reinterpret_cast<const uint32_t*>(&road);
  CString name;
  // Reads attributes by rising index until a name is found or the reader's answer falls to 1 or
  // below; an answer of 1 still delivers an attribute, so it is examined before the loop ends.
  for (int index = 0;; ++index) {
    const int left = TgxFeatureOneAttr(reader, w[0], w[1], w[2], w[3], index, code, value, text);
    if (left < 1) break;
    if (std::strlen(code) >= 3 && code[1] == '7' && code[2] == '1' && text[0] != 0) {
      NarrowToCString(text, name);
      break;
    }
    if (left <= 1) break;
  }
  return name;
}

// The roads joined at one end of a segment; a segment the engine cannot take its own way is
// asked from its other end, run the other way.
int JoinedRoads(Geodexer* reader, RouteContext* router, RouteRecord segment, int end, LinkConnection* joined) {
  int found = PathwerkFeatConnectRadius(router, &segment, end, joined, kJoinedRoom, kConnectMode, kNoStretch);
  if (found != kCannotBeHad) return std::clamp(found, 0, kJoinedRoom);
  RouteRecord reversed;
  if (TgxFeatureReverse(reader, segment, &reversed) != 1) return 0;
  // Reversing swaps the ends, so the same junction is now at the opposite end.
  found = PathwerkFeatConnectRadius(router, &reversed, end == kFirstEnd ? kLastEnd : kFirstEnd, joined, kJoinedRoom,
                                    kConnectMode, kNoStretch);
  return std::clamp(found, 0, kJoinedRoom);
}

}  // namespace

// "E BAY" becomes "BAY, E", while "N ST" has only four characters and stays as it is.
CString MoveDirectionPrefix(const CString& name) {
  if (name.GetLength() < kMinDirectionName || name[1] != u' ') return name;
  const char16_t first = name[0];
  if (CString(kDirections).Find(first) < 0) return name;
  return name.Mid(2) + u", " + CString(first);
}

std::vector<CString> SplitStreetNames(const CString& text) {
  CString upper = text;
  upper.MakeUpper();
  std::vector<CString> names;
  // Without a backslash the whole text is one name. After the last piece start is length + 1,
  // which ends the loop.
  for (int start = 0; start <= upper.GetLength();) {
    int end = upper.Find(u'\\', start);
    if (end < 0) end = upper.GetLength();
    if (end > start) names.push_back(upper.Mid(start, end - start));
    start = end + 1;
  }
  return names;
}

CString CrossStreetName(const CString& entry) {
  const int bang = entry.Find(u'!');
  return bang < 0 ? entry : entry.Left(bang);
}

bool CrossStreetPlace(const CString& entry, int& record, int& node) {
  const int bang = entry.Find(u'!');
  if (bang < 0) return false;
  const std::u16string& s = entry.str();
  int64_t number = 0;
  size_t i = static_cast<size_t>(bang) + 1;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
    number = number * 10 + (s[i] - u'0');
    // Tested after each digit, so the 64-bit value never overflows however long the text is.
    if (number > std::numeric_limits<int32_t>::max()) return false;
  }
  // Undoes AddCrossStreet's packing: 131075 is 2 x 65536 + 3, record 2 and node 3.
  record = static_cast<int>(number >> kNodeShift);
  node = static_cast<int>(number & 0xFFFF);
  return true;
}

void AddCrossStreet(const std::vector<CString>& names, const CString& ownName, int record, int node,
                    std::vector<CString>& list) {
  if (names.empty()) return;
  // An exact comparison: ownName must already be upper case with its direction letter moved
  // behind, as the names are.
  if (std::find(names.begin(), names.end(), ownName) != names.end()) return;
  const CString& first = names.front();
  // Only the first alternative is looked up in the list; the later ones are appended with it
  // unchecked.
  if (std::any_of(list.begin(), list.end(), [&](const CString& e) { return CrossStreetName(e) == first; })) return;
  CString number;
  number.Format(u"!%ld", static_cast<long>(record) * 65536 + node);
  for (const CString& name : names) list.push_back(name + number);
}

std::vector<CString> FindCrossStreets(Geodexer* reader, RouteContext* router, const RouteRecord* records, int count,
                                      const CString& ownName) {
  std::vector<CString> list;
  if (!reader || !router || !records) return list;
  for (int r = 0; r < count; ++r) {
    RouteRecord* table = nullptr;
    const int n = std::min(TgxFeatureSegmentIDs(reader, records[r], &table), kMaxCrossSegments);
    if (n < 1 || !table) continue;
    // The table lives in the reader until its next call: the name lookups below make many.
    const std::vector<RouteRecord> segments(table, table + n);
    // n segments have n + 1 nodes. Node 0 is the first end of segment 0, and node k is the last
    // end of segment k - 1; with three segments, node 3 is the end of segment 2.
    for (int k = 0; k <= n; ++k) {
      const RouteRecord& segment = segments[static_cast<size_t>(k == 0 ? 0 : k - 1)];
      LinkConnection joined[kJoinedRoom];
      const int found = JoinedRoads(reader, router, segment, k == 0 ? kFirstEnd : kLastEnd, joined);
      for (int j = 0; j < found; ++j) {
        const CString name = RoadNameText(reader, joined[j].link);
        if (name.IsEmpty()) continue;
        std::vector<CString> names = SplitStreetNames(name);
        for (CString& alternative : names) alternative = MoveDirectionPrefix(alternative);
        AddCrossStreet(names, ownName, r, k, list);
      }
    }
  }
  return list;
}

}  // namespace kavio
