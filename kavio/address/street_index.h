// The street data of an address index file: the street table and its directory of first
// bytes, the first-character blocks with their 28 sub-blocks by second character, and the
// street records with their key and feature-word pairs. Plain C++ on bytes, like the rest of
// the index reader, so that the pickers, the tests and the fuzz target share it.
//
// Every offset, length and number is hostile: reads stay inside the file, numbers of any
// length are refused rather than wrapped, and a damaged piece is reported as a Damage value
// for the window objects to show.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "address/index_core.h"

namespace kavio::inx {

inline constexpr std::size_t kStreetTableField = 9;
inline constexpr std::size_t kDirectoryRecordLimit = 48;
inline constexpr int kFirstByteCount = 256;
inline constexpr int kSecondCharacterBuckets = 28;
// A feature index the map's feature identifiers can hold (14 bits).
inline constexpr std::uint32_t kMaxStreetFeature = 16383;

// One first byte's block; absent when no street name begins with the byte.
struct DirectoryEntry {
  std::int64_t offset = -1;
  std::int64_t length = -1;
  bool present = false;
};

struct StreetDirectory {
  Damage damage = Damage::None;
  bool hasTable = false;  // the header names a street table
  std::string area;       // the table's area name
  std::array<DirectoryEntry, kFirstByteCount> entries{};
};
// The street table and directory of the map at `base`. A header without a table is no damage.
StreetDirectory ReadStreetDirectory(ByteSource& source, std::int64_t base);

// The sub-block of a name's second character, taken as a signed byte: bytes from 0x80 on and
// names of one character belong to the first.
int SecondCharacterBucket(std::string_view name);

struct CharacterBlock {
  Damage damage = Damage::None;
  // Absolute bounds of the sub-blocks: sub-block i runs from bounds[i] to bounds[i + 1].
  std::array<std::int64_t, kSecondCharacterBuckets + 1> bounds{};
};
CharacterBlock ReadCharacterBlock(ByteSource& source, std::int64_t base, const DirectoryEntry& entry);

// The record offsets of one sub-block, each checked to lie inside the file.
Damage ReadSubBlock(ByteSource& source, std::int64_t base, const CharacterBlock& block, int bucket,
                    std::vector<std::uint32_t>& offsets);

// A street's name and where its record lies.
struct NamedRecord {
  std::string name;
  std::uint32_t offset = 0;
};
// The names of a block's records: every sub-block, or only `bucket`. Stops once `limit` names
// are held.
Damage ReadBlockNames(ByteSource& source, std::int64_t base, const DirectoryEntry& entry, std::optional<int> bucket,
                      std::size_t limit, std::vector<NamedRecord>& names);

// One feature of a street: the map record's key and the word part << 24 | feature index.
struct StreetPair {
  std::uint32_t key = 0;
  std::uint32_t word = 0;
  std::uint8_t Part() const { return static_cast<std::uint8_t>(word >> 24); }
  std::uint32_t Feature() const { return word & 0xFFFFFF; }
};

struct DecodedStreet {
  Damage damage = Damage::None;
  std::string name;
  std::int32_t baseKey = 0;
  std::int32_t baseWord = 0;
  std::string head;               // "BASEKEY!SECOND!BASEWORD"
  std::string text;               // "FIRST!k1!w1!..."
  std::string first;              // the text's first field
  std::vector<StreetPair> pairs;  // the sound pairs, in the record's order
  int damagedPairs = 0;           // pairs skipped: a feature index or key out of range
  // head + '#' + text: what a picker hands on for its map.
  std::string MapString() const { return head + '#' + text; }
};
// A record's raw bytes (as read, up to the first zero byte): the name, the head's three
// numbers and the pairs with their running sums undone.
DecodedStreet DecodeStreetRecord(std::string_view bytes);
// The same for a map's string "head#text".
DecodedStreet DecodeMapString(std::string_view mapString);

// The street text of the pairs kept: the first field, then each pair's differences to the
// one before, as the record stores them; empty when no pair is kept.
std::string EncodeStreetText(std::string_view first, std::int32_t baseKey, std::int32_t baseWord,
                             const std::vector<StreetPair>& pairs);

// The record of the street named `name` in the map's blocks.
struct FoundStreet {
  Damage damage = Damage::None;
  bool found = false;
  DecodedStreet street;
};
FoundStreet FindStreet(ByteSource& source, std::int64_t base, const StreetDirectory& directory, std::string_view name);

}  // namespace kavio::inx
