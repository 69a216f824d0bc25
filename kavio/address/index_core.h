// Reading address index files (".inx" beside a map): the byte source, length-prefixed blocks,
// '!' fields, records, bounded numbers, and the readers of the header, the country list, the
// city and postal-code tables and the street lists. Plain C++ on bytes, so that the program,
// the tests and fuzz targets share it; the window objects show what it reports.
//
// Stored bytes are text + 0x80; offset and length fields carry a second XOR with 0x9D. Every
// number, length and offset is taken from the file as hostile: sizes are worked out in 64
// bits and checked against the file's size before anything is allocated or read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavio::inx {

// Something to read an index file from, at any offset.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Copies up to `count` bytes from `offset` into `out`; returns how many it copied.
  virtual std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t count) = 0;
};

// Bytes held in memory; the view must outlive the source.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t count) override;

 private:
  std::string_view bytes_;
};

// What a reader reports; each names the message the user sees.
enum class Damage {
  None,
  Refused,          // the read fails without a message
  NotifyMapTeam,    // "Notify Ordwell for this index file error!"
  ImproperIndex,    // "Improper .inx file!", caption "File Error"
  MissingBang,      // a street record without its name's '!'
  CityRecord,       // a CITY record short of its fields
  BlankCityRecord,  // the same in the Blank CITY records
  CountyRecord,     // a County record without its '#'
  BlankBlock,       // the Blank CITY records do not follow the CITY records
  CountyBlock,      // the County records do not follow the Blank CITY records
};

const char* DamageMessage(Damage damage);
// The caption of the message box, or nullptr for the plain box.
const char* DamageCaption(Damage damage);

inline constexpr std::size_t kLengthFieldSize = 20;
inline constexpr char kFieldEnd = '!';
inline constexpr char kRecordEnd = '#';

// A decimal as the files write it: leading blanks, an optional sign, digits up to the first
// other character; an empty or non-numeric text reads 0. Empty when the value does not fit
// 32 bits, so that no later sum or product is taken from a wrapped value.
std::optional<std::int32_t> ReadNumber(std::string_view text);
// The same for a field stored with the XOR 0x9D.
std::optional<std::int32_t> ReadScrambledNumber(std::string_view field);

// Field `index` of a '!'-separated text (field 0 runs to the first '!'); empty when the text
// has fewer fields. The last field runs to the end of the text.
std::optional<std::string_view> Field(std::string_view text, std::size_t index);

// The file's size as a signed count.
std::int64_t SizeOf(const ByteSource& source);
// Whether [offset, offset + count) lies inside the file; neither may be negative.
bool InsideFile(const ByteSource& source, std::int64_t offset, std::int64_t count);
// Raw bytes, no transform; false when the range leaves the file or fewer bytes arrive.
bool ReadRaw(ByteSource& source, std::int64_t offset, std::int64_t count, std::string& bytes);

// Reads `count` bytes at `offset` and undoes the byte transform. False when the range leaves
// the file, fewer bytes arrive, or a stored 0 lies inside it (no writer stores the text byte
// 0x80, and the transform would stop there and leave the rest scrambled).
bool ReadText(ByteSource& source, std::int64_t offset, std::int64_t count, std::string& text);

// Reads `count` bytes at `offset` as the byte transform does, which stops at a stored 0: the
// text ends before the first one, and `cut` tells that there was one. False when the range
// leaves the file or fewer bytes arrive.
bool ReadTextUpToZero(ByteSource& source, std::int64_t offset, std::int64_t count, std::string& text, bool& cut);

// A length-prefixed block at `offset`: its 20-character length counts the whole block. The
// block's text, the length field included, goes to `text`. False when the length is below
// 20, above `maxLength`, or the block does not lie whole inside the file.
bool ReadBlock(ByteSource& source, std::int64_t offset, std::string& text, std::int64_t maxLength = INT64_MAX);

// --- The header.

inline constexpr std::int64_t kMaxHeaderLength = 65536;

struct Version {
  double value = 0;
  bool noDecimalPoint = false;  // written in hundredths
};
// Field 1 of a header text: with a point as written, without one in hundredths. Empty for a
// field that is missing, longer than eight characters or without a digit.
std::optional<Version> ParseVersion(std::string_view header);

struct IndexHeader {
  std::string text;
  // Field 3, empty when the header has none.
  std::string_view Area() const;
  // A field stored with the XOR 0x9D; empty when missing or too large.
  std::optional<std::int32_t> Offset(std::size_t field) const;
};
bool ReadIndexHeader(ByteSource& source, std::int64_t base, IndexHeader& header);

// --- Lists of the open maps.

using Sources = std::span<ByteSource* const>;

// What a loader hands back: the messages to show in order, then success or failure.
struct LoadReport {
  std::vector<Damage> messages;
  bool ok = false;
  std::vector<std::string> entries;
};

// Each map's area name with "!0" when it equals `areaText`, else empty; ok when at least one
// map's area name begins with `areaText`.
LoadReport LoadCountryList(Sources maps, std::string_view areaText);

// The base of each map in a country list's entries ("name!base"); -1 for an empty entry.
// Empty when the list is shorter than the maps or a base does not fit.
std::optional<std::vector<std::int32_t>> ParseBaseList(std::span<const std::string> baseList, std::size_t mapCount);

// The directory entries "%4d!city, area!block offset!rest" of the cities named `typedCity`;
// ok when at least one city name begins with it.
LoadReport LoadCities(Sources maps, std::span<const std::string> baseList, std::string_view typedCity);

// The entries "code, area!rest" of the postal code `typedCode`; ok when at least one code
// begins with it.
LoadReport LoadPostalCodes(Sources maps, std::span<const std::string> baseList, std::string_view typedCode);

// --- Street lists and records.

inline constexpr std::size_t kStreetOpeningSpan = 20;
inline constexpr std::size_t kStreetRecordLimit = 500;

struct StreetList {
  Damage damage = Damage::None;  // the list ended early
  std::int32_t opening = 0;      // for the caller to compare with the number it expects
  std::vector<std::uint32_t> recordOffsets;
};
// The list of `length` bytes at base + offset: the opening number and its '!' within the
// first 20 transformed bytes, then raw 3-byte little-endian offsets while they ascend.
StreetList ReadStreetList(ByteSource& source, std::int64_t base, std::int64_t offset, std::int64_t length);

struct StreetRecord {
  Damage damage = Damage::None;
  std::string bytes;  // at most 500 raw bytes, fewer at the file's end
  std::string name;   // up to the first '!'
};
StreetRecord ReadStreetRecord(ByteSource& source, std::int64_t base, std::uint32_t offset);

// --- Helpers the loaders share.

// The text before the first '!'.
std::string_view KeyOf(std::string_view entry);
// A name cut before its last comma when a blank follows it ("RIVERSIDE, CA" -> "RIVERSIDE").
std::string_view CutAtLastComma(std::string_view name);

struct MergedEntry {
  std::size_t map;
  std::string_view text;
};
using KeyFunction = std::string_view (*)(std::string_view);
// Merges per-map lists: at each step the list whose next entry has the smallest key (by
// character code), the lowest map on ties. Lists out of order merge in some order, never hang.
std::vector<MergedEntry> MergeByKey(std::span<const std::vector<std::string>> lists, KeyFunction keyOf = KeyOf);
// "%4d!" before an entry.
std::string WithMapPrefix(std::size_t map, std::string_view entry);

}  // namespace kavio::inx
