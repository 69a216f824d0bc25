// A written index read back through the reader, for the tests and the fuzz target: the city
// blocks a directory entry names, walked as plainly as the format states, and everything the
// readers return compared with the index the writer was given.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "address/index_core.h"
#include "index_writer.h"

namespace index_readback {

using namespace kavio::inx;

// A CITY or Blank CITY record with the names its street list leads to.
struct WalkedCity {
  std::int32_t number = 0;
  std::string name;
  std::vector<std::string> streets;
  bool operator==(const WalkedCity&) const = default;
};

struct WalkedBlock {
  std::vector<WalkedCity> cities, blanks;
  std::vector<std::string> counties;  // each record's text without its '#'
  std::string problem;                // empty when every part read whole
};

// Bounds on one walk, so that a damaged file cannot make it long.
struct WalkLimits {
  std::size_t records = 256;
  std::size_t streetReads = 4096;
};

namespace detail {

// The block's fields 1 to 6: where its three sub-blocks lie and how long each is.
inline bool SubBlockSpans(std::string_view block, std::int64_t spans[6]) {
  for (std::size_t field = 1; field <= 6; ++field) {
    const std::optional<std::string_view> text = Field(block, field);
    const std::optional<std::int32_t> value = text ? ReadScrambledNumber(*text) : std::nullopt;
    if (!value) return false;
    spans[field - 1] = *value;
  }
  return true;
}

// The records of a sub-block, each cut at its '#'; false when text follows the last '#'.
inline bool Records(std::string_view text, std::vector<std::string_view>& records) {
  for (std::size_t cut; !text.empty(); text.remove_prefix(cut + 1)) {
    cut = text.find(kRecordEnd);
    if (cut == std::string_view::npos) return false;
    records.push_back(text.substr(0, cut));
  }
  return true;
}

inline bool WalkCity(ByteSource& source, std::int64_t base, std::string_view record, WalkLimits& limits,
                     WalkedCity& city, std::string& problem) {
  const auto number = Field(record, 0), name = Field(record, 1), offset = Field(record, 2), length = Field(record, 3);
  const auto listAt = offset ? ReadScrambledNumber(*offset) : std::nullopt;
  const auto listLength = length ? ReadScrambledNumber(*length) : std::nullopt;
  if (!number || !name || !listAt || !listLength || !ReadNumber(*number)) {
    problem = "a city record short of its fields";
    return false;
  }
  city.number = *ReadNumber(*number);
  city.name = std::string(*name);
  const StreetList list = ReadStreetList(source, base, *listAt, *listLength);
  if (list.damage != Damage::None || list.opening != city.number) {
    problem = "the street list of " + city.name;
    return false;
  }
  for (std::uint32_t at : list.recordOffsets) {
    if (limits.streetReads == 0) return true;
    --limits.streetReads;
    const StreetRecord street = ReadStreetRecord(source, base, at);
    if (street.damage != Damage::None) {
      problem = "a street record of " + city.name;
      return false;
    }
    city.streets.push_back(street.name);
  }
  return true;
}

}  // namespace detail

// The block at base + offset: each sub-block read whole, its records parsed inside their '#'.
inline WalkedBlock WalkBlock(ByteSource& source, std::int64_t base, std::int64_t offset, WalkLimits limits = {}) {
  WalkedBlock walked;
  std::string block;
  std::int64_t spans[6];
  if (!ReadBlock(source, base + offset, block) || !detail::SubBlockSpans(block, spans)) {
    walked.problem = "the block header";
    return walked;
  }
  for (int part = 0; part < 3; ++part) {
    std::string text;
    std::vector<std::string_view> records;
    if (spans[2 * part + 1] > 0 &&
        (!ReadText(source, base + spans[2 * part], spans[2 * part + 1], text) || !detail::Records(text, records))) {
      walked.problem = "sub-block " + std::to_string(part);
      return walked;
    }
    for (std::string_view record : records) {
      if (limits.records == 0) return walked;
      --limits.records;
      if (part == 2) {
        walked.counties.emplace_back(record);
        continue;
      }
      WalkedCity city;
      if (!detail::WalkCity(source, base, record, limits, city, walked.problem)) return walked;
      (part == 0 ? walked.cities : walked.blanks).push_back(std::move(city));
    }
  }
  return walked;
}

// The block offset of a directory entry "%4d!key!offset!rest".
inline std::optional<std::int32_t> EntryBlock(std::string_view entry) {
  const std::optional<std::string_view> field = Field(entry, 2);
  return field ? ReadNumber(*field) : std::nullopt;
}

// --- The written index against its description. Names and the area must hold no comma: a
// key is cut at its last comma, so such names are not found by their own text.

inline std::string Degrees(double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

inline std::vector<WalkedCity> Expected(const std::vector<inxwrite::CityRecord>& records) {
  std::vector<WalkedCity> out;
  for (const inxwrite::CityRecord& r : records) {
    WalkedCity c{r.number, inxwrite::upperLatin1(r.name), {}};
    for (const std::string& s : r.streets) c.streets.push_back(inxwrite::upperLatin1(s));
    std::sort(c.streets.begin(), c.streets.end());
    c.streets.erase(std::unique(c.streets.begin(), c.streets.end()), c.streets.end());
    out.push_back(std::move(c));
  }
  const auto byName = [](const WalkedCity& a, const WalkedCity& b) { return a.name < b.name; };
  std::stable_sort(out.begin(), out.end(), byName);
  return out;
}

inline std::vector<std::string> ExpectedCounties(const std::vector<inxwrite::CountyRecord>& records) {
  std::vector<std::string> out;
  for (const inxwrite::CountyRecord& c : records) {
    std::string text = inxwrite::upperLatin1(c.name);
    for (std::int32_t n : c.cities) text += kFieldEnd + std::to_string(n);
    out.push_back(text);
  }
  std::sort(out.begin(), out.end());
  return out;
}

inline std::string Sorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  std::string joined;
  for (const std::string& t : texts) joined += t + "|";
  return joined;
}

// The difference between what the readers return from the written bytes and the description
// the writer was given (one map, base 0); empty when they agree.
inline std::string CompareWithDescription(const inxwrite::Index& description, ByteSource& source) {
  const std::string& area = description.header.areaName;
  ByteSource* maps[] = {&source};
  const LoadReport country = LoadCountryList(maps, area);
  if (!country.ok || country.entries != std::vector<std::string>{area + "!0"}) return "the country list";
  const std::vector<std::string> bases = country.entries;

  // Directory entries in table order: sorted by "NAME, AREA" (the area alone for no name).
  std::vector<const inxwrite::CityEntry*> table;
  for (const inxwrite::CityEntry& e : description.entries) table.push_back(&e);
  const auto typedOf = [&](const inxwrite::CityEntry* e) {
    return e->name.empty() ? area : inxwrite::upperLatin1(e->name);
  };
  const auto keyOf = [&](const inxwrite::CityEntry* e) { return e->name.empty() ? area : typedOf(e) + ", " + area; };
  std::stable_sort(table.begin(), table.end(), [&](auto* a, auto* b) { return keyOf(a) < keyOf(b); });
  for (const inxwrite::CityEntry* e : table) {
    const std::string typed = typedOf(e);
    const LoadReport cities = LoadCities(maps, bases, typed);
    std::vector<const inxwrite::CityEntry*> equal;
    for (const inxwrite::CityEntry* other : table)
      if (typedOf(other) == typed) equal.push_back(other);
    if (!cities.ok || !cities.messages.empty() || cities.entries.size() != equal.size())
      return "the entries of " + typed;
    for (std::size_t i = 0; i < equal.size(); ++i) {
      const std::string& entry = cities.entries[i];
      const std::optional<std::int32_t> block = EntryBlock(entry);
      if (Field(entry, 1) != std::optional<std::string_view>(keyOf(equal[i])) || !block) return "the entry " + entry;
      const WalkedBlock walked = WalkBlock(source, 0, *block, {SIZE_MAX, SIZE_MAX});
      if (!walked.problem.empty()) return walked.problem + " in the block of " + entry;
      if (walked.cities != Expected(equal[i]->cities)) return "the cities of " + entry;
      if (walked.blanks != Expected(equal[i]->blanks)) return "the blank cities of " + entry;
      if (Sorted(walked.counties) != Sorted(ExpectedCounties(equal[i]->counties))) return "the counties of " + entry;
    }
  }

  for (const inxwrite::PostalCode& p : description.codes) {
    const std::string code = inxwrite::upperLatin1(p.code);
    std::vector<std::string> expected;
    for (const inxwrite::PostalCode& other : description.codes)
      if (inxwrite::upperLatin1(other.code) == code)
        expected.push_back(code + ", " + area + "!" + Degrees(other.west) + "!" + Degrees(other.south) + "!" +
                           Degrees(other.east) + "!" + Degrees(other.north));
    const LoadReport codes = LoadPostalCodes(maps, bases, code);
    if (!codes.ok || !codes.messages.empty() || Sorted(codes.entries) != Sorted(expected)) return "the code " + code;
  }
  return {};
}

}  // namespace index_readback
