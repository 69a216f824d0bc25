// The text form of an index file (docs/tgx-tools.md, "The index file").
#include <istream>
#include <sstream>

#include "index_writer.h"

namespace inxwrite {

namespace {

constexpr char kPart = '|';
constexpr const char* kGeneratedVersion = "100";  // hundredths: shown as 1.00

bool fail(std::string* error, int line, const std::string& what) {
  *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

// Strips blanks only, not tabs. Once a first non-blank is found a last one exists too, so the
// length cannot wrap.
std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The rest of a statement split at '|', each part without its outer blanks.
std::vector<std::string> parts(const std::string& rest) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t bar; (bar = rest.find(kPart, from)) != std::string::npos; from = bar + 1)
    out.push_back(trimmed(rest.substr(from, bar - from)));
  // The piece after the last bar is added even when empty, so the result has at least one element
  // and callers may use p[0] unchecked.
  out.push_back(trimmed(rest.substr(from)));
  return out;
}

// Skips leading blanks; a missing word or a number that does not fit the type gives false.
template <class T>
bool read(std::istringstream& words, T* out) {
  return static_cast<bool>(words >> *out);
}

std::string restOf(std::istringstream& words) {
  std::string rest;
  std::getline(words, rest);
  return rest;
}

// "city 7 Salem | Main St | Oak Ave" gives number 7, the name Salem and two streets. The number
// has to come first, and the bars separate what follows it.
bool cityRecord(std::istringstream& words, CityRecord* out) {
  if (!read(words, &out->number)) return false;
  const std::vector<std::string> p = parts(restOf(words));
  out->name = p[0];
  out->streets.assign(p.begin() + 1, p.end());
  return true;
}

// "county Lane | 7 12" gives the name and two city numbers; the list may be left out, but a second
// bar is an error.
bool countyRecord(std::istringstream& words, CountyRecord* out) {
  const std::vector<std::string> p = parts(restOf(words));
  if (p.size() > 2) return false;
  out->name = p[0];
  if (p.size() == 2) {
    std::istringstream numbers(p[1]);
    for (int32_t n; numbers >> n;) out->cities.push_back(n);
    // The loop ends at the end of the text or at something that is no number, and only the first
    // sets eof: "7 12" passes, "7 x" does not, and an empty list passes.
    if (!numbers.eof()) return false;
  }
  return true;
}

}  // namespace

// Resets the index first, so nothing of an earlier one remains. City, blank and county statements
// go to the latest entry; the others may come in any order, and repeating a single setting
// replaces it.
bool parseIndexDescription(std::istream& in, Index* out, std::string* error) {
  *out = Index();
  out->header.version = kGeneratedVersion;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    // A carriage return from a CRLF line would otherwise stay in the last field, since trimmed()
    // removes only blanks.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::istringstream words(text);
    std::string statement;
    if (!(words >> statement) || statement[0] == '#') continue;
    // These three use entries.back(), which needs an entry to exist.
    const bool needsEntry = statement == "city" || statement == "blank" || statement == "county";
    if (needsEntry && out->entries.empty()) return fail(error, line, statement + " before any entry");
    bool ok = true;
    if (statement == "version") {
      ok = read(words, &out->header.version);
    } else if (statement == "centre") {
      // The y coordinate comes first in the text.
      ok = read(words, &out->header.centreY) && read(words, &out->header.centreX);
    } else if (statement == "area") {
      out->header.areaName = trimmed(restOf(words));
    } else if (statement == "width") {
      ok = read(words, &out->width) && out->width > 0;
    } else if (statement == "pad") {
      std::string how;
      ok = read(words, &how) && (how == "blank" || how == "zero");
      out->blankPadded = how == "blank";
    } else if (statement == "order") {
      std::string how;
      ok = read(words, &how) && (how == "kept" || how == "sorted");
      out->keepOrder = how == "kept";
    } else if (statement == "cut") {
      ok = read(words, &out->cutAt);
    } else if (statement == "entry") {
      out->entries.push_back({trimmed(restOf(words)), {}, {}, {}});
    } else if (statement == "city" || statement == "blank") {
      CityEntry& e = out->entries.back();
      // The record is created in its list and filled there; if reading fails it stays half filled,
      // but the whole parse then returns false.
      ok = cityRecord(words, &(statement == "city" ? e.cities : e.blanks).emplace_back());
    } else if (statement == "county") {
      ok = countyRecord(words, &out->entries.back().counties.emplace_back());
    } else if (statement == "zip") {
      PostalCode& p = out->codes.emplace_back();
      // The box is given as west, south, east, north, the order in which the index file holds it
      // too.
      ok = read(words, &p.code) && read(words, &p.west) && read(words, &p.south) && read(words, &p.east) &&
           read(words, &p.north);
    } else {
      return fail(error, line, "unknown statement " + statement);
    }
    if (!ok) return fail(error, line, "cannot read " + statement);
  }
  // The area name is the one statement that cannot be left out; the version, for one, has a
  // default.
  if (out->header.areaName.empty()) return fail(error, 0, "no area");
  return true;
}

}  // namespace inxwrite
