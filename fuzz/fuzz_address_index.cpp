// Address index files. An input whose first byte is below 0x80 is the text form of an index:
// it is written with the writer and read back, and the readers must return exactly its
// cities, postal codes, counties and street names, and the city search must find a city
// again by its name. Any other input is one index file (every stored byte of a written file is
// at least 0x80), opened as one map and as the same bytes twice: the header and version, the
// country list, the city loader for names of the file's own table and for their prefixes, the
// blocks of the entries found with their street lists and records, the city search over the
// entries found (for the name and for a county of their blocks), and the ZIP loader for the
// file's own codes, and the street directory with its blocks and records. No read may leave the input, no
// allocation while the readers run may exceed a bound tied to its size, and every name
// handed back must be bytes of the input.
#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "address/city_search.h"
#include "address/index_core.h"
#include "address/street_index.h"
#include "index_readback.h"
#include "index_writer.h"

namespace {

using namespace kavio::inx;

constexpr unsigned char kStoredTextFirst = 0x80;
constexpr std::size_t kAllocationFactor = 64;
constexpr std::size_t kAllocationSlack = 64 * 1024;
constexpr std::size_t kTableNames = 16;
constexpr std::size_t kBlocksWalked = 4;
// Directory entries handed to one city search; the search keeps a block's records once for
// each entry that names it, so its allocations are bounded by the input times this.
constexpr std::size_t kSearchEntries = 4;
constexpr std::size_t kCitySearches = 4;
constexpr std::size_t kZipCodes = 8;
constexpr std::size_t kStreetNames = 96;
constexpr std::int64_t kZipTextRead = 1024;
constexpr index_readback::WalkLimits kWalkLimits{64, 256};
// Bounds on the text form, so that one input stays fast: the read-back loads the whole
// table once for every entry and every code.
constexpr std::size_t kMaxDescribedRecords = 64;
constexpr std::int32_t kMaxDescribedWidth = 4096;

[[noreturn]] void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz_address_index: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Allocations are watched only while the readers run.
std::size_t gAllocationBound = 0;
bool gWatching = false;

void OnAllocation(const volatile void*, std::size_t size) {
  if (gWatching && size > gAllocationBound) {
    gWatching = false;
    Fail("allocation beyond the input's bound", std::to_string(size));
  }
}
void OnRelease(const volatile void*) {}

struct Watch {
  explicit Watch(std::size_t inputSize, std::size_t copies = 1) {
    gAllocationBound = kAllocationFactor * inputSize * copies + kAllocationSlack;
    gWatching = true;
  }
  ~Watch() { gWatching = false; }
};

// The input as a file; a read that leaves it is a finding.
class StrictSource : public ByteSource {
 public:
  explicit StrictSource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t count) override {
    if (offset > bytes_.size() || count > bytes_.size() - offset) Fail("read outside the input");
    return MemorySource(bytes_).ReadAt(offset, out, count);
  }

 private:
  std::string_view bytes_;
};

struct Input {
  std::string_view raw;
  std::string plain;  // every byte less 0x80: the text the stored bytes hold
};

void ExpectText(const Input& in, std::string_view text, const char* what) {
  if (in.plain.find(text) == std::string::npos) Fail(what, text);
}

// A directory or ZIP entry's key without ", area", checked against the text of the input.
void ExpectKey(const Input& in, std::string_view key, std::string_view area, const char* what) {
  if (key != area) {
    const std::string suffix = ", " + std::string(area);
    if (key.size() < suffix.size() || key.substr(key.size() - suffix.size()) != suffix) Fail(what, key);
    key.remove_suffix(suffix.size());
  }
  ExpectText(in, key, what);
}

// The fields of the file's city table, or the text of its ZIP records, read plainly.
std::vector<std::string> TableNames(ByteSource& source, const IndexHeader& header) {
  std::vector<std::string> names;
  const std::optional<std::int32_t> start = header.Offset(5);
  std::string table;
  if (!start || !ReadBlock(source, *start, table)) return names;
  const auto count = Field(table, 1), width = Field(table, 2);
  const std::int64_t c = count ? ReadNumber(*count).value_or(0) : 0, w = width ? ReadNumber(*width).value_or(0) : 0;
  for (std::int64_t i = 0; i < c && i < static_cast<std::int64_t>(kTableNames) && w > 0; ++i) {
    std::string record;
    if (!ReadText(source, *start + static_cast<std::int64_t>(table.size()) + i * w, w, record)) break;
    names.emplace_back(KeyOf(record));
  }
  return names;
}

std::vector<std::string> ZipCodes(ByteSource& source, const IndexHeader& header) {
  std::vector<std::string> codes;
  const std::optional<std::int32_t> start = header.Offset(7);
  std::string table, text;
  if (!start || !ReadBlock(source, *start, table)) return codes;
  const std::int64_t from = *start + static_cast<std::int64_t>(table.size());
  const std::int64_t count = std::min<std::int64_t>(kZipTextRead, static_cast<std::int64_t>(source.Size()) - from);
  if (count <= 0 || !ReadText(source, from, count, text)) return codes;
  for (std::string_view rest = text; !rest.empty() && codes.size() < kZipCodes;) {
    const std::size_t cut = rest.find(kRecordEnd);
    codes.emplace_back(KeyOf(rest.substr(0, cut)));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return codes;
}

void CheckWalk(const Input& in, const index_readback::WalkedBlock& block) {
  for (const auto* records : {&block.cities, &block.blanks})
    for (const index_readback::WalkedCity& c : *records) {
      ExpectText(in, c.name, "a block's city name");
      for (const std::string& s : c.streets)
        if (in.raw.find(s) == std::string_view::npos) Fail("a street name", s);
    }
  for (const std::string& county : block.counties) ExpectText(in, county, "a county record");
}

// A name the city search hands back: text of the input, or a city's name qualified by its
// county (", COUNTY"), or a county's name with its mark.
void ExpectSearchName(const Input& in, std::string_view name) {
  if (in.plain.find(name) != std::string::npos) return;
  if (name.ends_with(kRegionMark)) return ExpectSearchName(in, name.substr(0, name.size() - kRegionMark.size()));
  for (std::size_t comma = name.find(", "); comma != std::string_view::npos; comma = name.find(", ", comma + 1))
    if (in.plain.find(name.substr(0, comma)) != std::string::npos &&
        in.plain.find(name.substr(comma + 2)) != std::string::npos)
      return;
  Fail("a name from the city search", name);
}

// The search over the directory found, with its first candidate taken in place of the pick
// list; then the first county of its blocks typed as "NAME COUNTY".
void SearchCities(const Input& in, Sources maps, const std::vector<std::string>& bases,
                  std::span<const std::string> directory, std::string typed) {
  directory = directory.first(std::min(directory.size(), kSearchEntries));
  for (int pass = 0; pass < 2; ++pass) {
    CitySearch search;
    CityChoice choice;
    {
      Watch watch(in.raw.size(), directory.size());
      search = StartCitySearch(maps, bases, directory, typed);
      if (search.ok && !search.candidates.empty()) choice = ChooseCity(search, search.candidates[0]);
    }
    if (!search.ok) return;
    if (!search.firstName.empty()) ExpectSearchName(in, search.firstName);
    for (const std::string& name : search.candidates) ExpectSearchName(in, name);
    for (const std::string& entry : choice.output) ExpectSearchName(in, Field(entry, 2).value_or(""));
    const CityRecords* withCounty = nullptr;
    for (const CityRecords& m : search.maps)
      if (!m.counties.empty() && !withCounty) withCounty = &m;
    if (!withCounty) return;
    std::string_view county = Field(withCounty->counties.front(), 1).value_or("");
    if (county.ends_with(kRegionMark)) county.remove_suffix(kRegionMark.size());
    typed = std::string(county) + " COUNTY";
  }
}

void ReadCities(const Input& in, Sources maps, const std::vector<std::string>& bases, std::string_view area,
                const std::vector<std::string>& names) {
  std::size_t walked = 0, searched = 0;
  for (const std::string& name : names) {
    for (std::string_view typed : {std::string_view(name), std::string_view(name).substr(0, name.size() / 2)}) {
      LoadReport report;
      {
        Watch watch(in.raw.size());
        report = LoadCities(maps, bases, typed);
      }
      if (!report.ok && !report.entries.empty()) Fail("entries from a failed city load");
      for (const std::string& entry : report.entries) {
        ExpectKey(in, Field(entry, 1).value_or(""), area, "a directory entry's name");
        if (const auto rest = Field(entry, 3)) ExpectText(in, *rest, "a directory entry's rest");
        const std::optional<std::int32_t> block = index_readback::EntryBlock(entry);
        if (!block) Fail("a directory entry without its block", entry);
        if (walked++ >= kBlocksWalked) continue;
        index_readback::WalkedBlock contents;
        {
          Watch watch(in.raw.size());
          contents = index_readback::WalkBlock(*maps[0], 0, *block, kWalkLimits);
        }
        CheckWalk(in, contents);
      }
      if (report.ok && searched++ < kCitySearches) SearchCities(in, maps, bases, report.entries, std::string(typed));
    }
  }
}

void ReadCodes(const Input& in, Sources maps, const std::vector<std::string>& bases, std::string_view area,
               const std::vector<std::string>& codes) {
  for (const std::string& code : codes) {
    LoadReport report;
    {
      Watch watch(in.raw.size());
      report = LoadPostalCodes(maps, bases, code);
    }
    for (const std::string& entry : report.entries) {
      ExpectKey(in, KeyOf(entry), area, "a postal code");
      const std::size_t bang = entry.find(kFieldEnd);
      if (bang != std::string::npos) ExpectText(in, std::string_view(entry).substr(bang + 1), "a postal code's rest");
    }
  }
}

// The street directory and the blocks it names: every name a block hands back is bytes of
// the input, and its record, found again by name, decodes to pairs that fit an identifier.
void ReadStreets(const Input& in, ByteSource& source) {
  StreetDirectory directory;
  {
    Watch watch(in.raw.size());
    directory = ReadStreetDirectory(source, 0);
  }
  if (directory.damage != Damage::None) return;
  std::size_t walked = 0;
  for (const DirectoryEntry& entry : directory.entries) {
    if (!entry.present || walked++ >= kBlocksWalked) continue;
    std::vector<NamedRecord> names;
    {
      Watch watch(in.raw.size());
      ReadBlockNames(source, 0, entry, std::nullopt, kStreetNames, names);
    }
    for (const NamedRecord& n : names) {
      if (in.raw.find(n.name) == std::string_view::npos) Fail("a street name of a block", n.name);
      const FoundStreet found = FindStreet(source, 0, directory, n.name);
      for (const StreetPair& p : found.street.pairs)
        if (p.Feature() > kMaxStreetFeature) Fail("a pair beyond an identifier", n.name);
      if (found.found) DecodeMapString(found.street.MapString());
    }
  }
}

void ReadIndexFile(std::string_view raw) {
  Input in{raw, std::string(raw)};
  for (char& c : in.plain) c = static_cast<char>(static_cast<unsigned char>(c) - kStoredTextFirst);
  StrictSource first(raw), second(raw);
  ByteSource* const sources[] = {&first, &second};
  for (std::size_t mapCount : {1u, 2u}) {
    const Sources maps(sources, mapCount);
    IndexHeader header;
    bool headerRead = false;
    {
      Watch watch(raw.size());
      headerRead = ReadIndexHeader(first, 0, header);
      if (headerRead) ParseVersion(header.text);
    }
    const std::string area(headerRead ? header.Area() : std::string_view());
    for (std::string_view text : {std::string_view(area), std::string_view(area).substr(0, 1)}) {
      LoadReport country;
      {
        Watch watch(raw.size());
        country = LoadCountryList(maps, text);
      }
      if (country.ok && country.entries.size() != mapCount) Fail("a country list of the wrong size");
      for (const std::string& entry : country.entries)
        if (!entry.empty()) ExpectText(in, KeyOf(entry), "an area name");
    }
    if (!headerRead) continue;
    const std::vector<std::string> bases(mapCount, area + "!0");
    ReadCities(in, maps, bases, area, TableNames(first, header));
    ReadCodes(in, maps, bases, area, ZipCodes(first, header));
  }
  ReadStreets(in, first);
}

// --- The text form, written and read back.

bool HasComma(std::string_view text) { return text.find(',') != std::string_view::npos; }

// Descriptions the read-back can judge: names found by their own text (no comma, see
// index_readback.h), street records that fit the readers' 500 bytes, whole sorted files.
bool Judgeable(const inxwrite::Index& index) {
  if (index.keepOrder || index.cutAt > 0 || index.width > kMaxDescribedWidth || HasComma(index.header.areaName))
    return false;
  if (index.entries.size() > kMaxDescribedRecords || index.codes.size() > kMaxDescribedRecords) return false;
  for (const inxwrite::PostalCode& p : index.codes)
    if (HasComma(p.code)) return false;
  for (const inxwrite::CityEntry& e : index.entries) {
    if (HasComma(e.name)) return false;
    for (const auto* records : {&e.cities, &e.blanks})
      for (const inxwrite::CityRecord& r : *records)
        for (const std::string& s : r.streets)
          if (s.size() >= kStreetRecordLimit) return false;
  }
  return true;
}

// A CITY record whose name no other CITY or Blank CITY record of its entry holds, in an entry
// whose name no other entry holds: the search over that entry's directory must return it once.
struct HeldOnce {
  const inxwrite::CityEntry* entry = nullptr;
  const inxwrite::CityRecord* city = nullptr;
};

bool Searchable(std::string_view name) {
  return !name.empty() && !name.ends_with(" COUNTY") && name.find(kRegionMark) == std::string_view::npos;
}

HeldOnce CityHeldOnce(const inxwrite::Index& index) {
  for (const inxwrite::CityEntry& e : index.entries)
    for (const inxwrite::CityRecord& r : e.cities) {
      const std::string name = inxwrite::upperLatin1(r.name);
      std::size_t holders = 0, sameEntries = 0;
      for (const auto* records : {&e.cities, &e.blanks})
        for (const inxwrite::CityRecord& o : *records) holders += inxwrite::upperLatin1(o.name) == name;
      for (const inxwrite::CityEntry& other : index.entries)
        sameEntries += inxwrite::upperLatin1(other.name) == inxwrite::upperLatin1(e.name);
      if (holders == 1 && sameEntries == 1 && Searchable(name)) return {&e, &r};
    }
  return {};
}

void SearchCityHeldOnce(const inxwrite::Index& index, ByteSource& source) {
  const HeldOnce held = CityHeldOnce(index);
  if (!held.entry) return;
  const std::string& area = index.header.areaName;
  ByteSource* maps[] = {&source};
  const std::vector<std::string> bases{area + "!0"};
  const std::string typedEntry = held.entry->name.empty() ? area : inxwrite::upperLatin1(held.entry->name);
  const LoadReport directory = LoadCities(maps, bases, typedEntry);
  const std::string name = inxwrite::upperLatin1(held.city->name);
  const CitySearch search = StartCitySearch(maps, bases, directory.entries, name);
  if (!search.ok || !search.messages.empty() || search.candidates.empty() || search.candidates[0] != name)
    Fail("the search does not offer the city", name);
  std::size_t found = 0;
  for (const std::string& entry : ChooseCity(search, name).output)
    if (Field(entry, 2) == std::optional<std::string_view>(name)) {
      if (ReadNumber(Field(entry, 1).value_or("")) != held.city->number) Fail("the city's number", entry);
      ++found;
    }
  if (found != 1) Fail("the search does not return the city once", name);
}

void WriteAndReadBack(std::string_view text) {
  std::istringstream in{std::string(text)};
  inxwrite::Index index;
  std::string error;
  if (!inxwrite::parseIndexDescription(in, &index, &error) || !Judgeable(index)) return;
  std::vector<std::uint8_t> bytes;
  if (!inxwrite::buildIndexFile(index, &bytes, &error)) return;
  const std::string file(bytes.begin(), bytes.end());
  StrictSource source(file);
  const std::string difference = index_readback::CompareWithDescription(index, source);
  if (!difference.empty()) Fail("the written index reads back otherwise", difference);
  SearchCityHeldOnce(index, source);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnRelease);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (size > 0 && data[0] < kStoredTextFirst)
    WriteAndReadBack(input);
  else
    ReadIndexFile(input);
  return 0;
}
