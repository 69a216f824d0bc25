/*
 * Turns a road feature's attributes into text: its name, a city with its ZIP, and its house-number
 * range. The name and the city come from the attributes of the feature itself, the house numbers
 * from those of its segments. The attribute walks raise an index until the reader returns 1, which
 * marks the last attribute, or less, which means there is none to use. The buffers are local and
 * the lookups are const, so one lookup leaves no result behind for the next. Without a reader the
 * lookups find nothing.
 */
#include "navigation/road_info.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "address/house_numbers.h"
#include "address/place_text.h"
#include "frame/utility.h"

namespace {

constexpr char kLeftSide = '-';
constexpr int kSideAt = 3;
constexpr int kShortestCityField = 2;
constexpr size_t kSideCodeAt = 3, kSideCodeLength = 2;

const uint32_t* Words(const RouteRecord& r) { return reinterpret_cast<const uint32_t*>(&r); }

bool HasCode(const char* code, char second, char third) {
  return std::strlen(code) >= 3 && code[1] == second && code[2] == third;
}

struct PlaceAttr {
  bool present = false;
  std::string value, text;
};

// The side texts count only when named is set: FindPlaceText passes over a feature without a name
// attribute.
struct RoadPlaces {
  bool named = false;
  PlaceAttr left, right;
};

RoadPlaces ReadRoadPlaces(Geodexer* reader, const RouteRecord& feature) {
  RoadPlaces places;
  char code[GEODEX_CODE_SIZE], value[GEODEX_NAME_SIZE], text[GEODEX_VALUE_SIZE];
  const uint32_t* w = Words(feature);
  for (int index = 0;; ++index) {
    const int left = TgxFeatureOneAttr(reader, w[0], w[1], w[2], w[3], index, code, value, text);
    if (left < 1) break;
    if (HasCode(code, '7', '1')) places.named = true;
    // A code of only three characters has its closing zero at the side position and so goes to the
    // right. A later attribute for the same side replaces the earlier one. The text is upper-cased
    // because MatchSide compares it with an upper-case match.
    if (HasCode(code, '2', '1')) {
      UpperCaseInPlace(text);
      (code[kSideAt] == kLeftSide ? places.left : places.right) = {true, value, text};
    }
    if (left <= 1) break;
  }
  return places;
}

// Copied: the reader's table lasts only until its next call.
std::vector<RouteRecord> SegmentsOf(Geodexer* reader, const RouteRecord& feature) {
  RouteRecord* table = nullptr;
  const int n = TgxFeatureSegmentIDs(reader, feature, &table);
  if (n < 1 || !table) return {};
  return std::vector<RouteRecord>(table, table + n);
}

// The first non-empty range of one segment's house-number attributes.
CString SegmentHouseRange(Geodexer* reader, const RouteRecord& segment) {
  char code[GEODEX_CODE_SIZE], value[GEODEX_NAME_SIZE], text[GEODEX_VALUE_SIZE];
  const uint32_t* w = Words(segment);
  for (int index = 0;; ++index) {
    const int left = TgxFeatureOneAttr(reader, w[0], w[1], w[2], w[3], index, code, value, text);
    if (left < 1) break;
    kavio::HouseRange decoded;
    const std::string_view codeText(code);
    // Up to two characters after the three that HasCode tests; a shorter code gives an empty view,
    // since substr throws when its start lies past the end.
    const std::string_view sideCode =
        codeText.size() > kSideCodeAt ? codeText.substr(kSideCodeAt, kSideCodeLength) : std::string_view();
    if (HasCode(code, '2', 'B') && kavio::DecodeHouseNumberRange(sideCode, value, text, decoded) == 1) {
      // The second pair is used only when the first has a zero end. If both come out empty, the
      // walk goes on to the next attribute.
      CString range = CRoadInfo::FormatHouseRange(decoded.from1, decoded.to1);
      if (range.IsEmpty()) range = CRoadInfo::FormatHouseRange(decoded.from2, decoded.to2);
      if (!range.IsEmpty()) return range;
    }
    if (left <= 1) break;
  }
  return CString();
}

// The side's first city text that contains match, with its ZIP behind it.
bool MatchSide(const PlaceAttr& side, const CString& match, CString& found) {
  CString fields[kCityFieldCount], region, names[kCityFieldCount];
  SplitBackslashFields(side.text.c_str(), fields, region);
  const CString zip = ExtractSecondBackslashField(side.value.c_str());
  // The aliases must be applied before FormatCityNames, which builds the names from these fields.
  for (CString& field : fields) ApplyCityZipAlias(field, zip);
  FormatCityNames(fields, region, zip, FALSE, names);
  for (int i = 0; i < kCityFieldCount; ++i) {
    if (fields[i].GetLength() < kShortestCityField || names[i].IsEmpty()) continue;
    // The match is sought in name and ZIP together, so "SALEM 97" finds "SALEM 97301".
    const CString candidate = zip.IsEmpty() ? names[i] : names[i] + u' ' + zip;
    if (candidate.Find(match) < 0) continue;
    found = candidate;
    return true;
  }
  return false;
}

enum RoadKind { kOther, kHighway, kRamp, kRoad, kRoundabout, kLink };

RoadKind KindOf(char c, RoadKind previous) {
  switch (c) {
    case '1': return kHighway;
    case '2': return kRamp;
    case '0':
    case '3':
    case '4': return kRoad;
    case '8': return kRoundabout;
    case '9': return kLink;
    default: return previous;
  }
}

CString NameWithoutText(RoadKind kind) {
  switch (kind) {
    case kRamp:
    case kRoad:
    case kLink: return CString(u"Ramp");
    case kRoundabout: return CString(u"Roundabout");
    case kHighway: return CString(u"Highway");
    default: return CString(u"Unknown");
  }
}

// Code prefixes such as ":EX/" go; each part up to a '\' is kept with its '\'.
CString WithoutCodePrefixes(CString rest) {
  CString result;
  for (;;) {
    // Several prefixes in a row are removed, and a ':' with no '/' after it drops the rest.
    // ":EX/A\:CN/B" loses ":EX/", moves "A\" to the result, loses ":CN/" and ends as "A\B".
    while (!rest.IsEmpty() && rest[0] == u':') {
      const int slash = rest.Find(u'/');
      rest = slash < 0 ? CString() : rest.Mid(slash + 1);
    }
    const int backslash = rest.Find(u'\\');
    if (backslash < 0) break;
    result += rest.Left(backslash + 1);
    rest = rest.Mid(backslash + 1);
  }
  return result + rest;
}

}  // namespace

CString CRoadInfo::GetRoadName(const RouteRecord& feature) const {
  CString name;
  if (!reader_) return name;
  char code[GEODEX_CODE_SIZE], value[GEODEX_NAME_SIZE], text[GEODEX_VALUE_SIZE];
  const auto* w = reinterpret_cast<const uint32_t*>(&feature);
  RoadKind kind = kOther;
  for (int index = 0;; ++index) {
    const int left = TgxFeatureOneAttr(reader_, w[0], w[1], w[2], w[3], index, code, value, text);
    if (left < 1) break;
    if (std::strlen(code) >= 3 && code[1] == '7' && code[2] == '1' && value[0] != 0) {
      // An unknown digit keeps the kind of an earlier name attribute, so a name made from the kind
      // can still be more than "Unknown". The last name attribute decides the result.
      kind = KindOf(value[0], kind);
      if (text[0] != 0)
        NarrowToCString(text, name);
      else
        name = NameWithoutText(kind);
    }
    if (left <= 1) break;
  }
  return WithoutCodePrefixes(name);
}

CString CRoadInfo::FormatHouseRange(long a, long b) {
  CString text;
  // A zero end means no range. Otherwise the lower number comes first: 198 and 100 give "100-198",
  // 100 and 100 give "100".
  if (a == 0 || b == 0) return text;
  if (a > b)
    text.Format(u"%ld-%ld", b, a);
  else if (a == b)
    text.Format(u"%ld", b);
  else
    text.Format(u"%ld-%ld", a, b);
  return text;
}

CString CRoadInfo::FindPlaceText(const RouteRecord* features, int count, const CString& match) const {
  if (!reader_ || !features) return CString();
  CString upperMatch = match;
  upperMatch.MakeUpper();
  CString found;
  for (int i = 0; i < count; ++i) {
    const RoadPlaces places = ReadRoadPlaces(reader_, features[i]);
    if (!places.named) continue;
    // The right side is tried first, and also when neither side is present, then with empty texts;
    // the left side is tried only when present.
    const bool tryRight = places.right.present || !places.left.present;
    if (tryRight && MatchSide(places.right, upperMatch, found)) return found;
    if (places.left.present && MatchSide(places.left, upperMatch, found)) return found;
  }
  return CString();
}

// Stops at the first segment that has a range. On 0 the caller's range may be unchanged or
// emptied, so go by the result, as GetHouseRangeText does.
int CRoadInfo::GetHouseRange(const RouteRecord& feature, CString& range) const {
  if (!reader_) return 0;
  for (const RouteRecord& segment : SegmentsOf(reader_, feature)) {
    range = SegmentHouseRange(reader_, segment);
    if (!range.IsEmpty()) return 1;
  }
  return 0;
}

CString CRoadInfo::GetHouseRangeText(const RouteRecord& feature) const {
  CString range;
  return GetHouseRange(feature, range) ? range : CString();
}

// Both '!' stay even when a part is empty, so the parts keep their places: "Main St!SALEM
// 97301!100-198", or "Main St!!" with only a name.
CString CRoadInfo::DescribeRoad(const RouteRecord& feature) const {
  return GetRoadName(feature) + u"!" + FindPlaceText(&feature, 1, CString()) + u"!" + GetHouseRangeText(feature);
}
