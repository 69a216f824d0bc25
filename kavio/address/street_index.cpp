/*
 * Looks up streets by narrowing twice: the first byte of a name picks a directory entry, the
 * second character picks a sub-block of that entry's block, and the records behind the sub-block's
 * offsets are compared or listed. ReadStreetDirectory has to run first, because the block readers
 * work from its entries. Stored offsets count from `base`; entries and block bounds are kept as
 * absolute positions, while record offsets stay relative. A matching record is decoded from
 * running differences into key and word pairs, and the encoder turns pairs back into such
 * differences.
 */
#include "address/street_index.h"

#include <algorithm>
#include <cstdio>

namespace kavio::inx {

namespace {

constexpr std::size_t kCountField = 1;
constexpr std::size_t kAreaField = 3;
constexpr std::size_t kDirectoryField = 4;
constexpr std::size_t kOffsetBytes = 3;
constexpr int kBitsPerByte = 8;
constexpr int kPartShift = 24;
// Adding 0x80 to a byte flips its top bit, so the stored form of a separator is the separator
// minus this value: '!' (0x21) is stored as 0xA1. Searches in raw bytes look for that form.
constexpr unsigned char kTransform = 0x80;
// A block's text "BYTE#" and 28 offsets of at most 11 characters each with their '!'.
constexpr std::int64_t kBlockTextLimit = 4 + 1 + kSecondCharacterBuckets * 12;
constexpr int kHeadNumbers = 3;

// Undoes the byte transform of a stored text; false when a stored zero lies inside (no
// writer stores it).
bool Untransform(std::string_view raw, std::string& text) {
  text.assign(raw);
  for (char& c : text) {
    // Tested before the transform, since a stored zero would come out as 0x80 and pass unnoticed.
    // On false the text is only partly converted and must not be used.
    if (c == '\0') return false;
    c = static_cast<char>(static_cast<unsigned char>(c) + kTransform);
  }
  return true;
}

// A decimal of the pairs: an optional '-', then at least one digit, nothing else; refused
// when it does not fit 32 bits.
std::optional<std::int32_t> StrictNumber(std::string_view text) {
  const std::size_t digits = !text.empty() && text.front() == '-' ? 1 : 0;
  // Catches both the empty text and a lone "-", which the digit test below would accept because it
  // holds for an empty range.
  if (text.size() == digits) return std::nullopt;
  if (!std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits), text.end(),
                   [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return ReadNumber(text);
}

// N separators give N + 1 fields, so an empty text gives one empty field and a trailing '!' an
// empty last one. The fields are views into the caller's text, which must outlive them.
std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t cut;; text.remove_prefix(cut + 1)) {
    cut = text.find(kFieldEnd);
    fields.push_back(text.substr(0, cut));
    // Has to leave before the loop's step: npos + 1 is 0, which would remove nothing and repeat
    // the last field forever.
    if (cut == std::string_view::npos) break;
  }
  return fields;
}

// One directory record "BYTE!OFFSET!LENGTH" into the directory.
bool AddDirectoryRecord(const ByteSource& source, std::int64_t base, std::string_view record,
                        StreetDirectory& directory) {
  const std::vector<std::string_view> fields = SplitFields(record);
  if (fields.size() != 3) return false;
  const auto byte = StrictNumber(fields[0]);
  const auto offset = ReadScrambledNumber(fields[1]);
  const auto length = StrictNumber(fields[2]);
  if (!byte || !offset || !length || *byte < 1 || *byte >= kFirstByteCount || *length < 1) return false;
  DirectoryEntry& entry = directory.entries[static_cast<std::size_t>(*byte)];
  // A second record for the same first byte counts as damage, so an entry is not overwritten once
  // it is set.
  if (entry.present || !InsideFile(source, base + *offset, *length)) return false;
  entry = {base + *offset, *length, true};
  return true;
}

Damage ReadDirectoryRecords(ByteSource& source, std::int64_t base, std::int64_t at, std::int32_t count,
                            StreetDirectory& directory) {
  // Records vary in length, so the read takes the most they could fill, cut to what the file still
  // holds: 100 records ask for at most 4800 bytes. A negative position is taken as 0 here so that
  // it cannot enlarge the span.
  const std::int64_t span = std::min<std::int64_t>(std::int64_t{count} * kDirectoryRecordLimit,
                                                   SizeOf(source) - std::max<std::int64_t>(at, 0));
  std::string raw;
  if (!ReadRaw(source, at, span, raw)) return Damage::NotifyMapTeam;
  std::string_view rest = raw;
  for (std::int32_t i = 0; i < count; ++i) {
    // The separator is sought in its stored form and each record is converted alone. The span may
    // run past the last record into other data, where a zero byte would make a conversion of the
    // whole fail.
    const std::size_t end = rest.find(static_cast<char>(kRecordEnd - kTransform));
    std::string record;
    if (end == std::string_view::npos || end >= kDirectoryRecordLimit || !Untransform(rest.substr(0, end), record) ||
        !AddDirectoryRecord(source, base, record, directory))
      return Damage::NotifyMapTeam;
    rest.remove_prefix(end + 1);
  }
  return Damage::None;
}

// Three bytes, lowest first: 01 02 03 gives 0x030201, or 197121. The caller must supply at least
// three bytes; the cast to unsigned char keeps bytes from 0x80 on from spreading their sign into
// the higher bits.
std::uint32_t RawOffset(std::string_view bytes) {
  std::uint32_t value = 0;
  for (std::size_t b = 0; b < kOffsetBytes; ++b)
    value |= std::uint32_t{static_cast<unsigned char>(bytes[b])} << (kBitsPerByte * b);
  return value;
}

}  // namespace

StreetDirectory ReadStreetDirectory(ByteSource& source, std::int64_t base) {
  StreetDirectory directory;
  IndexHeader header;
  if (!ReadIndexHeader(source, base, header)) {
    directory.damage = Damage::NotifyMapTeam;
    return directory;
  }
  const std::optional<std::string_view> field = Field(header.text, kStreetTableField);
  // A missing field reads as 0 and means that the map has no street table; a field that is there
  // but unreadable is damage.
  const std::optional<std::int32_t> tableAt = field ? ReadScrambledNumber(*field) : std::optional<std::int32_t>(0);
  if (!tableAt) directory.damage = Damage::NotifyMapTeam;
  if (!tableAt || *tableAt == 0) return directory;
  directory.hasTable = true;
  std::string table;
  if (!ReadBlock(source, base + *tableAt, table)) {
    directory.damage = Damage::NotifyMapTeam;
    return directory;
  }
  const auto count = StrictNumber(Field(table, kCountField).value_or(""));
  const auto area = Field(table, kAreaField);
  const auto at = ReadScrambledNumber(Field(table, kDirectoryField).value_or(""));
  // Byte values 1 to 255 may each occur once, so a count above 255 cannot be right. The area may
  // be empty, but its field must exist.
  if (!count || !area || !at || *count < 0 || *count >= kFirstByteCount) {
    directory.damage = Damage::NotifyMapTeam;
    return directory;
  }
  directory.area = *area;
  // Entries read before a damaged record stay in the directory, so `damage` must be checked before
  // the directory is taken as complete.
  directory.damage = ReadDirectoryRecords(source, base, base + *at, *count, directory);
  return directory;
}

// Bucket 0 takes everything below '1', 1 takes '1' and '2', 2 takes '3' to '5', 3 the rest below
// 'A', 4 to 26 the letters 'A' to 'W', and 27 all above. "MAIN" has 'A' second and falls in bucket
// 4. The limits must match the order in which the file stores its sub-blocks.
int SecondCharacterBucket(std::string_view name) {
  if (name.size() < 2) return 0;
  // Plain char is unsigned on some platforms; the cast makes 0xC4 read as -60 everywhere, which
  // gives bucket 0 instead of 27.
  const auto c = static_cast<signed char>(name[1]);
  if (c < '1') return 0;
  if (c <= '2') return 1;
  if (c <= '5') return 2;
  if (c < 'A') return 3;
  if (c <= 'W') return 4 + (c - 'A');
  return kSecondCharacterBuckets - 1;
}

CharacterBlock ReadCharacterBlock(ByteSource& source, std::int64_t base, const DirectoryEntry& entry) {
  CharacterBlock block;
  std::string raw, text;
  const std::int64_t end = entry.offset + entry.length;
  if (!entry.present || !ReadRaw(source, entry.offset, std::min(entry.length, kBlockTextLimit), raw)) {
    block.damage = Damage::NotifyMapTeam;
    return block;
  }
  // The offsets' text ends at the 28th '!'; the raw sub-blocks follow and may hold any byte.
  const char bang = static_cast<char>(kFieldEnd - kTransform);
  std::size_t cut = std::string::npos;
  // After 28 finds `cut` stands on the last offset's '!'; with fewer it is npos, which the next
  // test reports as damage.
  for (std::size_t from = 0, found = 0; found < kSecondCharacterBuckets; ++found, from = cut + 1)
    if ((cut = raw.find(bang, from)) == std::string::npos) break;
  if (cut == std::string::npos || !Untransform(std::string_view(raw).substr(0, cut + 1), text)) {
    block.damage = Damage::NotifyMapTeam;
    return block;
  }
  const std::size_t hash = text.find(kRecordEnd);
  if (hash == std::string::npos) {
    block.damage = Damage::NotifyMapTeam;
    return block;
  }
  std::string_view offsets = std::string_view(text).substr(hash + 1);
  const std::int64_t textEnd = entry.offset + static_cast<std::int64_t>(cut) + 1;
  // Bounds may not run backwards, overlap the offsets' text or pass the block's end. Two equal
  // bounds are allowed and make an empty sub-block.
  std::int64_t previous = textEnd;
  for (int i = 0; i < kSecondCharacterBuckets; ++i) {
    const std::size_t next = offsets.find(kFieldEnd);
    const auto value = ReadScrambledNumber(offsets.substr(0, next));
    if (next == std::string_view::npos || !value || base + *value < previous || base + *value > end) {
      block.damage = Damage::NotifyMapTeam;
      return block;
    }
    block.bounds[static_cast<std::size_t>(i)] = previous = base + *value;
    offsets.remove_prefix(next + 1);
  }
  // The closing bound lets the last sub-block be measured like the others, as bounds[i + 1] -
  // bounds[i].
  block.bounds[kSecondCharacterBuckets] = end;
  return block;
}

Damage ReadSubBlock(ByteSource& source, std::int64_t base, const CharacterBlock& block, int bucket,
                    std::vector<std::uint32_t>& offsets) {
  if (bucket < 0 || bucket >= kSecondCharacterBuckets) return Damage::NotifyMapTeam;
  const std::int64_t from = block.bounds[static_cast<std::size_t>(bucket)];
  const std::int64_t to = block.bounds[static_cast<std::size_t>(bucket) + 1];
  std::string raw;
  if (!ReadRaw(source, from, to - from, raw)) return Damage::NotifyMapTeam;
  // Only whole offsets are taken: 7 bytes give two. They are appended to whatever the caller's
  // vector holds, and those read before a damaged one remain there.
  for (std::size_t at = 0; at + kOffsetBytes <= raw.size(); at += kOffsetBytes) {
    const std::uint32_t value = RawOffset(std::string_view(raw).substr(at));
    if (!InsideFile(source, base + value, 1)) return Damage::NotifyMapTeam;
    offsets.push_back(value);
  }
  return Damage::None;
}

Damage ReadBlockNames(ByteSource& source, std::int64_t base, const DirectoryEntry& entry, std::optional<int> bucket,
                      std::size_t limit, std::vector<NamedRecord>& names) {
  // An absent entry means that no name starts with this byte, which is an empty result and not
  // damage.
  if (!entry.present) return Damage::None;
  const CharacterBlock block = ReadCharacterBlock(source, base, entry);
  if (block.damage != Damage::None) return block.damage;
  const int first = bucket.value_or(0), last = bucket.value_or(kSecondCharacterBuckets - 1);
  for (int b = first; b <= last; ++b) {
    std::vector<std::uint32_t> offsets;
    if (const Damage damage = ReadSubBlock(source, base, block, b, offsets); damage != Damage::None) return damage;
    for (std::uint32_t offset : offsets) {
      // Checked before the record is read, so a full list costs no further record reads. Names
      // already in the vector on entry count towards the limit.
      if (names.size() >= limit) return Damage::None;
      StreetRecord record = ReadStreetRecord(source, base, offset);
      if (record.damage != Damage::None) return record.damage;
      names.push_back({std::move(record.name), offset});
    }
  }
  return Damage::None;
}

DecodedStreet DecodeStreetRecord(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  const std::size_t bang = bytes.find(kFieldEnd);
  if (bang == std::string_view::npos) {
    DecodedStreet street;
    street.damage = Damage::MissingBang;
    return street;
  }
  // The decoder returns a fresh object, so the name is filled in afterwards; it is set even when
  // the rest of the record is damaged.
  DecodedStreet street = DecodeMapString(bytes.substr(bang + 1));
  street.name = bytes.substr(0, bang);
  return street;
}

// For "1000!5!16777226#A!10!2!-5!1" the base word is part 1, feature 10. The first pair gives key
// 1000 - 10 = 990 and feature 12, the second key 990 + 5 = 995 and feature 13.
DecodedStreet DecodeMapString(std::string_view mapString) {
  DecodedStreet street;
  const std::size_t hash = mapString.find(kRecordEnd);
  if (hash == std::string_view::npos) {
    street.damage = Damage::NotifyMapTeam;
    return street;
  }
  street.head = mapString.substr(0, hash);
  street.text = mapString.substr(hash + 1);
  // The fields are views into `street.head` and `street.text`, so neither string may change until
  // the pairs are read.
  const std::vector<std::string_view> head = SplitFields(street.head);
  const std::vector<std::string_view> text = SplitFields(street.text);
  std::optional<std::int32_t> numbers[kHeadNumbers];
  for (int i = 0; i < kHeadNumbers && static_cast<std::size_t>(i) < head.size(); ++i)
    numbers[i] = StrictNumber(head[i]);
  // The first field and then whole pairs.
  if (head.size() != kHeadNumbers || !numbers[0] || !numbers[1] || !numbers[2] || text.size() % 2 != 1) {
    street.damage = Damage::NotifyMapTeam;
    return street;
  }
  street.baseKey = *numbers[0];
  street.baseWord = *numbers[2];
  street.first = text[0];
  // The writer's numbers are signed 32-bit readings of unsigned 32-bit keys and words, and its
  // sums wrap: a record key at or above 2^31 (the main roads' coarser map records) has a
  // negative head. The arithmetic wraps the same way.
  std::uint32_t key = static_cast<std::uint32_t>(street.baseKey), word = static_cast<std::uint32_t>(street.baseWord);
  for (std::size_t i = 1; i + 1 < text.size(); i += 2) {
    const auto k = StrictNumber(text[i]), w = StrictNumber(text[i + 1]);
    if (!k || !w) {
      street.damage = Damage::NotifyMapTeam;
      return street;
    }
    // Keys are stored as previous minus current and words as current minus previous, hence the
    // opposite signs. EncodeStreetText must keep to the same convention.
    key -= static_cast<std::uint32_t>(*k);
    word += static_cast<std::uint32_t>(*w);
    // The sums are updated before this test, so a skipped pair still carries the ones after it.
    // The part bits are masked off first; feature 16383 passes and 16384 is skipped.
    if ((word & 0xFFFFFF) > kMaxStreetFeature) {
      ++street.damagedPairs;
      continue;
    }
    street.pairs.push_back({key, word});
  }
  return street;
}

// Differences are taken between the pairs given, so pairs may be dropped before the call. With
// base key 1000 and base word 16777226, keeping only key 995 with feature 13 of part 1 gives
// "A!5!3". Decoding needs the same two base numbers.
std::string EncodeStreetText(std::string_view first, std::int32_t baseKey, std::int32_t baseWord,
                             const std::vector<StreetPair>& pairs) {
  if (pairs.empty()) return {};
  std::string text(first);
  // Differences to the pair before as signed 32-bit numbers, wrapping as the decoder does.
  std::uint32_t previousKey = static_cast<std::uint32_t>(baseKey), previousWord = static_cast<std::uint32_t>(baseWord);
  for (const StreetPair& p : pairs) {
    // The signed cast keeps a rising key short: from 1000 to 1001 the difference wraps to
    // 0xFFFFFFFF and is written as "-1".
    text += kFieldEnd + std::to_string(static_cast<std::int32_t>(previousKey - p.key)) + kFieldEnd +
            std::to_string(static_cast<std::int32_t>(p.word - previousWord));
    previousKey = p.key;
    previousWord = p.word;
  }
  return text;
}

FoundStreet FindStreet(ByteSource& source, std::int64_t base, const StreetDirectory& directory, std::string_view name) {
  FoundStreet result;
  if (name.empty()) return result;
  // The unsigned cast keeps the index within 0 to 255; a byte from 0x80 on could otherwise index
  // before the array.
  const DirectoryEntry& entry = directory.entries[static_cast<unsigned char>(name[0])];
  if (!entry.present) return result;
  const CharacterBlock block = ReadCharacterBlock(source, base, entry);
  std::vector<std::uint32_t> offsets;
  result.damage = block.damage;
  if (result.damage == Damage::None)
    result.damage = ReadSubBlock(source, base, block, SecondCharacterBucket(name), offsets);
  for (std::uint32_t offset : offsets) {
    // Also stops a list that ReadSubBlock left half filled, and ends the search after a damaged
    // record, whose `continue` below leads back here.
    if (result.damage != Damage::None) break;
    const StreetRecord record = ReadStreetRecord(source, base, offset);
    result.damage = record.damage;
    if (record.damage != Damage::None || record.name != name) continue;
    result.street = DecodeStreetRecord(record.bytes);
    result.damage = result.street.damage;
    // The first record with exactly this name decides the result. If it cannot be decoded, `found`
    // stays false and `damage` says why; a name that is simply not there leaves both at their
    // defaults.
    result.found = result.damage == Damage::None;
    break;
  }
  return result;
}

}  // namespace kavio::inx
