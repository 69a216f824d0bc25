/*
 * Reads the tables of map index files and answers lookups over several maps at once. Each loader
 * checks its input, collects one list of entries per map, merges the lists by key and picks the
 * entries whose key equals the typed text. LoadCountryList comes first: its entries, one slot per
 * map, have the form ParseBaseList expects, and the bases found there tell LoadCities and
 * LoadPostalCodes where each map's header lies. ReadStreetList and ReadStreetRecord then work from
 * a base and offsets relative to it. Damage is reported through return values, not exceptions.
 */
#include "address/index_core.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <queue>

#include "frame/leading_number.h"
#include "frame/scramble.h"

namespace kavio::inx {

namespace {

constexpr std::int64_t kInt32Limit = std::int64_t{1} << 31;
constexpr std::size_t kMaxVersionField = 8;
constexpr std::size_t kVersionField = 1;
// Field numbers count from 0. Field 0 of a block is its length, because ReadBlock leaves the
// length in the text.
constexpr std::size_t kAreaField = 3;
constexpr std::size_t kCityStartField = 5;
constexpr std::size_t kCityEndField = 6;
constexpr std::size_t kZipStartField = 7;
constexpr std::size_t kZipEndField = 8;
constexpr std::size_t kCountField = 1;
constexpr std::size_t kWidthField = 2;
constexpr double kHundredthsPerUnit = 100.0;
constexpr std::size_t kOffsetBytes = 3;
constexpr int kBitsPerByte = 8;
constexpr std::string_view kNameAreaJoin = ", ";
constexpr std::string_view kHomeBase = "!0";

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The number of distinct consecutive keys that begin with `typed`.
int CountBeginning(const std::vector<MergedEntry>& merged, std::string_view typed,
                   std::string_view (*keyOf)(std::string_view)) {
  int count = 0;
  std::optional<std::string_view> previous;
  for (const MergedEntry& e : merged) {
    const std::string_view key = keyOf(e.text);
    // Only neighbours are compared, so a repeated key counts once only where the merged order puts
    // its entries next to each other.
    if (previous && *previous == key) continue;
    previous = key;
    if (StartsWith(key, typed)) ++count;
  }
  return count;
}

// Drops the fields and then the area: "Paris, Texas!120!7" is compared as "Paris".
std::string_view CutKey(std::string_view entry) { return CutAtLastComma(KeyOf(entry)); }

LoadReport Failed(Damage damage) {
  LoadReport report;
  // Refused ends a load without a message to show.
  if (damage != Damage::Refused) report.messages.push_back(damage);
  return report;
}

// One city-table record of the map at `base`: the entry without its map prefix.
std::optional<std::string> CityEntry(std::string_view record, std::string_view area, std::int64_t base,
                                     const ByteSource& source) {
  const std::size_t nameEnd = record.find(kFieldEnd);
  if (nameEnd == std::string_view::npos) return std::nullopt;
  const std::string_view name = record.substr(0, nameEnd);
  const std::string_view afterName = record.substr(nameEnd + 1);
  const std::size_t offsetEnd = afterName.find(kFieldEnd);
  if (offsetEnd == std::string_view::npos) return std::nullopt;
  const std::optional<std::int32_t> offset = ReadScrambledNumber(afterName.substr(0, offsetEnd));
  if (!offset) return std::nullopt;
  const std::int64_t block = base + *offset;
  // A block begins with its 20-character length.
  if (!InsideFile(source, block, kLengthFieldSize) || block >= kInt32Limit) return std::nullopt;
  // A record without a name stands for the area itself and gets no comma, so CutAtLastComma has no
  // join to cut there.
  std::string entry =
      name.empty() ? std::string(area) : std::string(name) + std::string(kNameAreaJoin) + std::string(area);
  entry += kFieldEnd;
  entry += std::to_string(block);
  entry += kFieldEnd;
  entry += afterName.substr(offsetEnd + 1);
  return entry;
}

// The city table of one map into `entries`; Damage::None also for a map without a table.
Damage ReadCityTable(ByteSource& source, std::int64_t base, std::vector<std::string>& entries) {
  IndexHeader header;
  if (!ReadIndexHeader(source, base, header)) return Damage::NotifyMapTeam;
  const auto start = header.Offset(kCityStartField), end = header.Offset(kCityEndField);
  if (!start || !end) return Damage::NotifyMapTeam;
  // Equal start and end offsets mean that the map has no city table, which is not damage.
  if (*start == *end) return Damage::None;
  std::string table;
  if (!ReadBlock(source, base + *start, table)) return Damage::NotifyMapTeam;
  const auto count = ReadNumber(Field(table, kCountField).value_or(""));
  const auto width = ReadNumber(Field(table, kWidthField).value_or(""));
  if (!count || !width || *count < 1 || *width < 1) return Damage::NotifyMapTeam;
  // Widened so that count times width is worked in 64 bits; ReadText then refuses a product that
  // runs past the end of the file.
  const std::int64_t w = *width;
  std::string records;
  // The records follow directly behind the table's opening block, whose size is the length stored
  // in it.
  if (!ReadText(source, base + *start + static_cast<std::int64_t>(table.size()), *count * w, records))
    return Damage::NotifyMapTeam;
  for (std::int64_t i = 0; i < *count; ++i) {
    // The record's last byte is a filler, never part of its fields.
    std::string_view record =
        std::string_view(records).substr(static_cast<std::size_t>(i * w), static_cast<std::size_t>(w - 1));
    // Blanks or NUL bytes (stored 0x80) pad the fields to the width; they belong to no field.
    while (!record.empty() && (record.back() == ' ' || record.back() == '\0')) record.remove_suffix(1);
    std::optional<std::string> entry = CityEntry(record, header.Area(), base, source);
    if (!entry) return Damage::NotifyMapTeam;
    entries.push_back(std::move(*entry));
  }
  return Damage::None;
}

// The ZIP table of one map into `entries`; messages for records cut short go to `messages`.
Damage ReadZipTable(ByteSource& source, std::int64_t base, std::vector<std::string>& entries,
                    std::vector<Damage>& messages) {
  IndexHeader header;
  if (!ReadIndexHeader(source, base, header)) return Damage::NotifyMapTeam;
  const auto start = header.Offset(kZipStartField), end = header.Offset(kZipEndField);
  if (!start || !end) return Damage::NotifyMapTeam;
  // Unlike in the city table, an offset of zero or below refuses the lookup, and this test comes
  // before the one for an empty table, so 0 and 0 is a refusal.
  if (*start <= 0 || *end <= 0) return Damage::Refused;
  if (*start == *end) return Damage::None;
  std::string table;
  if (!ReadBlock(source, base + *start, table)) return Damage::NotifyMapTeam;
  const auto count = ReadNumber(Field(table, kCountField).value_or(""));
  if (!count) return Damage::NotifyMapTeam;
  // The records have no fixed width, so their span is what remains up to the end offset. A
  // negative span is turned down by InsideFile.
  const std::int64_t span = std::int64_t{*end} - *start - static_cast<std::int64_t>(table.size());
  std::string text;
  if (!ReadText(source, base + *start + static_cast<std::int64_t>(table.size()), span, text))
    return Damage::NotifyMapTeam;
  std::string_view rest = text;
  std::int64_t found = 0;
  for (std::size_t cut; !rest.empty(); rest.remove_prefix(cut + 1)) {
    cut = rest.find(kRecordEnd);
    if (cut == std::string_view::npos) {
      // A tail without its end mark is reported but not added. The load still goes on if the
      // complete records before it match the stored count.
      messages.push_back(Damage::NotifyMapTeam);
      break;
    }
    const std::string_view record = rest.substr(0, cut);
    const std::size_t codeEnd = record.find(kFieldEnd);
    if (codeEnd == std::string_view::npos) return Damage::NotifyMapTeam;
    std::string entry(record.substr(0, codeEnd));
    // The area goes between the code and its other fields: "12345!9" in area "Ohio" becomes
    // "12345, Ohio!9", the same key form as a city entry.
    entry += kNameAreaJoin;
    entry += header.Area();
    entry += record.substr(codeEnd);
    entries.push_back(std::move(entry));
    ++found;
  }
  return found == *count ? Damage::None : Damage::NotifyMapTeam;
}

}  // namespace

std::int64_t SizeOf(const ByteSource& source) {
  // Capped before the conversion, so that a huge unsigned size cannot turn into a negative one.
  return static_cast<std::int64_t>(std::min<std::uint64_t>(source.Size(), INT64_MAX));
}

bool InsideFile(const ByteSource& source, std::int64_t offset, std::int64_t count) {
  const std::int64_t size = SizeOf(source);
  // Subtracting from the size avoids the overflow that offset + count could run into. For a size
  // of 100, offset 90 with count 10 is inside and with count 11 is not; offset 100 with count 0 is
  // inside.
  return offset >= 0 && count >= 0 && offset <= size && count <= size - offset;
}

bool ReadRaw(ByteSource& source, std::int64_t offset, std::int64_t count, std::string& bytes) {
  // Tested before the buffer is sized, so a count from a damaged file cannot ask for more memory
  // than the file has bytes.
  if (!InsideFile(source, offset, count)) return false;
  bytes.assign(static_cast<std::size_t>(count), '\0');
  return source.ReadAt(static_cast<std::uint64_t>(offset), bytes.data(), bytes.size()) == bytes.size();
}

std::size_t MemorySource::ReadAt(std::uint64_t offset, char* out, std::size_t count) {
  // Also keeps the subtraction below from wrapping round. A request that crosses the end gets the
  // bytes there are, and ReadRaw treats that short count as a failure.
  if (offset >= bytes_.size()) return 0;
  const std::size_t n = std::min<std::size_t>(count, bytes_.size() - offset);
  std::memcpy(out, bytes_.data() + offset, n);
  return n;
}

const char* DamageMessage(Damage damage) {
  switch (damage) {
    case Damage::None:
    case Damage::Refused: return "";
    case Damage::NotifyMapTeam: return "Notify Ordwell for this index file error!";
    case Damage::ImproperIndex: return "Improper .inx file!";
    case Damage::MissingBang: return "Missing ! - Notify Ordwell for this index file error!";
    case Damage::CityRecord: return "CITY - Notify Ordwell for this index file error!";
    case Damage::BlankCityRecord: return "Blank CITY - Notify Ordwell for this index file error!";
    case Damage::CountyRecord: return "County - Notify Ordwell for this index file error!";
    case Damage::BlankBlock: return "Blank Block - Notify Ordwell for this index file error!";
    case Damage::CountyBlock: return "County Block - Notify Ordwell for this index file error!";
  }
  return "";
}

const char* DamageCaption(Damage damage) { return damage == Damage::ImproperIndex ? "File Error" : nullptr; }

std::optional<std::int32_t> ReadNumber(std::string_view text) {
  return kavio::CheckedInt32(kavio::ReadLeadingDigits(text, kavio::kStoredBlanks, kavio::LeadingSign::Allowed));
}

std::optional<std::int32_t> ReadScrambledNumber(std::string_view field) {
  // The transform works in place, so it gets a copy and the caller's text stays as stored. Reading
  // through c_str() ends the number at the first NUL.
  std::string plain(field);
  ScrambleXor9D(plain.data());
  return ReadNumber(plain.c_str());
}

std::optional<std::string_view> Field(std::string_view text, std::size_t index) {
  // "a!b!" has "b" as field 1, an empty field 2 and no field 3, so callers can tell an empty field
  // from a missing one.
  for (; index > 0; --index) {
    const std::size_t end = text.find(kFieldEnd);
    if (end == std::string_view::npos) return std::nullopt;
    text.remove_prefix(end + 1);
  }
  return text.substr(0, text.find(kFieldEnd));
}

bool ReadText(ByteSource& source, std::int64_t offset, std::int64_t count, std::string& text) {
  if (!ReadRaw(source, offset, count, text)) return false;
  // The transform is given no length, so a raw zero byte is refused first. A stored 0x80 passes
  // this test and becomes NUL afterwards.
  if (text.find('\0') != std::string::npos) return false;
  ScrambleAdd80(text.data());
  return true;
}

bool ReadTextUpToZero(ByteSource& source, std::int64_t offset, std::int64_t count, std::string& text, bool& cut) {
  if (!ReadRaw(source, offset, count, text)) return false;
  const std::size_t zero = text.find('\0');
  // Here a zero byte ends the text instead of failing the read; `cut` tells the caller that fewer
  // than `count` bytes came back.
  cut = zero != std::string::npos;
  if (cut) text.resize(zero);
  ScrambleAdd80(text.data());
  return true;
}

bool ReadBlock(ByteSource& source, std::int64_t offset, std::string& text, std::int64_t maxLength) {
  std::string lengthField;
  if (!ReadText(source, offset, kLengthFieldSize, lengthField)) return false;
  const std::optional<std::int32_t> length = ReadNumber(lengthField);
  // The length counts its own field, so it cannot be smaller than that; the upper bound limits
  // what a damaged length can make the next line read.
  if (!length || *length < static_cast<std::int64_t>(kLengthFieldSize) || *length > maxLength) return false;
  // Reads again from the start, so the text includes the length field and its size equals the
  // stored length. Callers add that size to find what follows the block.
  return ReadText(source, offset, *length, text);
}

std::optional<Version> ParseVersion(std::string_view header) {
  const std::optional<std::string_view> field = Field(header, kVersionField);
  if (!field || field->size() > kMaxVersionField || std::none_of(field->begin(), field->end(), IsDigit))
    return std::nullopt;
  Version version;
  if (field->find('.') == std::string_view::npos) {
    version.noDecimalPoint = true;
    // A version without a point is in hundredths: "612" reads as 6.12.
    version.value = ReadNumber(*field).value_or(0) / kHundredthsPerUnit;
    return version;
  }
  std::string_view text = *field;
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are removed by hand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // A text that does not read as a number is 0, outside every accepted range.
  std::from_chars(text.data(), text.data() + text.size(), version.value);
  return version;
}

// The view points into the header's own text: it must not outlive the header or a new read into
// it.
std::string_view IndexHeader::Area() const { return Field(text, kAreaField).value_or(""); }

std::optional<std::int32_t> IndexHeader::Offset(std::size_t field) const {
  const std::optional<std::string_view> stored = Field(text, field);
  return stored ? ReadScrambledNumber(*stored) : std::nullopt;
}

bool ReadIndexHeader(ByteSource& source, std::int64_t base, IndexHeader& header) {
  return ReadBlock(source, base, header.text, kMaxHeaderLength);
}

std::string_view KeyOf(std::string_view entry) { return entry.substr(0, entry.find(kFieldEnd)); }

std::string_view CutAtLastComma(std::string_view name) {
  const std::size_t comma = name.rfind(',');
  // Only the last comma counts, and only with a blank behind it: "Paris, Texas" gives "Paris",
  // while "A, b,c" stays whole.
  if (comma != std::string_view::npos && comma + 1 < name.size() && name[comma + 1] == ' ')
    return name.substr(0, comma);
  return name;
}

std::vector<MergedEntry> MergeByKey(std::span<const std::vector<std::string>> lists, KeyFunction keyOf) {
  struct Head {
    std::string_view key;
    std::size_t map;
    std::size_t next;
  };
  // std::priority_queue hands out the greatest element, so the comparison is reversed to get the
  // smallest key first. On equal keys the lower map number wins, which makes the result
  // repeatable.
  const auto later = [](const Head& a, const Head& b) { return a.key != b.key ? a.key > b.key : a.map > b.map; };
  std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
  std::size_t total = 0;
  for (std::size_t map = 0; map < lists.size(); ++map) {
    total += lists[map].size();
    if (!lists[map].empty()) heads.push({keyOf(lists[map][0]), map, 0});
  }
  std::vector<MergedEntry> merged;
  merged.reserve(total);
  while (!heads.empty()) {
    Head head = heads.top();
    heads.pop();
    const std::vector<std::string>& list = lists[head.map];
    merged.push_back({head.map, list[head.next]});
    // One head per list is enough as long as each list is already in key order; an unsorted list
    // would leave the merged result unsorted too. The lists "A", "C" and "B", "C" give A, B, C of
    // map 0, C of map 1.
    if (++head.next < list.size()) heads.push({keyOf(list[head.next]), head.map, head.next});
  }
  return merged;
}

std::string WithMapPrefix(std::size_t map, std::string_view entry) {
  char prefix[16];
  // The number is right-aligned to four places, so map 2 gives "   2!" before the entry.
  std::snprintf(prefix, sizeof prefix, "%4zu!", map);
  return prefix + std::string(entry);
}

LoadReport LoadCountryList(Sources maps, std::string_view areaText) {
  std::vector<std::vector<std::string>> lists(maps.size());
  for (std::size_t map = 0; map < maps.size(); ++map) {
    IndexHeader header;
    if (!ReadIndexHeader(*maps[map], 0, header) || header.Area().empty()) return Failed(Damage::ImproperIndex);
    // The one entry made for a map has the base 0, the start of its file, where this header was
    // just read.
    lists[map].push_back(std::string(header.Area()) + std::string(kHomeBase));
  }
  const std::vector<MergedEntry> merged = MergeByKey(lists);
  LoadReport report;
  if (CountBeginning(merged, areaText, KeyOf) == 0) return report;
  report.ok = true;
  report.entries.resize(maps.size());
  for (const MergedEntry& e : merged)
    if (KeyOf(e.text) == areaText) report.entries[e.map] = std::string(e.text);
  return report;
}

std::optional<std::vector<std::int32_t>> ParseBaseList(std::span<const std::string> baseList, std::size_t mapCount) {
  if (baseList.size() < mapCount) return std::nullopt;
  std::vector<std::int32_t> bases;
  for (std::size_t map = 0; map < mapCount; ++map) {
    const std::string& entry = baseList[map];
    const std::optional<std::string_view> field = Field(entry, 1);
    // An empty entry becomes -1, which the loaders take as a map to leave out. An entry that has
    // text but no readable base fails the whole list.
    std::optional<std::int32_t> base = -1;
    if (!entry.empty()) base = field ? ReadNumber(*field) : std::nullopt;
    if (!base) return std::nullopt;
    bases.push_back(*base);
  }
  return bases;
}

LoadReport LoadCities(Sources maps, std::span<const std::string> baseList, std::string_view typedCity) {
  const auto bases = ParseBaseList(baseList, maps.size());
  if (!bases) return Failed(Damage::NotifyMapTeam);
  std::vector<std::vector<std::string>> lists(maps.size());
  for (std::size_t map = 0; map < maps.size(); ++map) {
    if ((*bases)[map] < 0) continue;
    // Damage in one map ends the whole lookup; entries already read from other maps are not
    // returned.
    if (const Damage damage = ReadCityTable(*maps[map], (*bases)[map], lists[map]); damage != Damage::None)
      return Failed(damage);
  }
  const std::vector<MergedEntry> merged = MergeByKey(lists);
  LoadReport report;
  // A typed text that merely begins some city is enough for ok; the entries hold only cities that
  // equal it, so they may be empty.
  if (CountBeginning(merged, typedCity, CutKey) == 0) return report;
  report.ok = true;
  for (const MergedEntry& e : merged)
    if (CutKey(e.text) == typedCity) report.entries.push_back(WithMapPrefix(e.map, e.text));
  return report;
}

LoadReport LoadPostalCodes(Sources maps, std::span<const std::string> baseList, std::string_view typedCode) {
  const auto bases = ParseBaseList(baseList, maps.size());
  if (!bases) return Failed(Damage::NotifyMapTeam);
  std::vector<std::vector<std::string>> lists(maps.size());
  LoadReport report;
  for (std::size_t map = 0; map < maps.size(); ++map) {
    if ((*bases)[map] < 0) continue;
    const Damage damage = ReadZipTable(*maps[map], (*bases)[map], lists[map], report.messages);
    if (damage == Damage::None) continue;
    if (damage != Damage::Refused) report.messages.push_back(damage);
    // Ends with ok not set. Messages gathered from earlier maps stay in the report, and a refusal
    // adds none of its own.
    return report;
  }
  const std::vector<MergedEntry> merged = MergeByKey(lists);
  if (CountBeginning(merged, typedCode, CutKey) == 0) return report;
  report.ok = true;
  bool matched = false;
  for (const MergedEntry& e : merged) {
    const bool equal = CutKey(e.text) == typedCode;
    // Only the first unbroken run of equal codes is taken.
    if (matched && !equal) break;
    if (equal) report.entries.emplace_back(e.text);
    matched = matched || equal;
  }
  return report;
}

StreetList ReadStreetList(ByteSource& source, std::int64_t base, std::int64_t offset, std::int64_t length) {
  StreetList list;
  const std::int64_t start = base + offset;
  std::string opening;
  if (!InsideFile(source, start, length) ||
      !ReadRaw(source, start, std::min<std::int64_t>(length, kStreetOpeningSpan), opening)) {
    list.damage = Damage::NotifyMapTeam;
    return list;
  }
  // Only the opening is transformed; the offsets behind its '!' are raw and may hold any byte.
  ScrambleAdd80(opening.data());
  // The view stops at the first NUL, so an end mark is not looked for in the raw bytes behind it.
  const std::size_t bang = std::string_view(opening.c_str()).find(kFieldEnd);
  const std::optional<std::int32_t> number =
      bang == std::string_view::npos ? std::nullopt : ReadNumber(std::string_view(opening).substr(0, bang));
  if (!number) {
    list.damage = Damage::NotifyMapTeam;
    return list;
  }
  list.opening = *number;
  std::string raw;
  // The offsets begin right behind the mark and fill the rest of `length`, which counts from
  // `start`.
  const std::int64_t first = start + static_cast<std::int64_t>(bang) + 1;
  if (!ReadRaw(source, first, start + length - first, raw)) {
    list.damage = Damage::NotifyMapTeam;
    return list;
  }
  for (std::size_t at = 0; at + kOffsetBytes <= raw.size(); at += kOffsetBytes) {
    std::uint32_t value = 0;
    // Three bytes, lowest first: 0x10, 0x27, 0x00 give 10000. One or two bytes left over at the
    // end are ignored.
    for (std::size_t b = 0; b < kOffsetBytes; ++b)
      value |= std::uint32_t{static_cast<unsigned char>(raw[at + b])} << (kBitsPerByte * b);
    // Offsets never fall within a list, so a smaller value marks its end and is no damage; an
    // equal one is kept.
    if (!list.recordOffsets.empty() && value < list.recordOffsets.back()) break;
    if (!InsideFile(source, base + value, 1)) {
      // The offsets read before the bad one stay in the list, so a caller has to look at `damage`
      // as well.
      list.damage = Damage::NotifyMapTeam;
      break;
    }
    list.recordOffsets.push_back(value);
  }
  return list;
}

StreetRecord ReadStreetRecord(ByteSource& source, std::int64_t base, std::uint32_t offset) {
  StreetRecord record;
  const std::int64_t at = base + offset;
  if (!InsideFile(source, at, 1)) {
    record.damage = Damage::NotifyMapTeam;
    return record;
  }
  // No length is stored for a record, so a fixed span is read, shortened at the end of the file.
  // The bytes may therefore reach beyond this record.
  const std::int64_t count = std::min<std::int64_t>(kStreetRecordLimit, SizeOf(source) - at);
  if (!ReadRaw(source, at, count, record.bytes)) {
    record.damage = Damage::NotifyMapTeam;
    return record;
  }
  const std::size_t bang = record.bytes.find(kFieldEnd);
  if (bang == std::string::npos)
    record.damage = Damage::MissingBang;
  else
    record.name = record.bytes.substr(0, bang);
  return record;
}

}  // namespace kavio::inx
