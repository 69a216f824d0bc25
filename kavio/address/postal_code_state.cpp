// The state or province of a postal code, from the first digits of a US ZIP code or the
// first letters of a Canadian code.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "address/region_selector.h"
#include "frame/leading_number.h"

namespace {

struct ZipRange {
  int first;  // held
  int end;    // not held
  const char16_t* state;
};

// Tried in this order; the first range holding the number wins.
constexpr ZipRange kZipRanges[] = {
    {35000, 37000, u"AL"}, {99500, 100000, u"AK"}, {85000, 87000, u"AZ"}, {71600, 73000, u"AR"}, {90000, 96200, u"CA"},
    {80000, 82000, u"CO"}, {6000, 7000, u"CT"},    {19700, 20000, u"DE"}, {32000, 35000, u"FL"}, {30000, 32000, u"GA"},
    {96700, 96900, u"HI"}, {83200, 83900, u"ID"},  {60000, 63000, u"IL"}, {46000, 48000, u"IN"}, {50000, 53000, u"IA"},
    {66000, 68000, u"KS"}, {40000, 43000, u"KY"},  {70000, 71500, u"LA"}, {3900, 5000, u"ME"},   {20600, 22000, u"MD"},
    {1000, 2700, u"MA"},   {48000, 50000, u"MI"},  {55000, 57000, u"MN"}, {38600, 40000, u"MS"}, {63000, 66000, u"MO"},
    {59000, 60000, u"MT"}, {68000, 70000, u"NE"},  {89000, 90000, u"NV"}, {3000, 3900, u"NH"},   {7000, 9000, u"NJ"},
    {87000, 89000, u"NM"}, {10000, 15000, u"NY"},  {27000, 29000, u"NC"}, {58000, 59000, u"ND"}, {43000, 46000, u"OH"},
    {73000, 75000, u"OK"}, {97000, 98000, u"OR"},  {15000, 19700, u"PA"}, {2800, 2900, u"RI"},   {29000, 30000, u"SC"},
    {57000, 58000, u"SD"}, {37000, 38600, u"TN"},  {75000, 80000, u"TX"}, {84000, 85000, u"UT"}, {5000, 5900, u"VT"},
    {98000, 99200, u"WA"}, {24700, 27000, u"WV"},  {53000, 55000, u"WI"}, {82000, 83200, u"WY"}, {22000, 24700, u"VA"},
    {20100, 20200, u"VA"}, {20000, 20100, u"DC"},  {20200, 20600, u"DC"},
};

constexpr int kZipEnd = std::ranges::max_element(kZipRanges, {}, &ZipRange::end)->end;

// The leading digits as a number; nothing when there are none or when they pass every range.
std::optional<int> LeadingNumber(std::u16string_view text) {
  return kavio::NumberBelow(kavio::ReadLeadingDigits(text, "", kavio::LeadingSign::Refused), kZipEnd);
}

CString UsState(std::u16string_view code) {
  const std::optional<int> number = LeadingNumber(code);
  if (!number) return {};
  for (const ZipRange& range : kZipRanges) {
    if (*number >= range.first && *number < range.end) return CString(range.state);
  }
  return {};
}

struct ProvinceLetter {
  char16_t first;
  const char16_t* province;
};

constexpr ProvinceLetter kProvinceLetters[] = {
    {u'T', u"AB"}, {u'V', u"BC"}, {u'R', u"MB"}, {u'E', u"NB"}, {u'A', u"NL"}, {u'B', u"NS"},
    {u'C', u"PE"}, {u'S', u"SK"}, {u'Y', u"YT"}, {u'L', u"ON"}, {u'M', u"ON"}, {u'N', u"ON"},
    {u'P', u"ON"}, {u'G', u"QC"}, {u'H', u"QC"}, {u'J', u"QC"},
};

// The forward sortation area: the first three characters, which the X and K rules read.
constexpr size_t kAreaLength = 3;
// The federal area around the capital, split between two provinces by its last characters.
constexpr std::u16string_view kCapitalArea = u"K1A";
constexpr size_t kCapitalCodeLength = 6;
constexpr size_t kLocalUnitLength = 3;
constexpr std::u16string_view kCapitalQuebecUnits[] = {u"0C9", u"0G3", u"0G4", u"0H4", u"0J2", u"0M3", u"0M5", u"0N2",
                                                       u"0N9", u"0S9", u"1C9", u"1G6", u"1K5", u"1L2", u"1L4"};

CString NorthernTerritory(std::u16string_view code) {
  if (code.size() < kAreaLength) return {};
  const bool nunavut = code[1] == u'0' && code[2] < u'D';
  return CString(nunavut ? u"NU" : u"NT");
}

CString OntarioOrCapital(std::u16string_view code) {
  if (code.size() < kAreaLength) return {};
  if (!code.starts_with(kCapitalArea)) return CString(u"ON");
  if (code.size() < kCapitalCodeLength) return {};
  const std::u16string_view unit = code.substr(code.size() - kLocalUnitLength);
  return CString(std::ranges::find(kCapitalQuebecUnits, unit) != std::end(kCapitalQuebecUnits) ? u"QC" : u"ON");
}

CString CanadianProvince(std::u16string_view code) {
  if (code.empty()) return {};
  if (code[0] == u'X') return NorthernTerritory(code);
  if (code[0] == u'K') return OntarioOrCapital(code);
  for (const ProvinceLetter& letter : kProvinceLetters) {
    if (letter.first == code[0]) return CString(letter.province);
  }
  return {};
}

}  // namespace

CString CRegionSelector::StateOfPostalCode(int countryIndex, const CString& postalCode) {
  const std::u16string_view code = postalCode.str();
  return countryIndex == kCanadaCountry ? CanadianProvince(code) : UsState(code);
}
