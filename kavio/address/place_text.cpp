/*
 * Cuts a road's backslash-separated attribute text into city fields, region and postal code, and
 * builds the display texts from them. The splitters widen each 8-bit piece to a CString, and
 * FormatCityNames joins the pieces into one text per field. The alias and New York rules work in
 * place on the caller's strings. No state is kept between calls, so the order in which these steps
 * run is the caller's choice.
 */
#include "address/place_text.h"

#include <cstring>
#include <string>

#include "frame/utility.h"

namespace {

constexpr size_t kShortestSplitText = 5;
constexpr size_t kShortestZipText = 6;
constexpr char kFieldSeparator = '\\';
constexpr const char16_t* kAliasedCity = u"LOS ANGELES";
constexpr const char16_t* kAliasCity = u"SAN PEDRO";
constexpr const char16_t* kAliasZips[] = {u"90731", u"90732", u"90733", u"90734"};
constexpr const char16_t* kNewYork = u"NEW YORK";
constexpr const char16_t* kManhattan = u"MANHATTAN";

// The piece ends at a backslash rather than a null, so it goes through a std::string to give
// NarrowToCString a terminated text.
CString Widened(const char* begin, const char* end) {
  CString text;
  NarrowToCString(std::string(begin, end).c_str(), text);
  return text;
}

CString TrimmedUpper(CString text) {
  text.Trim();
  text.MakeUpper();
  return text;
}

bool IsName(CString name, const char16_t* wanted) {
  name.Trim();
  return name.CompareNoCase(wanted) == 0;
}

}  // namespace

void SplitBackslashFields(const char* text, CString fields[kCityFieldCount], CString& region) {
  for (int i = 0; i < kCityFieldCount; ++i) fields[i].Empty();
  region.Empty();
  if (!text || std::strlen(text) < kShortestSplitText) return;
  const char* piece = text;
  for (int i = 0; i < kCityFieldCount; ++i) {
    const char* separator = std::strchr(piece, kFieldSeparator);
    // The last piece has no separator behind it: it still fills its field, and the region stays
    // empty.
    if (!separator) {
      fields[i] = Widened(piece, piece + std::strlen(piece));
      return;
    }
    fields[i] = Widened(piece, separator);
    piece = separator + 1;
  }
  // Four separators are used up here, so "RENO\SPARKS\\\NV" gives RENO, SPARKS, two empty fields
  // and NV. Later backslashes stay in the region.
  NarrowToCString(piece, region);
}

CString ExtractSecondBackslashField(const char* text) {
  if (!text || std::strlen(text) < kShortestZipText) return CString();
  const char* first = std::strchr(text, kFieldSeparator);
  if (!first) return CString();
  const char* begin = first + 1;
  const char* end = std::strchr(begin, kFieldSeparator);
  return Widened(begin, end ? end : begin + std::strlen(begin));
}

void FormatCityNames(const CString fields[kCityFieldCount], const CString& region, const CString& zip,
                     BOOL byPostalCode, CString out[kCityFieldCount]) {
  const CString regionText = TrimmedUpper(region);
  // The comma belongs to the tail, so a missing region leaves no dangling ", ".
  const CString regionTail = regionText.IsEmpty() ? CString() : u", " + regionText;
  CString zipHead = zip;
  const int zipEnd = zipHead.Find(u'\\');
  if (zipEnd >= 0) zipHead = zipHead.Left(zipEnd);
  zipHead = TrimmedUpper(zipHead);
  for (int i = 0; i < kCityFieldCount; ++i) {
    const CString city = TrimmedUpper(fields[i]);
    if (city.IsEmpty()) {
      out[i].Empty();
      continue;
    }
    const bool zipFirst = byPostalCode && !zipHead.IsEmpty();
    // City "Reno", region "nv" and ZIP "89501\2" give "89501 RENO, NV" by postal code, otherwise
    // "RENO, NV".
    out[i] = (zipFirst ? zipHead + u' ' : CString()) + city + regionTail;
  }
  if (!out[0].IsEmpty() || !out[1].IsEmpty() || !out[2].IsEmpty()) out[kCityFieldCount - 1].Empty();
}

void ApplyCityZipAlias(CString& city, const CString& zip) {
  // The city may still carry further fields. Only the part before the first backslash is compared,
  // and the rest is put back: "LOS ANGELES\CA" becomes "SAN PEDRO\CA".
  const int end = city.Find(u'\\');
  const CString name = end < 0 ? city : city.Left(end);
  if (name.CompareNoCase(kAliasedCity) != 0) return;
  for (const char16_t* code : kAliasZips) {
    // The code may stand anywhere in the value, so a ZIP with more fields behind it, such as
    // "90731\2", matches too.
    if (zip.Find(code) >= 0) {
      city = kAliasCity + (end < 0 ? CString() : city.Mid(end));
      return;
    }
  }
}

void DropNewYorkWithoutManhattan(CString names[kCityFieldCount], CString texts[kCityFieldCount]) {
  bool newYork = false;
  for (int i = 0; i < kCityFieldCount; ++i) {
    // Manhattan in any slot ends the call before anything is cleared, which is why the clearing
    // waits for a second pass.
    if (IsName(names[i], kManhattan)) return;
    newYork = newYork || IsName(names[i], kNewYork);
  }
  if (!newYork) return;
  for (int i = 0; i < kCityFieldCount; ++i) {
    if (!IsName(names[i], kNewYork)) continue;
    names[i].Empty();
    texts[i].Empty();
  }
}

void SetSingleCityName(const char* value, CString texts[kCityFieldCount]) {
  for (int i = 0; i < kCityFieldCount; ++i) texts[i].Empty();
  NarrowToCString(value, texts[0]);
  texts[0].Trim();
}
