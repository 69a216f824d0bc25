// The region-file reader: literal files byte for byte, and files whose line ends fall
// around the piece boundary.
#include "address/region_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "region_writer.h"

namespace {

using namespace std::literals;

constexpr std::size_t kPiece = kavio::kRegionFilePieceSize;

// One text line per region line: region name, map file, '|', each name and '!'.
std::string Lines(std::string_view bytes, std::size_t pieceSize = kPiece,
                  std::size_t lineLimit = kavio::kRegionLineLimit) {
  std::string out;
  kavio::ReadRegionLines(
      bytes, pieceSize,
      [&](const kavio::RegionLine& line) {
        out += line.regionName + " " + line.mapFile + "|";
        for (const std::string& name : line.names) out += name + "!";
        out += ";";
      },
      lineLimit);
  return out;
}

struct LiteralCase {
  const char* what;
  std::string_view bytes;
  std::string_view lines;
};

TEST(RegionFile, ReadsLiteralFilesInAnyPieceSize) {
  const LiteralCase cases[] = {
      {"empty", ""sv, ""sv},
      {"two lines", "EUR\\a.tgx|ESPOO!02100!\r\nb.tgx|\r\n"sv, "a a.tgx|ESPOO!02100!;b b.tgx|;"sv},
      {"folders of either kind", "x/y\\z/m.tgx|A!\r\n"sv, "m m.tgx|A!;"sv},
      {"no extension, two dots", "m|A!\r\na.b.tgx|B!\r\n"sv, "m m|A!;a.b a.b.tgx|B!;"sv},
      {"last name without '!'", "m.tgx|A!B\r\n"sv, "m m.tgx|A!;"sv},
      {"empty names", "m.tgx|!!\r\n"sv, "m m.tgx|!!;"sv},
      {"8-bit and NUL in names", "m.tgx|M\xC4KEL\xC4!A\0B!\r\n"sv, "m m.tgx|M\xC4KEL\xC4!A\0B!;"sv},
      {"line without '|'", "m.tgx A!\r\nn.tgx|B!\r\n"sv, "n n.tgx|B!;"sv},
      {"last line without line end", "m.tgx|A!\r\nn.tgx|B!"sv, "m m.tgx|A!;"sv},
      {"line ends only \\n", "m.tgx|A!\nn.tgx|B!\n"sv, ""sv},
      {"a bare \\n stays in the line", "m.tgx|A!\nB!\r\n"sv, "m m.tgx|A!\nB!;"sv},
      {"\\r inside a name", "m.tgx|A\r!\r\n"sv, "m m.tgx|A\r!;"sv},
      {"binary noise", "\xFF\x00\r|\x01!\r\n\xFE\n\r"sv, ""sv},
  };
  for (const LiteralCase& c : cases) {
    for (std::size_t pieceSize : {kPiece, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
      EXPECT_EQ(Lines(c.bytes, pieceSize), c.lines) << c.what << ", pieces of " << pieceSize;
    }
  }
}

TEST(RegionFile, SkipsMapNamesThatAreNoPlainFileName) {
  const std::string_view rejected[] = {
      "|A!"sv,       "EUR\\|A!"sv,   "..|A!"sv,        "EUR/.|A!"sv,     "x\\..|A!"sv,   ".tgx|A!"sv,    "*.tgx|A!"sv,
      "m?.tgx|A!"sv, "C:m.tgx|A!"sv, "m\x01.tgx|A!"sv, "m\x7F.tgx|A!"sv, "m\t.tgx|A!"sv, "m\0.tgx|A!"sv, "\r.tgx|A!"sv,
  };
  for (std::string_view line : rejected) {
    const std::string file = std::string(line) + "\r\nok.tgx|B!\r\n";
    EXPECT_EQ(Lines(file), "ok ok.tgx|B!;") << line;
  }
  // Only the file name counts: folders may hold anything the name may not.
  EXPECT_EQ(Lines("C:\\..\\*\\m.tgx|A!\r\n"), "m m.tgx|A!;");
}

// A first line whose '\r' lands at `crAt`, padded with one long name, then a short line.
std::string FileWithLineEndAt(std::size_t crAt, std::string* longName) {
  const std::string head = "m1.tgx|";
  *longName = std::string(crAt - head.size() - 1, 'N');
  return regionwrite::regionFileBytes({{"m1.tgx", {*longName}}, {"m2.tgx", {"B"}}});
}

TEST(RegionFile, LineEndsAroundThePieceBoundary) {
  for (std::size_t crAt : {kPiece - 3, kPiece - 2, kPiece - 1, kPiece, kPiece + 1, 2 * kPiece - 1}) {
    std::string longName;
    const std::string file = FileWithLineEndAt(crAt, &longName);
    ASSERT_EQ(file[crAt], '\r');
    EXPECT_EQ(Lines(file), "m1 m1.tgx|" + longName + "!;m2 m2.tgx|B!;") << "\\r at " << crAt;
  }
}

TEST(RegionFile, ShortLastPieceGivesOnlyItsOwnBytes) {
  // A first piece filled exactly with lines, then a last piece much shorter than it.
  const std::string line = "m.tgx|AAAAAAAAA!\r\n";
  std::string file;
  std::string expected;
  while (file.size() + 2 * line.size() <= kPiece) {
    file += line;
    expected += "m m.tgx|AAAAAAAAA!;";
  }
  const std::string pad(kPiece - file.size() - std::string_view("p.tgx|!\r\n").size(), 'P');
  file += "p.tgx|" + pad + "!\r\n";
  expected += "p p.tgx|" + pad + "!;";
  ASSERT_EQ(file.size(), kPiece);
  EXPECT_EQ(Lines(file + "z.tgx|Q!\r\n"), expected + "z z.tgx|Q!;");
  EXPECT_EQ(Lines(file + "z.tgx|Q!"), expected);
}

TEST(RegionFile, SkipsLinesLongerThanTheLimit) {
  const std::size_t limit = kavio::kRegionLineLimit;
  const std::string atLimit = "a.tgx|" + std::string(limit - 7, 'A') + "!";
  const std::string overLimit = "b.tgx|" + std::string(limit - 6, 'B') + "!";
  ASSERT_EQ(atLimit.size(), limit);
  ASSERT_EQ(overLimit.size(), limit + 1);
  const std::string file = atLimit + "\r\n" + overLimit + "\r\nc.tgx|C!\r\n";
  EXPECT_EQ(Lines(file), "a a.tgx|" + atLimit.substr(6) + ";c c.tgx|C!;");
  // No line end at all: nothing, however long.
  EXPECT_EQ(Lines(std::string(3 * limit, 'x') + "|A!"), "");
  // The skipped line's "\r\n" split over two pieces still ends it.
  const std::string split = "b.tgx|" + std::string(2 * kPiece - 7, 'B') + "\r\nc.tgx|C!\r\n";
  ASSERT_EQ(split[2 * kPiece - 1], '\r');
  EXPECT_EQ(Lines(split, kPiece, kPiece), "c c.tgx|C!;");
}

}  // namespace

namespace {

// The sample town's region file, as the build makes it.
TEST(RegionFile, SampleTownRegion) {
  std::ifstream in(KAVIO_SAMPLE_REGION, std::ios::binary);
  ASSERT_TRUE(in) << KAVIO_SAMPLE_REGION;
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(Lines(bytes),
            "lehtola lehtola.tgx|LEHTOLA!KOSKELA!M\xC4KEL\xC4!NIEMI!RANTALA!"
            "17100!17110!17120!17130!17140!;");
}

}  // namespace
