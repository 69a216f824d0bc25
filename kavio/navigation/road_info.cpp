#include "navigation/road_info.h"

#include <cstring>

#include "frame/utility.h"

namespace {

constexpr int kCodeSize = 6, kValueSize = 51, kTextSize = 251;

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
  char code[kCodeSize], value[kValueSize], text[kTextSize];
  const auto* w = reinterpret_cast<const uint32_t*>(&feature);
  RoadKind kind = kOther;
  for (int index = 0;; ++index) {
    const int left = TgxFeatureOneAttr(reader_, w[0], w[1], w[2], w[3], index, code, value, text);
    if (left < 1) break;
    if (std::strlen(code) >= 3 && code[1] == '7' && code[2] == '1' && value[0] != 0) {
      kind = KindOf(value[0], kind);
      if (text[0] != 0) NarrowToCString(text, name);
      else name = NameWithoutText(kind);
    }
    if (left <= 1) break;
  }
  return WithoutCodePrefixes(name);
}

CString CRoadInfo::FormatHouseRange(long a, long b) {
  CString text;
  if (a == 0 || b == 0) return text;
  if (a > b) text.Format(u"%ld-%ld", b, a);
  else if (a == b) text.Format(u"%ld", b);
  else text.Format(u"%ld-%ld", a, b);
  return text;
}

CString CRoadInfo::DescribeRoad(const RouteRecord& feature) const { return GetRoadName(feature) + u"!" + u"!"; }
