#include "address/street_line.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>

namespace kavio {

namespace {

// What ends the words of a street line, and what is trimmed off its end.
constexpr char16_t kSeparators[] = u" \r\n.,";
constexpr int kZipDigits = 5;
constexpr int kMaxStateCodeLength = 2;
constexpr int kMinSuffixWordLength = 2;

struct Direction {
  const char16_t* abbreviation;
  std::array<const char16_t*, 4> forms;  // unused places are null
};

const Direction kDirections[] = {
    {u"N", {u"N", u"NORTH"}},
    {u"S", {u"S", u"SOUTH"}},
    {u"E", {u"E", u"EAST"}},
    {u"W", {u"W", u"WEST"}},
    {u"NE", {u"NE", u"N.E", u"N,E", u"NORTHEAST"}},
    {u"NW", {u"NW", u"N.W", u"N,W", u"NORTHWEST"}},
    {u"SE", {u"SE", u"S.E", u"S,E", u"SOUTHEAST"}},
    {u"SW", {u"SW", u"S.W", u"S,W", u"SOUTHWEST"}},
};

struct State {
  const char16_t* code;
  const char16_t* name;
};

const State kStates[] = {
    {u"AL", u"ALABAMA"},        {u"AK", u"ALASKA"},         {u"AZ", u"ARIZONA"},
    {u"AR", u"ARKANSAS"},       {u"CA", u"CALIFORNIA"},     {u"CO", u"COLORADO"},
    {u"CT", u"CONNECTICUT"},    {u"DE", u"DELAWARE"},       {u"DC", u"DISTRICT OF COLUMBIA"},
    {u"FL", u"FLORIDA"},        {u"GA", u"GEORGIA"},        {u"HI", u"HAWAII"},
    {u"ID", u"IDAHO"},          {u"IL", u"ILLINOIS"},       {u"IN", u"INDIANA"},
    {u"IA", u"IOWA"},           {u"KS", u"KANSAS"},         {u"KY", u"KENTUCKY"},
    {u"LA", u"LOUISIANA"},      {u"ME", u"MAINE"},          {u"MD", u"MARYLAND"},
    {u"MA", u"MASSACHUSETTS"},  {u"MI", u"MICHIGAN"},       {u"MN", u"MINNESOTA"},
    {u"MS", u"MISSISSIPPI"},    {u"MO", u"MISSOURI"},       {u"MT", u"MONTANA"},
    {u"NE", u"NEBRASKA"},       {u"NV", u"NEVADA"},         {u"NH", u"NEW HAMPSHIRE"},
    {u"NJ", u"NEW JERSEY"},     {u"NM", u"NEW MEXICO"},     {u"NY", u"NEW YORK"},
    {u"NC", u"NORTH CAROLINA"}, {u"ND", u"NORTH DAKOTA"},   {u"OH", u"OHIO"},
    {u"OK", u"OKLAHOMA"},       {u"OR", u"OREGON"},         {u"PA", u"PENNSYLVANIA"},
    {u"RI", u"RHODE ISLAND"},   {u"SC", u"SOUTH CAROLINA"}, {u"SD", u"SOUTH DAKOTA"},
    {u"TN", u"TENNESSEE"},      {u"TX", u"TEXAS"},          {u"UT", u"UTAH"},
    {u"VT", u"VERMONT"},        {u"VA", u"VIRGINIA"},       {u"WA", u"WASHINGTON"},
    {u"WV", u"WEST VIRGINIA"},  {u"WI", u"WISCONSIN"},      {u"WY", u"WYOMING"},
};

// The position of the last separator, -1 without one.
int LastSeparator(const CString& text) {
  const std::u16string& s = text.str();
  const std::size_t at = s.find_last_of(kSeparators);
  return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

// Where the last word of the line begins (the separator before it), -1 without one. A
// direction written with a point or a comma between its letters ("N.E", "S,W") is one word,
// not "E" or "W" behind a separator.
int LastWordSeparator(const CString& line) {
  const int at = LastSeparator(line);
  if (at <= 0 || (line[at] != u'.' && line[at] != u',')) return at;
  const int before = LastSeparator(line.Left(at));
  return before > 0 && !DirectionAbbreviation(line.Mid(before + 1)).IsEmpty() ? before : at;
}

// A direction found at one end of the line, with the rest of the line beside it: a one-letter
// one is taken off; a two-letter one is put in front of the rest and not returned.
CString PlaceDirection(CString& line, const CString& abbreviation, const CString& rest) {
  if (abbreviation.GetLength() == 1) {
    line = rest;
    return abbreviation;
  }
  line = abbreviation + u' ' + rest;
  return {};
}

// The table's text is 7-bit; a word with other characters matches nothing.
std::optional<std::string> Narrow(const CString& word) {
  std::string out;
  for (char16_t c : word.str()) {
    if (c >= 0x80) return std::nullopt;
    out += static_cast<char>(c);
  }
  return out;
}

CString Widen(const std::string& text) { return CString(std::u16string(text.begin(), text.end())); }

// The European order, "LEPPÄKATU 120": a last word of digits alone, above 0, is the house
// number, and the line becomes the words before it.
std::int32_t TakeTrailingHouseNumber(CString& line) {
  CString head = line;
  head.TrimRight(kSeparators);
  const int separator = LastSeparator(head);
  if (separator <= 0) return 0;
  const CString word = head.Mid(separator + 1);
  if (!std::all_of(word.str().begin(), word.str().end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) return 0;
  const std::int32_t number = LeadingDecimal(word.str());
  if (number <= 0) return 0;
  line = head.Left(separator).TrimRight(kSeparators);
  return number;
}

bool BeginsWithLetter(const CString& word) { return word.GetLength() > 0 && word[0] >= u'A' && word[0] <= u'Z'; }

}  // namespace

std::int32_t LeadingDecimal(std::u16string_view text) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  bool negative = false;
  if (!text.empty() && (text[0] == u'+' || text[0] == u'-')) {
    negative = text[0] == u'-';
    text.remove_prefix(1);
  }
  std::int64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    value = std::min(value * 10 + (c - u'0'), kMax + 1);
  }
  return static_cast<std::int32_t>(negative ? std::max(-value, kMin) : std::min(value, kMax));
}

std::int32_t TakeHouseNumber(CString& line) {
  line.TrimLeft();
  const int blank = line.Find(u' ');
  if (blank < 0) return 0;
  const std::int32_t number = LeadingDecimal(line.Left(blank).str());
  if (number > 0) {
    line = line.Mid(blank + 1);
    return number;
  }
  return TakeTrailingHouseNumber(line);
}

CString DirectionAbbreviation(const CString& word) {
  CString trimmed = word;
  trimmed.Trim();
  for (const Direction& d : kDirections) {
    for (const char16_t* form : d.forms) {
      if (form && trimmed == form) return d.abbreviation;
    }
  }
  return {};
}

CString TakeDirection(CString& line) {
  line.TrimLeft();
  const int blank = line.Find(u' ');
  if (blank < 0) return {};
  const CString first = DirectionAbbreviation(line.Left(blank));
  if (!first.IsEmpty()) {
    CString rest = line.Mid(blank + 1);
    return PlaceDirection(line, first, rest.TrimLeft());
  }
  line.TrimRight(kSeparators);
  const int at = LastWordSeparator(line);
  if (at <= 0) return {};
  const CString last = DirectionAbbreviation(line.Mid(at + 1));
  if (last.IsEmpty()) return {};
  CString before = line.Left(at);
  return PlaceDirection(line, last, before.TrimRight(kSeparators));
}

StreetSuffix TakeStreetSuffix(CString& line, const SuffixTable* table) {
  line.Trim();
  if (!table || !table->IsOpen()) return {{}, SuffixFailure::TableNotOpened};
  CString working = line;
  for (;;) {
    working.TrimRight(kSeparators);
    const int at = LastSeparator(working);
    if (at <= 0) {
      line = working;
      return {};
    }
    const CString word = working.Mid(at + 1);
    CString head = working.Left(at);
    head.TrimRight();
    if (word.GetLength() >= kMinSuffixWordLength && BeginsWithLetter(word)) {
      const std::optional<std::string> records = table->ReadSuffixBucket(word[0] - u'A');
      if (!records) return {{}, SuffixFailure::BucketNotRead};
      const std::optional<std::string> narrow = Narrow(word);
      const std::optional<std::string> abbreviation = narrow ? FindSuffix(*records, *narrow) : std::nullopt;
      // A record without an abbreviation is no street type: the search goes on.
      if (abbreviation && !abbreviation->empty()) {
        line = head;
        return {Widen(*abbreviation), SuffixFailure::None};
      }
    }
    working = head;
  }
}

CString ParseState(const CString& state) {
  CString text = state;
  text.Trim();
  if (text.IsEmpty()) return {};
  for (const State& s : kStates) {
    const char16_t* candidate = text.GetLength() <= kMaxStateCodeLength ? s.code : s.name;
    if (text.CompareNoCase(candidate) == 0) return s.code;
  }
  return {};
}

std::int32_t ParseZipCode(CString& zip) {
  zip.TrimLeft();
  if (zip.GetLength() < kZipDigits) return 0;
  zip = zip.Left(kZipDigits);
  return std::max(LeadingDecimal(zip.str()), 0);
}

}  // namespace kavio
