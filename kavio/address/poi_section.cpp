/*
 * Reads the category table and the POI blocks of an index section, and answers unusable input with
 * an empty result, -1 or a skipped entry. A map's section start comes from PoiSectionStart and
 * goes to ReadPoiCategories; a category's x and y then go to ReadPoiBlock with the same start. The
 * version text in the section header decides both where the table offset is found and whether the
 * entry numbers are scrambled. PoiRecordFeature decodes one record against its block's base key.
 */
#include "address/poi_section.h"

#include <algorithm>
#include <limits>

#include "frame/scramble.h"

namespace kavio::inx {

namespace {

constexpr std::size_t kStartField = 1;
constexpr std::size_t kNewerTableField = 8;
constexpr std::size_t kOlderTableField = 3;
constexpr std::size_t kEntriesOffsetField = 1;
constexpr std::size_t kEntriesLengthField = 2;
constexpr std::size_t kEntryLengthField = 3;
constexpr std::size_t kNameField = 0;
constexpr std::size_t kFirstNumberField = 1;
constexpr std::size_t kSecondNumberField = 2;
constexpr std::size_t kBaseKeyField = 1;
// The shortest entry holds one character and the byte that is never text.
constexpr std::int32_t kMinEntryLength = 2;
constexpr int kPartShift = 24;
constexpr std::uint32_t kFeatureMask = 0xFFFFFF;

bool IsDecimal(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number that must be there: an absent field is not a 0.
std::optional<std::int32_t> NumberField(std::string_view text, std::size_t index, bool scrambled) {
  const std::optional<std::string_view> field = Field(text, index);
  if (!field) return std::nullopt;
  return scrambled ? ReadScrambledNumber(*field) : ReadNumber(*field);
}

struct TableHeader {
  std::int32_t entriesOffset = 0, entriesLength = 0, entryLength = 0;
};

std::optional<TableHeader> ReadTableHeader(ByteSource& source, std::int64_t at) {
  std::string block;
  if (!ReadBlock(source, at, block)) return std::nullopt;
  TableHeader header;
  const auto a = NumberField(block, kEntriesOffsetField, false);
  const auto l = NumberField(block, kEntriesLengthField, false);
  const auto e = NumberField(block, kEntryLengthField, false);
  if (!a || !l || !e || *a < 0 || *l < 0) return std::nullopt;
  // An empty table passes whatever its entry length, since no entry is cut from it. Otherwise the
  // length of at least 2 keeps the loop in ReadPoiCategories moving and its e - 1 above zero.
  if (*l > 0 && (*e < kMinEntryLength || *e > *l)) return std::nullopt;
  return TableHeader{*a, *l, *e};
}

// The entries' bytes as text. The transform ends at a stored 0, so nothing from there on is
// read as entries; a text 0 (stored 0x80) pads an entry and may begin one to end the table.
std::string_view TransformedEntries(std::string& bytes) {
  // Without a 0 in the bytes find gives npos, and the minimum keeps the full size. ScrambleAdd80
  // gets no length, so the string's own terminator has to mark the end.
  bytes.resize(std::min(bytes.size(), bytes.find('\0')));
  ScrambleAdd80(bytes.data());
  return bytes;
}

std::optional<PoiCategory> ParseEntry(std::string_view text, bool scrambledNumbers) {
  const auto x = NumberField(text, kFirstNumberField, scrambledNumbers);
  const auto y = NumberField(text, kSecondNumberField, scrambledNumbers);
  if (!x || !y || *x < 0 || *y < 0) return std::nullopt;
  return PoiCategory{std::string(*Field(text, kNameField)), *x, *y};
}

struct TableLocation {
  std::int64_t offset = 0;
  bool newer = false;  // the numbers of its entries are stored XOR 0x9D
};

std::optional<TableLocation> LocateTable(ByteSource& source, std::int64_t start) {
  IndexHeader header;
  if (!ReadIndexHeader(source, start, header)) return std::nullopt;
  const std::optional<Version> version = ParseVersion(header.text);
  if (!version) return std::nullopt;
  std::optional<std::int32_t> offset;
  if (version->noDecimalPoint) {
    offset = header.Offset(kNewerTableField);
  } else {
    // The older form's field 3 is the area name in every index without a POI section.
    const std::string_view field = Field(header.text, kOlderTableField).value_or("");
    // IsDecimal turns away an area name, an empty field and a signed number before ReadNumber sees
    // them.
    if (IsDecimal(field)) offset = ReadNumber(field);
  }
  if (!offset || *offset < 0) return std::nullopt;
  return TableLocation{*offset, version->noDecimalPoint};
}

}  // namespace

std::int64_t PoiSectionStart(std::string_view countryEntry) {
  const std::optional<std::string_view> field = Field(countryEntry, kStartField);
  if (!field) return -1;
  const std::optional<std::int32_t> start = ReadNumber(*field);
  return start && *start >= 0 ? *start : -1;
}

std::optional<std::int64_t> PoiCategoryTableOffset(ByteSource& source, std::int64_t start) {
  const std::optional<TableLocation> table = LocateTable(source, start);
  if (!table) return std::nullopt;
  return table->offset;
}

std::vector<PoiCategory> ReadPoiCategories(ByteSource& source, std::int64_t start) {
  if (!InsideFile(source, start, 0)) return {};
  const std::optional<TableLocation> table = LocateTable(source, start);
  if (!table || table->offset == SizeOf(source)) return {};
  // Offsets nest: the table counts from the section start, the entries from the table. With start
  // 1000, table offset 200 and entries offset 50 the entries begin at byte 1250.
  const std::int64_t tableAt = start + table->offset;
  const std::optional<TableHeader> header = ReadTableHeader(source, tableAt);
  if (!header || header->entriesLength == 0) return {};
  std::string bytes;
  if (!ReadRaw(source, tableAt + header->entriesOffset, header->entriesLength, bytes)) return {};
  const std::string_view entries = TransformedEntries(bytes);
  const auto e = static_cast<std::size_t>(header->entryLength);
  std::vector<PoiCategory> categories;
  // A tail shorter than one entry is left out: with e = 16 and 40 bytes the entries start at 0 and
  // 16, and 32 + 16 passes the end. The size test comes first, so entries[at] is read only inside
  // the view.
  for (std::size_t at = 0; at + e <= entries.size() && entries[at] != '\0'; at += e) {
    std::string_view text = entries.substr(at, e - 1);
    text = text.substr(0, text.find('\0'));
    // An entry that cannot be parsed is skipped and reading goes on, so a position in the result
    // can differ from the row in the table.
    if (std::optional<PoiCategory> category = ParseEntry(text, table->newer))
      categories.push_back(std::move(*category));
  }
  return categories;
}

std::string PoiCategoryEntryText(const PoiCategory& category) {
  return category.name + kFieldEnd + std::to_string(category.x) + kFieldEnd + std::to_string(category.y);
}

std::optional<PoiBlock> ReadPoiBlock(ByteSource& source, std::int64_t start, std::int32_t x, std::int32_t y) {
  std::string bytes;
  if (!InsideFile(source, start, 0) || x < 0 || y <= 0 || !ReadRaw(source, start + x, y, bytes)) return std::nullopt;
  // The block is read as one text: a zero byte ends it.
  std::string_view text = std::string_view(bytes).substr(0, bytes.find('\0'));
  const std::size_t headerEnd = text.find(kRecordEnd);
  if (headerEnd == std::string_view::npos) return std::nullopt;
  const std::optional<std::int32_t> base = NumberField(text.substr(0, headerEnd), kBaseKeyField, false);
  if (!base) return std::nullopt;
  PoiBlock block{*base, {}};
  text.remove_prefix(headerEnd + 1);
  // Text after the last record end is dropped as unfinished. A record is kept only if it decodes
  // with this base key, so a kept record and baseKey give a feature again when passed to
  // PoiRecordFeature.
  for (std::size_t end; (end = text.find(kRecordEnd)) != std::string_view::npos; text.remove_prefix(end + 1)) {
    const std::string_view record = text.substr(0, end);
    if (PoiRecordFeature(block.baseKey, record)) block.records.emplace_back(record);
  }
  return block;
}

std::optional<PoiFeature> PoiRecordFeature(std::int32_t baseKey, std::string_view record) {
  const auto k = NumberField(record, kFirstNumberField, false);
  const auto p = NumberField(record, kSecondNumberField, false);
  if (!k || !p) return std::nullopt;
  // The sum is made in 64 bits so that overflow can be seen: base 2147483647 with K 1 gives
  // 2147483648, which the range test refuses.
  const std::int64_t key = std::int64_t{baseKey} + *k;
  if (key < std::numeric_limits<std::int32_t>::min() || key > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  // P = 50331653 is 3 * 16777216 + 5 and gives part 3, feature 5. A negative P stays negative in
  // the shift and is refused.
  const int part = *p >> kPartShift;
  if (part < 0 || part > kMaxPoiPart) return std::nullopt;
  return PoiFeature{static_cast<std::int32_t>(key), part,
                    static_cast<int>(static_cast<std::uint32_t>(*p) & kFeatureMask)};
}

}  // namespace kavio::inx
