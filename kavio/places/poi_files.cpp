/*
 * Turns stored POI bytes into category rows and found points, and one POI's fields into the texts
 * for lists, stops and dialling. Both readers first unscramble a copy of their whole input; the
 * category list is then cut line by line, a POI file by PoiRecordSplitter, which hands each record
 * to ParseFoundPoiRecord. A found POI's name is still "|"-separated text, which SplitPoiEntry cuts
 * before the text functions can use it. No state is kept between calls, and damaged input costs
 * rows or records, not the whole read.
 */
#include "places/poi_files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "frame/geo_constants.h"
#include "frame/latin1.h"
#include "frame/scramble.h"
#include "places/user_files.h"

namespace kavio {

namespace {

constexpr std::string_view kMarkerLine = "$BRISEL\r\n";
constexpr char16_t kNoName[] = u"None";
constexpr int kMinDialableLength = 7;
constexpr int kMinStopNameLength = 4;
// Dashes group a written number's digits; the number dialled leaves them out.
constexpr char16_t kPhoneDash = u'-';
// What a written number may hold besides digits and dashes; the phone takes these as they are.
constexpr char16_t kPhoneSeparators[] = u" ()+.";

struct CodeIcon {
  std::u16string_view code;
  UINT icon;
};

// Codes are matched as whole text, so 733403 and 733403A are different categories. The icon
// numbers skip 316, so an icon cannot be worked out from its row.
constexpr std::array<CodeIcon, 22> kCategoryIcons{{
    {u"000000", 300}, {u"602101", 301}, {u"554101", 302}, {u"701101", 303},  {u"581208", 304}, {u"783201", 305},
    {u"806202", 306}, {u"806203", 307}, {u"581301", 308}, {u"412101", 309},  {u"912101", 310}, {u"912104", 311},
    {u"799601", 312}, {u"799951", 313}, {u"733403", 314}, {u"458106", 315},  {u"794104", 317}, {u"651201", 318},
    {u"822101", 319}, {u"821103", 320}, {u"784102", 321}, {u"733403A", 322},
}};

bool IsAsciiAlnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// XOR undoes itself, so the scrambling routine also restores the text; it works in place, hence
// the copy.
std::string Unscrambled(std::string_view storedBytes) {
  std::string text(storedBytes);
  ScrambleXor7F(text);
  return text;
}

}  // namespace

std::optional<double> ParsePoiCoordinate(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // from_chars accepts a leading minus but no plus.
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses trailing text such as "12.5N"; the finite test is needed because
  // from_chars also reads "inf" and "nan".
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

namespace {

// Takes the text before the next "|" from rest; the whole rest when none is left.
CString NextField(std::u16string_view& rest, bool& lastField) {
  const std::size_t bar = rest.find(u'|');
  // Without a bar the field is the whole rest and rest becomes empty, so further calls give empty
  // fields with lastField true.
  lastField = bar == std::u16string_view::npos;
  const std::u16string_view field = rest.substr(0, bar);
  rest.remove_prefix(lastField ? rest.size() : bar + 1);
  return CString(field);
}

}  // namespace

std::vector<PoiCategory> ReadPoiCategoryList(std::string_view storedBytes) {
  const std::string text = Unscrambled(storedBytes);
  std::string_view rest = text;
  if (rest.starts_with(kMarkerLine)) rest.remove_prefix(kMarkerLine.size());
  std::vector<PoiCategory> rows;
  // Counts accepted rows only: skipped lines and refused codes do not use up the limit.
  while (static_cast<int>(rows.size()) < kMaxPoiCategories) {
    const std::size_t bar = rest.find('|');
    if (bar == std::string_view::npos) break;
    const std::size_t lineEnd = rest.find('\r');
    // With no CR left, lineEnd is npos, the largest value, so this is false and the search for the
    // row's own CR ends the loop.
    if (lineEnd < bar) {  // a line without "|" holds no row
      rest.remove_prefix(std::min(lineEnd + 2, rest.size()));
      continue;
    }
    const std::size_t cr = rest.find('\r', bar + 1);
    if (cr == std::string_view::npos) break;
    CString code = WidenLatin1(rest.substr(0, bar));
    CString name = WidenLatin1(rest.substr(bar + 1, cr - bar - 1));
    // Steps over CR and LF; the bound matters when CR is the last byte.
    rest.remove_prefix(std::min(cr + 2, rest.size()));
    // Must come before the file code test, which refuses an empty code.
    if (code.IsEmpty()) code = kAllPoiCategoriesCode;
    if (!IsPoiFileCode(code)) continue;
    // Looked up before the row is built, since code is moved from there.
    const UINT icon = PoiCategoryIcon(code);
    rows.push_back({std::move(code), std::move(name), icon});
  }
  return rows;
}

bool IsPoiFileCode(const CString& code) {
  const std::u16string& text = code.str();
  // all_of is true for an empty text, hence the separate test.
  return !text.empty() && std::all_of(text.begin(), text.end(), IsAsciiAlnum);
}

UINT PoiCategoryIcon(const CString& code) {
  for (const CodeIcon& entry : kCategoryIcons)
    if (entry.code == code.str()) return entry.icon;
  return kOtherPoiCategoryIcon;
}

CString PoiFilePath(const CString& code) { return CString(kMyDocumentsFolder) + code + u".POI"; }

std::optional<FoundPoi> ParseFoundPoiRecord(std::string_view record) {
  const std::size_t first = record.find('|');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = record.find('|', first + 1);
  const std::optional<double> latitude = ParsePoiCoordinate(record.substr(0, first));
  // Without a second bar the count wraps to a huge value, which substr cuts to what is left, so
  // the longitude takes the rest of the record.
  const std::optional<double> longitude = ParsePoiCoordinate(record.substr(first + 1, second - first - 1));
  // The limits themselves pass. Testing before the casts keeps numbers outside the world from
  // reaching int32_t.
  if (!latitude || !longitude || std::fabs(*latitude) > kMaxLatitude || std::fabs(*longitude) > kMaxLongitude)
    return std::nullopt;
  FoundPoi poi;
  poi.latitude = static_cast<int32_t>(MapUnitsFromDegrees(*latitude));
  poi.longitude = static_cast<int32_t>(MapUnitsFromDegrees(*longitude));
  // "10|20" is named "None", but "10|20|" has an empty name.
  poi.name = second == std::string_view::npos ? CString(kNoName) : WidenLatin1(record.substr(second + 1));
  return poi;
}

PoiList ReadFoundPois(std::string_view storedBytes) {
  PoiList list;
  // The three lists grow together, so one index means the same POI in each; a refused record adds
  // to none.
  const auto add = [&list](std::string_view record) {
    std::optional<FoundPoi> poi = ParseFoundPoiRecord(record);
    if (!poi) return;
    list.latitudes.push_back(poi->latitude);
    list.longitudes.push_back(poi->longitude);
    list.names.push_back(std::move(poi->name));
  };
  PoiRecordSplitter splitter;
  splitter.Feed(Unscrambled(storedBytes), add);
  splitter.Finish(add);
  return list;
}

PoiEntryFields SplitPoiEntry(const CString& nameText) {
  PoiEntryFields f;
  std::u16string_view rest = nameText.str();
  bool last = false;
  f.name1 = NextField(rest, last);
  f.name2 = NextField(rest, last);
  f.address1 = NextField(rest, last);
  // Without a "|" after it, address 2 is no field of its own: its text fills an empty
  // address 1 and is dropped otherwise.
  CString address2 = NextField(rest, last);
  if (!last) {
    f.address2 = std::move(address2);
  } else if (f.address1.IsEmpty()) {
    f.address1 = std::move(address2);
  }
  f.address3 = NextField(rest, last);
  f.address4 = NextField(rest, last);
  f.phone = NextField(rest, last);
  f.extra = NextField(rest, last);
  // Taken whole, including any further bars.
  f.distance = CString(rest);
  // Address 2 fills the first empty neighbour, and only one: "A|B|5 Oak St|Rome||NY" has no
  // address 3, so "Rome" is copied there and the address line reads "5 Oak St, Rome NY".
  if (f.address1.IsEmpty()) {
    f.address1 = f.address2;
  } else if (f.address3.IsEmpty()) {
    f.address3 = f.address2;
  }
  return f;
}

CString PoiAddressLine(const PoiEntryFields& fields) {
  return fields.address1 + u", " + fields.address3 + u" " + fields.address4;
}

namespace {

// A distance beyond any drive is no distance to convert: it is shown as the record has it,
// so that a reply's number can never become a line of hundreds of digits.
constexpr double kMaxConvertedMiles = 99999;

// Parses only when kilometres are wanted: "2.5" becomes "4.02km ", otherwise "2.5mi ". The
// trailing space separates it from the name that PoiListLine appends.
CString PoiDistanceText(const CString& miles, bool kilometres) {
  const std::optional<double> value = kilometres ? ParsePoiCoordinate(miles.ToUtf8()) : std::nullopt;
  if (!value || std::fabs(*value) > kMaxConvertedMiles) return miles + u"mi ";
  CString text;
  text.Format(u"%.2fkm ", *value * kKilometresPerMile);
  return text;
}

}  // namespace

CString PoiListLine(const PoiEntryFields& fields, bool kilometres) {
  const bool oneName = fields.name2.IsEmpty() || fields.name2 == fields.name1;
  const CString name = oneName ? fields.name1 : fields.name1 + u"/" + fields.name2;
  CString line = name + u" " + PoiAddressLine(fields);
  if (!fields.distance.IsEmpty()) line = PoiDistanceText(fields.distance, kilometres) + line;
  return line;
}

CString PoiPointText(int32_t latitude, int32_t longitude) {
  CString text;
  // The casts make the arguments match %ld whatever type int32_t is.
  text.Format(u"%ld, %ld", static_cast<long>(latitude), static_cast<long>(longitude));
  return text;
}

CString PoiDestinationText(const PoiEntryFields& fields, const CString& pointText) {
  return fields.name2 + u"!" + PoiAddressLine(fields) + u"!!" + pointText;
}

CString PoiStopName(const PoiEntryFields& fields, const CString& pointText) {
  // An address line of empty fields still has 3 characters, ", " and " ", so the limit of 4 means
  // name 2 and the addresses are all empty; one character in any of them selects the destination
  // text.
  if (fields.name2.GetLength() + PoiAddressLine(fields).GetLength() < kMinStopNameLength)
    return fields.name1 + u"!!!" + pointText;
  return PoiDestinationText(fields, pointText);
}

std::optional<CString> DialableNumber(const CString& phone) {
  // Measured before the dashes go: "555-0199" counts 8 and gives "15550199".
  if (phone.GetLength() < kMinDialableLength) return std::nullopt;
  std::u16string number = u"1";
  for (const char16_t c : phone.str()) {
    if (c == kPhoneDash) continue;
    const bool digit = c >= u'0' && c <= u'9';
    // One other character refuses the whole number instead of being dropped, so "555-0199x2" gives
    // nothing.
    if (!digit && std::u16string_view(kPhoneSeparators).find(c) == std::u16string_view::npos) return std::nullopt;
    number += c;
  }
  return CString(std::move(number));
}

}  // namespace kavio
