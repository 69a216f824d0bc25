// The waypoint book's bytes: saving into a book, reading it back, converting an older
// book and refusing a damaged one.
#include "places/waypoint_book_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kavio::BookReadOutcome;
using Entries = std::vector<std::string>;

const std::string kHeader(kavio::kWaypointBookHeader);

// A save as the program does it: overwrite an existing name, insert a new one in order.
void Save(Entries& book, const std::string& name, long y, long x) {
  constexpr int kInsertMode = 7;
  const kavio::BookPosition at = kavio::FindName(name, book);
  kavio::WriteBookEntry(book, at.found ? kavio::kBookReplaceMode : kInsertMode, at.index,
                        kavio::WaypointEntryText(name, y, x));
}

std::string Marked(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) | 0x80);
  return out;
}

TEST(WaypointBook, HomeInAnEmptyBookIsHeaderSeparatorAndEntry) {
  for (const std::string& empty : {std::string(), kHeader}) {
    kavio::WaypointBookContent book = kavio::ReadWaypointBook(empty);
    ASSERT_EQ(book.outcome, BookReadOutcome::kRead);
    ASSERT_TRUE(book.entries.empty());
    Save(book.entries, "HOME", 9320675, -33740845);
    EXPECT_EQ(kavio::SerializeWaypointBook(book.entries), kHeader + "*HOME!9320675!-33740845");
  }
}

TEST(WaypointBook, SavesKeepNamesInOrderAndOverwriteInPlace) {
  const struct {
    std::vector<std::string> saved;
    Entries book;
  } cases[] = {
      {{"C", "A", "B"}, {"A!1!1", "B!2!2", "C!0!0"}},
      {{"B", "C", "A"}, {"A!2!2", "B!0!0", "C!1!1"}},
      // Latin-1 names sort by their code units, after the ASCII letters.
      {{"\xC9MILE", "ZED", "ABBA"}, {"ABBA!2!2", "ZED!1!1", "\xC9MILE!0!0"}},
      // A prefix sorts before the longer name.
      {{"AB", "A", "ABC"}, {"A!1!1", "AB!0!0", "ABC!2!2"}},
  };
  for (const auto& c : cases) {
    Entries book;
    for (std::size_t i = 0; i < c.saved.size(); ++i) Save(book, c.saved[i], long(i), long(i));
    EXPECT_EQ(book, c.book) << c.saved[0];
  }

  Entries book{"A!1!1", "B!2!2", "C!3!3"};
  Save(book, "B", -7, 8);
  EXPECT_EQ(book, (Entries{"A!1!1", "B!-7!8", "C!3!3"}));
}

TEST(WaypointBook, FindNameInAHandEditedBookTakesTheFirstExactName) {
  const Entries book{"M!0!0", "B!1!1", "B!2!2", "Z!3!3"};
  const kavio::BookPosition found = kavio::FindName("B", book);
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.index, 1u);
  // Names are compared up to the first '!' only: "BX" is no "B".
  EXPECT_FALSE(kavio::FindName("BX!1", book).found);
  const kavio::BookPosition fresh = kavio::FindName("N", book);
  EXPECT_FALSE(fresh.found);
  EXPECT_EQ(fresh.index, 3u);
  EXPECT_EQ(kavio::FindName("ZZ", book).index, book.size());
}

TEST(WaypointBook, ANameAboveLatin1IsFoundAgainInItsStoredForm) {
  const CString typed(u"\u5317\u4EACX");
  Entries book;
  Save(book, kavio::BookNameBytes(typed), 1, 2);
  const kavio::WaypointBookContent read = kavio::ReadWaypointBook(kavio::SerializeWaypointBook(book));
  ASSERT_EQ(read.entries.size(), 1u);
  // The stored bytes widen one by one, so the displayed name is not what was typed ...
  EXPECT_NE(kavio::BookEntryNameText(read.entries[0]), typed);
  // ... yet saving the same name again overwrites it.
  Entries again = read.entries;
  Save(again, kavio::BookNameBytes(typed), 3, 4);
  EXPECT_EQ(again, (Entries{kavio::BookNameBytes(typed) + "!3!4"}));
}

TEST(WaypointBook, LongEntriesAndEntriesAcrossChunkSizesReadBackWhole) {
  Entries entries;
  // Names of every length from 1 to 60 push entry ends across 800, 1600 and 2400 bytes.
  for (int n = 1; n <= 60; ++n) entries.push_back(std::string(std::size_t(n), char('A' + n % 26)) + "!1!2");
  entries.insert(entries.begin() + 30, std::string(2000, 'L') + "!5!6");
  entries.push_back(std::string(900, 'Z'));  // a last entry longer than 800 bytes without '!'
  const std::string bytes = kavio::SerializeWaypointBook(entries);
  const kavio::WaypointBookContent read = kavio::ReadWaypointBook(bytes);
  EXPECT_EQ(read.outcome, BookReadOutcome::kRead);
  EXPECT_EQ(read.entries, entries);
  EXPECT_EQ(kavio::SerializeWaypointBook(read.entries), bytes);
}

TEST(WaypointBook, AnOldBookReadsWithoutBit7AndAsksForARewrite) {
  const std::string plain = kHeader + "*HOME!9320675!-33740845*WORK!-5!6";
  // Byte 32, the first separator, may or may not carry bit 7.
  const std::string separatorPlain = Marked(kHeader) + "*" + Marked(plain.substr(kHeader.size() + 1));
  for (const std::string& old : {Marked(plain), separatorPlain, Marked(kHeader)}) {
    const kavio::WaypointBookContent read = kavio::ReadWaypointBook(old);
    ASSERT_EQ(read.outcome, BookReadOutcome::kConverted);
    const std::string rewritten = kavio::SerializeWaypointBook(read.entries);
    EXPECT_EQ(rewritten, old.size() == kHeader.size() ? kHeader : plain);
    EXPECT_EQ(kavio::ReadWaypointBook(rewritten).outcome, BookReadOutcome::kRead);
  }
}

// Older writers marked only some header bytes: any pattern of bit 7 over the header (one
// byte, all but one, halves, alternate and scattered bytes) is an older book, and so is any
// marking of its entries.
TEST(WaypointBook, AnOldBookWithAnyPatternOfBit7InItsHeaderIsConverted) {
  const std::string plain = kHeader + "*HOME!9320675!-33740845*WORK!-5!6";
  const std::size_t n = kHeader.size();
  std::vector<std::vector<bool>> patterns;
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<bool> one(n, false), allButOne(n, true);
    one[i] = true;
    allButOne[i] = false;
    patterns.push_back(one);
    patterns.push_back(allButOne);
  }
  std::vector<bool> firstHalf(n), alternate(n), scattered(n);
  for (std::size_t i = 0; i < n; ++i) {
    firstHalf[i] = i < n / 2;
    alternate[i] = i % 2 == 0;
    scattered[i] = (i * 7 + 3) % 5 < 2;
  }
  patterns.insert(patterns.end(), {firstHalf, alternate, scattered});
  for (const std::vector<bool>& pattern : patterns) {
    for (const std::string& body :
         {plain.substr(n), Marked(plain.substr(n)), plain.substr(n, 6) + Marked(plain.substr(n + 6))}) {
      std::string old = kHeader + body;
      for (std::size_t i = 0; i < n; ++i)
        if (pattern[i]) old[i] = static_cast<char>(static_cast<unsigned char>(old[i]) | 0x80);
      const kavio::WaypointBookContent read = kavio::ReadWaypointBook(old);
      ASSERT_EQ(read.outcome, BookReadOutcome::kConverted) << old;
      EXPECT_EQ(kavio::SerializeWaypointBook(read.entries), plain) << old;
    }
  }
}

TEST(WaypointBook, DamagedBooksAreRefusedWhole) {
  std::string nulInHeader = kHeader + "*A!1!2";
  nulInHeader[3] = '\0';
  std::string halfMarkedWrong = Marked(kHeader) + "*A!1!2";
  halfMarkedWrong[5] = 'X';
  const std::string overBound = kHeader + "*A!1!" + std::string(kavio::kWaypointBookMaxBytes, '2');
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"truncated header", kHeader.substr(0, 20)},
      {"other header", "$$$BRISEL KAVIO WAYPOINT BOOX$$$*A!1!2"},
      {"no separator after the header", kHeader + "A!1!2"},
      {"a marked separator after a current header", kHeader + "\xAA"
                                                              "A!1!2"},
      {"a partly marked header that is not the header", halfMarkedWrong},
      {"NUL inside the entries", kHeader + "*A!1!2*B!3" + std::string(1, '\0') + "!4*C!5!6"},
      {"NUL as the last byte", kHeader + "*A!1!2" + std::string(1, '\0')},
      {"NUL in the header", nulInHeader},
      {"NUL in an old book", Marked(kHeader + "*A!1!2") + std::string(1, '\0')},
      // 0x80 is a NUL once bit 7 is cleared: converted, the book would be refused next time.
      {"a byte of an old book that converts to NUL", Marked(kHeader + "*A!1!2") + "\x80"},
      {"over the size bound", overBound},
  };
  for (const auto& c : cases) {
    const kavio::WaypointBookContent read = kavio::ReadWaypointBook(c.bytes);
    EXPECT_EQ(read.outcome, BookReadOutcome::kDamaged) << c.what;
    EXPECT_TRUE(read.entries.empty()) << c.what;
  }
  // The bound itself is still read.
  const std::string atBound = overBound.substr(0, kavio::kWaypointBookMaxBytes);
  EXPECT_EQ(kavio::ReadWaypointBook(atBound).outcome, BookReadOutcome::kRead);
}

TEST(WaypointBook, EmptyPiecesBetweenSeparatorsHoldNoEntry) {
  const kavio::WaypointBookContent read = kavio::ReadWaypointBook(kHeader + "**A!1!2***B!3!4*");
  EXPECT_EQ(read.outcome, BookReadOutcome::kRead);
  EXPECT_EQ(read.entries, (Entries{"A!1!2", "B!3!4"}));
}

TEST(WaypointBook, NamesThatWouldSplitOrCutAnEntryAreRefused) {
  const struct {
    std::string name;
    bool storable;
  } cases[] = {
      {"HOME", true},
      {"\xC9"
       "COLE 2",
       true},
      {"", false},
      {"A*B", false},
      {"*", false},
      {"A!B", false},
      {"HOME!", false},
      {std::string("A\0B", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(kavio::IsStorableBookName(c.name), c.storable) << c.name;
}

TEST(WaypointBook, PointsOutsideTheWorldOrMalformedAreNoPoints) {
  const std::string huge(40, '9');
  const struct {
    std::string entry;
    bool valid;
    LONG y, x;
  } cases[] = {
      {"HOME!9320675!-33740845", true, 9320675, -33740845},
      {"A!67108864!-134217728", true, 67108864, -134217728},
      {"A!+12!-3!extra", true, 12, -3},
      {"A!67108865!0", false, 0, 0},
      {"A!0!134217729", false, 0, 0},
      {"A!" + huge + "!1", false, 0, 0},
      {"A!1!-" + huge, false, 0, 0},
      {"A!00000000000000000000000000000012!" + huge.substr(0, 12), false, 0, 0},
      {"A!00000000000000000000000000000012!7", true, 12, 7},
      {"A", false, 0, 0},
      {"A!5", false, 0, 0},
      {"A!!5", false, 0, 0},
      {"A!-!5", false, 0, 0},
      {"A!x1!5", false, 0, 0},
  };
  for (const auto& c : cases) {
    const std::optional<kavio::BookPoint> point = kavio::ParseWaypointPoint(c.entry);
    ASSERT_EQ(point.has_value(), c.valid) << c.entry;
    if (point) {
      EXPECT_EQ(point->y, c.y) << c.entry;
      EXPECT_EQ(point->x, c.x) << c.entry;
    }
  }
}

}  // namespace
