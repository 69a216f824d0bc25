// The street data of an index file on hand-written bytes: the record decoder against pairs
// worked out by hand, the second-character buckets, and a small file with a street table,
// its directory and one first-character block, sound and damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "address/street_index.h"
#include "index_test_files.h"

using namespace kavio::inx;
using namespace index_files;

namespace {

// Key differences are subtracted from the running key and word differences are added to the
// running word. The explicit length 37 is needed to carry the bytes after the NUL into the string:
// 24 of record, the NUL, 11 stale ones and the literal's own end. Decoding must stop at the first
// NUL.
TEST(StreetRecordDecoding, RunningSumsFromTheHead) {
  // Keys 1000-3, 1000-7; words 50+1, 50+3.
  const DecodedStreet s = DecodeStreetRecord(std::string("MAIN!1000!2!50#2!3!1!4!2\0stale bytes", 37));
  ASSERT_EQ(s.damage, Damage::None);
  EXPECT_EQ(s.name, "MAIN");
  EXPECT_EQ(s.MapString(), "1000!2!50#2!3!1!4!2");
  ASSERT_EQ(s.pairs.size(), 2u);
  EXPECT_EQ(s.pairs[0].key, 997u);
  EXPECT_EQ(s.pairs[0].word, 51u);
  EXPECT_EQ(s.pairs[1].key, 993u);
  EXPECT_EQ(s.pairs[1].word, 53u);

  // A negative key difference raises the key: 5 - (-2) = 7. The word is 50331648 + 7, and 50331648
  // is 3 times 2^24, so the part is 3 and the feature 7.
  const DecodedStreet parted = DecodeStreetRecord("B!5!1!50331648#1!-2!7");
  ASSERT_EQ(parted.pairs.size(), 1u);
  EXPECT_EQ(parted.pairs[0].key, 7u);
  EXPECT_EQ(parted.pairs[0].Part(), 3);
  EXPECT_EQ(parted.pairs[0].Feature(), 7u);
}

// Were the skipped pair left out of the sums, the second would come out as key 8 and word 16370
// instead of 7 and 16375. One such pair counts in damagedPairs but does not make the whole record
// damaged.
TEST(StreetRecordDecoding, FeaturesBeyondAnIdentifierAreSkippedButStillSummed) {
  // Words 16380+5 (too large for an identifier), then 16385-10.
  const DecodedStreet s = DecodeStreetRecord("X!9!2!16380#2!1!5!1!-10");
  ASSERT_EQ(s.damage, Damage::None);
  EXPECT_EQ(s.damagedPairs, 1);
  ASSERT_EQ(s.pairs.size(), 1u);
  EXPECT_EQ(s.pairs[0].key, 7u);
  EXPECT_EQ(s.pairs[0].word, 16375u);
}

// Keys use all 32 bits and the writer stores them as signed 32-bit numbers: a record key of
// 2^31 or more (the main roads' coarser records) has a negative head, and the sums wrap.
TEST(StreetRecordDecoding, KeysAtAndAbove2To31WrapAsThe32BitNumbersTheyAre) {
  // -1049218689 read as unsigned is 4294967296 - 1049218689 = 3245748607. The last pair's key
  // difference of -1 then lifts it by one.
  const DecodedStreet main = DecodeStreetRecord("KESKUSKATU!-1049218689!3!0#3!0!0!0!1!-1!1");
  ASSERT_EQ(main.damage, Damage::None);
  EXPECT_EQ(main.damagedPairs, 0);
  ASSERT_EQ(main.pairs.size(), 3u);
  EXPECT_EQ(main.pairs[0].key, 3245748607u);
  EXPECT_EQ(main.pairs[1].word, 1u);
  EXPECT_EQ(main.pairs[2].key, 3245748608u);
  // Below key 0 the sum wraps to the top of the 32 bits.
  const DecodedStreet wrapped = DecodeStreetRecord("X!1!1!0#1!5!1");
  ASSERT_EQ(wrapped.pairs.size(), 1u);
  EXPECT_EQ(wrapped.pairs[0].key, 4294967292u);

  // Leaving out the middle pair merges its differences into the next: words 1 + 1 give 2. The key
  // difference is written as the signed -1, not as 4294967295.
  const std::vector<StreetPair> kept{main.pairs[0], main.pairs[2]};
  const std::string text = EncodeStreetText(main.first, main.baseKey, main.baseWord, kept);
  EXPECT_EQ(text, "3!0!0!-1!2");
  const DecodedStreet back = DecodeMapString(main.head + "#" + text);
  ASSERT_EQ(back.pairs.size(), 2u);
  EXPECT_EQ(back.pairs[1].key, 3245748608u);
  EXPECT_EQ(back.pairs[1].word, 2u);
}

// MissingBang is for a text with no '!' at all, where not even a name can be split off. The two
// overlong numbers check that digits beyond the integer range are refused rather than wrapped.
TEST(StreetRecordDecoding, DamagedRecords) {
  const struct {
    const char* bytes;
    Damage damage;
  } cases[] = {{"NO SEPARATOR", Damage::MissingBang},
               {"MAIN!1!1!1", Damage::NotifyMapTeam},          // no '#'
               {"MAIN!1!1#1!2!3", Damage::NotifyMapTeam},      // two head numbers
               {"MAIN!1!1!1#2!3!4!5", Damage::NotifyMapTeam},  // a pair cut short
               {"MAIN!1!1!1#1!3x!4", Damage::NotifyMapTeam},   // not a number
               {"MAIN!1!1!1#1!!4", Damage::NotifyMapTeam},     // an empty number
               {"MAIN!99999999999!1!1#0", Damage::NotifyMapTeam},
               {"MAIN!1!1!1#1!2!123456789012345678901234567890", Damage::NotifyMapTeam}};
  for (const auto& c : cases) EXPECT_EQ(DecodeStreetRecord(c.bytes).damage, c.damage) << c.bytes;
  // A record without pairs is sound, as long as its head and the number after '#' are there.
  EXPECT_EQ(DecodeStreetRecord("EMPTY!1!0!1#0").damage, Damage::None);
}

// The keys are 997, 993 and 1002, the words 51, 53 and 153. Without the middle pair the second
// difference becomes 4 - 9 = -5 for the key and 2 + 100 = 102 for the word. The leading 3 is kept
// although two pairs follow, so a reader must take pairs to the end of the text and not trust that
// number as their count.
TEST(StreetRecordEncoding, RetainedPairsReadBackAsThemselves) {
  const DecodedStreet s = DecodeStreetRecord("MAIN!1000!3!50#3!3!1!4!2!-9!100");
  ASSERT_EQ(s.pairs.size(), 3u);
  const std::vector<StreetPair> kept{s.pairs[0], s.pairs[2]};
  const std::string text = EncodeStreetText(s.first, s.baseKey, s.baseWord, kept);
  EXPECT_EQ(text, "3!3!1!-5!102");  // sums 3, -2 and 1, 103
  const DecodedStreet back = DecodeMapString(s.head + "#" + text);
  ASSERT_EQ(back.pairs.size(), 2u);
  EXPECT_EQ(back.pairs[0].key, kept[0].key);
  EXPECT_EQ(back.pairs[1].key, kept[1].key);
  EXPECT_EQ(back.pairs[1].word, kept[1].word);
  // Keeping no pairs gives an empty text, without even the leading number.
  EXPECT_EQ(EncodeStreetText(s.first, s.baseKey, s.baseWord, {}), "");
}

// There are 28 buckets, 0 to 27. A missing second byte goes to 0, 'A' to 'W' take 4 to 26 one by
// one, and everything from 'X' up shares 27. Bytes from 0x80 are negative when signed, so they
// fall to 0 instead of 27.
TEST(SecondCharacterBuckets, ByTheSecondByteAsSigned) {
  const struct {
    const char* name;
    int bucket;
  } cases[] = {{"A", 0},   {"A ", 0},  {"A0", 0},  {"A1", 1},       {"A2", 1},    {"A3", 2},
               {"A5", 2},  {"A6", 3},  {"A@", 3},  {"AA", 4},       {"AB", 5},    {"AW", 26},
               {"AX", 27}, {"AZ", 27}, {"Aa", 27}, {"M\xC4NTY", 0}, {"A\x80", 0}, {"A\xFF", 0}};
  for (const auto& c : cases) EXPECT_EQ(SecondCharacterBucket(c.name), c.bucket) << c.name;
}

// A map with a street table: header at 0, the table at 200, the directory at 300, the block
// of 'M' at 400 (its text, then sub-blocks), the records at 700.
constexpr std::size_t kTableAt = 200, kDirectoryAt = 300, kBlockAt = 400, kRecordsAt = 700;

// Stored passes text through the index_files function of that name, while Raw writes bytes as they
// are. Both replace text in place, so the fixed offsets hold as long as the encoded text keeps its
// length.
struct StreetFile {
  std::string bytes = std::string(1024, static_cast<char>(' ' + 0x80));
  void Stored(std::size_t at, std::string_view text) { bytes.replace(at, text.size(), index_files::Stored(text)); }
  void Raw(std::size_t at, std::string_view raw) { bytes.replace(at, raw.size(), raw); }
};

// Lowest byte first: 700 is 0x2BC and becomes BC 02 00. The value must fit in 24 bits.
std::string Offset3(std::size_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value >> 16)};
}

// The defaults describe a sound file, so a test changes one field to get one kind of damage. In
// the directory, 77 is the character code of 'M'.
struct Layout {
  std::string tableField = X(kTableAt);
  std::string count = "1";
  std::string directory = "77!" + X(kBlockAt) + "!";
  int offsets = 28;
  std::size_t recordOffset = kRecordsAt;
};

// Names in bucket 4 ('A'): MAIN and MARKET; bucket 0: M (one character).
StreetFile MakeFile(const Layout& l = {}) {
  StreetFile f;
  f.Stored(0, Block("!1.00!@!FIN!!" + X(100) + "!" + X(100) + "!" + X(100) + "!" + X(100) + "!" + l.tableField + "!"));
  f.Stored(kTableAt, Block("!" + l.count + "!0!FIN!" + X(kDirectoryAt) + "!"));
  std::string text = "77#";
  std::string raw = Offset3(kRecordsAt + 100);  // bucket 0
  // "77#" and 28 offsets make 3 + 112 = 115 characters, so the sub-blocks begin at 515.
  const std::size_t textSize = 3 + 28 * 4;      // each offset four characters
  std::string subBlocks;
  for (int i = 0; i < l.offsets; ++i) {
    // A bucket ends where the next begins. Bucket 0 runs from 515 to 518, one three-byte record
    // offset; buckets 1 to 3 are empty at 518; bucket 4 runs to 524 with two; the rest are empty
    // at the end.
    const std::size_t at = kBlockAt + textSize + (i == 0 ? 0 : i <= 4 ? 3 : 9);
    text += X(at) + "!";
  }
  // The order follows the buckets, not the file: M's record lies at 800, after MAIN at 700 and
  // MARKET at 750.
  const std::string sub = Offset3(kRecordsAt + 100) + Offset3(l.recordOffset) + Offset3(kRecordsAt + 50);
  const std::size_t length = textSize + sub.size();
  // The length covers text and sub-blocks, 115 + 9 = 124, and closes the directory entry before
  // '#'.
  f.Stored(kDirectoryAt, l.directory + std::to_string(length) + "#");
  f.Stored(kBlockAt, text);
  f.Raw(kBlockAt + textSize, sub);
  f.Raw(kRecordsAt, std::string("MAIN!1000!1!50#1!3!1") + '\0');
  f.Raw(kRecordsAt + 50, std::string("MARKET!20!1!60#1!1!1") + '\0');
  f.Raw(kRecordsAt + 100, std::string("M!30!1!70#1!1!1") + '\0');
  return f;
}

TEST(StreetDirectoryFile, DirectoryBlockAndRecordsReadBack) {
  const StreetFile file = MakeFile();
  MemorySource source(file.bytes);
  const StreetDirectory directory = ReadStreetDirectory(source, 0);
  ASSERT_EQ(directory.damage, Damage::None);
  EXPECT_TRUE(directory.hasTable);
  EXPECT_EQ(directory.area, "FIN");
  EXPECT_TRUE(directory.entries['M'].present);
  EXPECT_FALSE(directory.entries['N'].present);

  // Without a bucket the names come in bucket order, so "M" leads. With the bucket of "MA", which
  // is 4, just MAIN and MARKET remain.
  std::vector<NamedRecord> all, second;
  EXPECT_EQ(ReadBlockNames(source, 0, directory.entries['M'], std::nullopt, 96, all), Damage::None);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].name, "M");
  EXPECT_EQ(all[1].name, "MAIN");
  EXPECT_EQ(all[2].name, "MARKET");
  EXPECT_EQ(ReadBlockNames(source, 0, directory.entries['M'], SecondCharacterBucket("MA"), 96, second), Damage::None);
  EXPECT_EQ(second.size(), 2u);
  std::vector<NamedRecord> limited;
  // A limit below the number of names cuts the list short.
  ReadBlockNames(source, 0, directory.entries['M'], std::nullopt, 2, limited);
  EXPECT_EQ(limited.size(), 2u);

  const FoundStreet market = FindStreet(source, 0, directory, "MARKET");
  ASSERT_TRUE(market.found);
  EXPECT_EQ(market.street.MapString(), "20!1!60#1!1!1");
  // MAPLE shares a bucket with MAIN and MARKET but has no record there; NORTH already fails at the
  // directory, which has no entry for 'N'.
  EXPECT_FALSE(FindStreet(source, 0, directory, "MAPLE").found);
  EXPECT_FALSE(FindStreet(source, 0, directory, "NORTH").found);
}

// An empty field and a zero both mean that the map has no streets, which is not damage, even
// though the table's bytes are still in the file.
TEST(StreetDirectoryFile, WithoutATableNothingIsRead) {
  for (const char* field : {"", "0"}) {
    Layout l;
    l.tableField = X(field);
    const StreetFile file = MakeFile(l);
    MemorySource source(file.bytes);
    const StreetDirectory directory = ReadStreetDirectory(source, 0);
    EXPECT_EQ(directory.damage, Damage::None) << field;
    EXPECT_FALSE(directory.hasTable) << field;
  }
}

TEST(StreetDirectoryFile, DamagedPiecesAreReportedNeverReadPast) {
  const auto directoryDamage = [](const Layout& l) {
    const StreetFile file = MakeFile(l);
    MemorySource source(file.bytes);
    return ReadStreetDirectory(source, 0).damage;
  };
  // The file is 1024 bytes long. A table at 5000 lies outside it, and a block at 1000 with length
  // 124 would end at 1124. With a count of 2, filler follows the one record written.
  Layout tableOutside, countTooLarge, entryOutside, noLength, twoRecordsOneWritten;
  tableOutside.tableField = X(5000);
  countTooLarge.count = "256";
  entryOutside.directory = "77!" + X(1000) + "!";
  noLength.directory = "77!" + X(kBlockAt) + "#";
  twoRecordsOneWritten.count = "2";
  for (const Layout* l : {&tableOutside, &countTooLarge, &entryOutside, &noLength, &twoRecordsOneWritten})
    EXPECT_EQ(directoryDamage(*l), Damage::NotifyMapTeam);

  const auto blockDamage = [](const Layout& l) {
    const StreetFile file = MakeFile(l);
    MemorySource source(file.bytes);
    const StreetDirectory directory = ReadStreetDirectory(source, 0);
    std::vector<NamedRecord> names;
    return ReadBlockNames(source, 0, directory.entries['M'], std::nullopt, 96, names);
  };
  // With 27 offsets the block's text stops one short of the 28 buckets. 0xFFFFFF is the largest
  // offset three bytes can hold, far beyond the file's end.
  Layout shortBlock, recordOutside;
  shortBlock.offsets = 27;
  recordOutside.recordOffset = 0xFFFFFF;
  EXPECT_EQ(blockDamage(shortBlock), Damage::NotifyMapTeam);
  EXPECT_EQ(blockDamage(recordOutside), Damage::NotifyMapTeam);
}

}  // namespace
