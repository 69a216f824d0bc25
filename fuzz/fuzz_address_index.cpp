// Address index files. An input whose first byte is below 0x80 is the text form of an index:
// it is written with the writer and read back, and the readers must return exactly its
// cities, postal codes, counties and street names. Any other input is one index file (every
// stored byte of a written file is at least 0x80), opened as one map and as the same bytes
// twice: the header and version, the country list, the city loader for names of the file's
// own table and for their prefixes, the blocks of the entries found with their street lists
// and records, and the ZIP loader for the file's own codes. No read may leave the input, no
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

#include "address/index_core.h"
#include "index_readback.h"
#include "index_writer.h"

namespace {

using namespace kavio::inx;

constexpr unsigned char kStoredTextFirst = 0x80;
constexpr std::size_t kAllocationFactor = 64;
constexpr std::size_t kAllocationSlack = 64 * 1024;
constexpr std::size_t kTableNames = 16;
constexpr std::size_t kBlocksWalked = 4;
constexpr std::size_t kZipCodes = 8;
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
  explicit Watch(std::size_t inputSize) {
    gAllocationBound = kAllocationFactor * inputSize + kAllocationSlack;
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

void ReadCities(const Input& in, Sources maps, const std::vector<std::string>& bases, std::string_view area,
                const std::vector<std::string>& names) {
  std::size_t walked = 0;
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
        // The city search over this entry's directory runs here once the program has it.
      }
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
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnRelease);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (size > 0 && data[0] < kStoredTextFirst) WriteAndReadBack(input);
  else ReadIndexFile(input);
  return 0;
}
