// The recent-destinations file and the home file as bytes: what the readers accept and
// refuse, what the recorder changes, and that the writers' bytes read back the same.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "frame/utility.h"
#include "places/home_file.h"
#include "places/recent_destinations_file.h"

namespace {

using kavio::RecentDestinations;
using namespace std::string_literals;

// Checks two small place files at byte level: a list of recent destinations behind a fixed binary
// header, and a home point kept as text in degrees. Most list tests build their bytes with Word
// and Header rather than with the serializer, so a mistake shared by reader and writer still
// shows. RecordInFile joins parsing, recording and serializing into the one step that the ordering
// tests repeat. Home tests compare the point in map units, with y from the latitude and x from the
// longitude. The tests share only constants, apart from the process-wide locale, which one test
// changes and puts back.
const std::string kHomeText = "Home!!!9320675, -33740845";

// The file the first recorded destination makes: length 25, ten zero lengths, count 1.
const std::string kOneTextFile = "\x19\0\0\0"s + std::string(40, '\0') + "\x01\0\0\0"s + kHomeText;

// Lowest byte first, whatever the host's byte order: 128 gives 80 00 00 00.
std::string Word(uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

// A header of the given lengths (the rest 0) and count.
std::string Header(std::initializer_list<uint32_t> lengths, uint32_t count) {
  std::string bytes;
  for (uint32_t length : lengths) bytes += Word(length);
  // Eleven lengths of four bytes fill the 44 bytes. A twelfth would make the subtraction wrap to a
  // huge size and the string constructor throw, so callers pass eleven at most.
  bytes += std::string(44 - bytes.size(), '\0');
  return bytes + Word(count);
}

// The number makes each text distinct, so recording one of them again can match only its own
// entry.
RecentDestinations Numbered(int count) {
  RecentDestinations texts;
  for (int i = 0; i < count; ++i) texts.push_back("Street " + std::to_string(i) + "!Lehtola!!1, " + std::to_string(i));
  return texts;
}

// Records `text` into a file's bytes as the recorder does: the new bytes, or "" when the
// recorder would write nothing.
std::string RecordInFile(const std::string& file, const std::string& text) {
  // An empty `file` stands for no file yet and skips the parser, which refuses zero bytes. Other
  // bytes must parse, since value() throws on a refused file.
  RecentDestinations texts;
  if (!file.empty()) texts = kavio::ParseRecentDestinations(file).value();
  if (!kavio::RecordRecentDestination(texts, text)) return "";
  return kavio::SerializeRecentDestinations(texts);
}

TEST(RecentDestinationsFile, FirstDestinationMakesTheOneTextFileAndReadsBack) {
  EXPECT_EQ(RecordInFile("", kHomeText), kOneTextFile);
  EXPECT_EQ(kavio::ParseRecentDestinations(kOneTextFile), RecentDestinations{kHomeText});
}

TEST(RecentDestinationsFile, RecordingKeepsOrderAndCount) {
  // Eleven texts are a full list, newest first. Moving one to the front keeps all eleven, while a
  // new one pushes out the last, n[10].
  const RecentDestinations n = Numbered(11);
  const std::string eleven = kavio::SerializeRecentDestinations(n);
  struct Case {
    const char* name;
    std::string text;
    RecentDestinations expected;
  } cases[] = {
      {"fifth moves to the front", n[5], {n[5], n[0], n[1], n[2], n[3], n[4], n[6], n[7], n[8], n[9], n[10]}},
      {"last moves to the front", n[10], {n[10], n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9]}},
      {"twelfth drops the oldest",
       "New!Lehtola!!2, 2",
       {"New!Lehtola!!2, 2", n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kavio::ParseRecentDestinations(RecordInFile(eleven, c.text)), c.expected);
  }
}

TEST(RecentDestinationsFile, MostRecentRecordedAgainWritesNothing) {
  const std::string once = RecordInFile(kOneTextFile, "Kauppatori!Lehtola!!5, 6");
  EXPECT_EQ(RecordInFile(once, "Kauppatori!Lehtola!!5, 6"), "");
  EXPECT_EQ(RecordInFile(kOneTextFile, kHomeText), "");
}

TEST(RecentDestinationsFile, StaleTailOfAnOlderFileIsIgnored) {
  // Two texts over the bytes of a longer file, whose third text and spare lengths remain.
  const std::string file = Header({3, 4, 9, 7}, 2) + "abc" + "defg" + "Old!text!" + "\x7f\x80";
  EXPECT_EQ(kavio::ParseRecentDestinations(file), (RecentDestinations{"abc", "defg"}));
}

TEST(RecentDestinationsFile, DamagedFilesAreRefused) {
  const std::string full = std::string(127, 'a');
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"length 128", Header({128}, 1) + std::string(128, 'a')},
      {"count 12", Header({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 12) + std::string(12, 'a')},
      {"count 0", Header({}, 0)},
      {"count with high bits", Header({1}, 0x80000001u) + "a"},
      {"text past the end", Header({5}, 1) + "abcd"},
      {"second text past the end", Header({127, 127}, 2) + full + full.substr(1)},
      {"length that wraps an offset", Header({127, 0xFFFFFFFFu}, 2) + full},
      {"NUL inside a text", Header({3}, 1) + "a\0b"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(kavio::ParseRecentDestinations(c.bytes).has_value());
  }
  // Every cut inside the header is tried, including the empty file.
  for (size_t size = 0; size < kavio::kRecentHeaderBytes; ++size)
    EXPECT_FALSE(kavio::ParseRecentDestinations(kOneTextFile.substr(0, size)).has_value()) << size << " bytes";
}

TEST(RecentDestinationsFile, FullFileRoundTrips) {
  RecentDestinations texts;
  // Eleven texts of 127 bytes reach both limits at once: 48 + 11 * 127 = 1445 bytes.
  for (int i = 0; i < 11; ++i) texts.push_back(std::string(127, static_cast<char>('a' + i)));
  const std::string bytes = kavio::SerializeRecentDestinations(texts);
  EXPECT_EQ(bytes.size(), kavio::kRecentFileMaxBytes);
  EXPECT_EQ(kavio::ParseRecentDestinations(bytes), texts);
}

TEST(RecentDestinationsFile, LongTextsGiveUpTheirFirstField) {
  // With 39 bytes fixed, the limit of 127 leaves 88 for the first field. The leading 'A' makes a
  // plain cut at 88 split a character: 1 + 43 * 2 = 87, and one more would need 89. Only the first
  // field may shrink, so a text whose remainder is too long gives no value.
  const CString rest = u"!Main Street!Lehtola!9320675, -33740845";  // 39 bytes
  const std::string restBytes = "!Main Street!Lehtola!9320675, -33740845";
  struct Case {
    const char* name;
    CString text;
    std::optional<std::string> expected;
  } cases[] = {
      {"fits as it is", u"Ravintola Sirius" + rest, "Ravintola Sirius" + restBytes},
      {"first field cut to fit", CString(u'x', 100) + rest, std::string(88, 'x') + restBytes},
      // 88 bytes for the first field: 'A' and 43 two-byte characters, never half of one.
      {"two-byte character kept whole", u"A" + CString(u'\u4E2D', 60) + rest,
       WideToNarrowString((u"A" + CString(u'\u4E2D', 43) + rest).str())},
      {"point alone too long", CString(u'1', 128), std::nullopt},
      {"second field too long", u"Name!" + CString(u'y', 130) + u"!!1, 2", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kavio::FitRecentDestination(c.text), c.expected);
  }
}

// The third field goes before the first, and empty fields leave no stray space or comma. A text
// without '!' is shown whole.
TEST(RecentDestinationsFile, ChooserRows) {
  struct Case {
    const char16_t* text;
    const char16_t* row;
  } cases[] = {
      {u"Koivukatu!Lehtola!5!9320675, -33740845", u"5 Koivukatu, Lehtola"},
      {u"Koivukatu!Lehtola!!9320675, -33740845", u"Koivukatu, Lehtola"},
      {u"Home!!!9320675, -33740845", u"Home"},
      {u"Kahvila Kuusi!!!9320675, -33740845", u"Kahvila Kuusi"},
      {u"!Lehtola!12!9320675, -33740845", u"12 Lehtola"},
      {u"9320675, -33740845", u"9320675, -33740845"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kavio::RecentDestinationRow(c.text), CString(c.row)) << CString(c.text).ToUtf8();
}

TEST(HomeFile, FixtureReadsAndWrites) {
  const std::optional<BinPoint> home = kavio::ReadHomeText("12.5,-45.25");
  ASSERT_TRUE(home.has_value());
  // One degree is 2^27 / 180 = 745654.04 map units. 12.5 degrees give 9320675.56 and -45.25 give
  // -33740845.51; both are cut toward zero, so rounding down would miss the longitude by one.
  EXPECT_EQ(home->y, 9320675);
  EXPECT_EQ(home->x, -33740845);
  EXPECT_EQ(kavio::FormatHomeText(12.5, -45.25), "12.500000,-45.250000");
  const std::optional<BinPoint> back = kavio::ReadHomeText(kavio::FormatHomeText(12.5, -45.25));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->y, home->y);
  EXPECT_EQ(back->x, home->x);
}

TEST(HomeFile, CommaLocaleChangesNeitherTheTextNorItsReading) {
  // Copied into a string because a later setlocale call may overwrite the returned buffer.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no comma locale installed";
  const std::string text = kavio::FormatHomeText(12.5, -45.25);
  const std::optional<BinPoint> home = kavio::ReadHomeText("12.5,-45.25");
  // Restored before the first check, as a failed ASSERT returns at once and would leave the comma
  // locale to the tests that follow.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(text, "12.500000,-45.250000");
  ASSERT_TRUE(home.has_value());
  EXPECT_EQ(home->y, 9320675);
}

// "12.5,-45.25" takes 11 bytes, so 20 spaces put the letter at byte 32. In the second text 5 + 26
// = 31 bytes come before the longitude.
TEST(HomeFile, ReadersLookAtThe31FirstBytesOnly) {
  // Accepted only because the letter lies past the 31st byte.
  EXPECT_TRUE(kavio::ReadHomeText("12.5,-45.25" + std::string(20, ' ') + "x").has_value());
  // Refused because the longitude lies past it.
  EXPECT_FALSE(kavio::ReadHomeText("12.5," + std::string(26, ' ') + "-45.25").has_value());
}

// Blanks around either number, a plus sign and a missing digit on one side of the point are
// allowed. The limits themselves, -90 and 180, belong to the range.
TEST(HomeFile, AcceptedSpellings) {
  struct Case {
    std::string text;
    int32_t y, x;
  } cases[] = {
      {" +12.5 ,\t-45.25\r\n", 9320675, -33740845},
      {"12.,.5", 8947848, 372827},
      {"-90,180", -67108864, 134217728},
  };
  for (const Case& c : cases) {
    const std::optional<BinPoint> home = kavio::ReadHomeText(c.text);
    ASSERT_TRUE(home.has_value()) << c.text;
    EXPECT_EQ(home->y, c.y) << c.text;
    EXPECT_EQ(home->x, c.x) << c.text;
  }
}

// Several of these would pass a range check alone: 0x10 is 16 in hexadecimal, and nan compares
// false with both limits. They must fail on their spelling. Bare signs or points, a third field
// and a NUL after the comma fail too.
TEST(HomeFile, BadHomesAreFormatErrors) {
  const std::string cases[] = {
      "",
      "12.5",
      "12.5;-45.25",
      "abc,def",
      "12.5x,3",
      "1e10,5",
      "5,1e10",
      "90.000001,0",
      "0,180.5",
      "-91,0",
      "12.5,-45.25,3",
      "+,5",
      ".,5",
      "1.2.3,4",
      "--1,2",
      "inf,0",
      "nan,0",
      "0x10,0",
      "99999999999999999999,0",
      "12.5,\0"s,
      "1 2,3",
  };
  for (const std::string& text : cases) EXPECT_FALSE(kavio::ReadHomeText(text).has_value()) << text;
}

}  // namespace
