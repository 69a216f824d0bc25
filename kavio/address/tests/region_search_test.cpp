// The region search without windows: which lines of a region file hold a place, and where
// the region files of a region are found on the storage.
#include "address/region_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "address/region_selector.h"
#include "region_writer.h"
#include "temp_root.h"

namespace {

using namespace std::literals;
using Matches = std::vector<std::string>;

// A place matches when it lies inside one whole name after case and accents are folded: 9073 is in
// 90731 but not in 90370. Each case gives the region names of the matching lines.
TEST(RegionSearch, WhichLinesHoldThePlace) {
  const struct {
    const char* what;
    std::u16string_view place;
    // A case whose bytes hold a NUL needs the sv suffix, since a plain literal would end there.
    // U+0100 cut to 8 bits would be that same NUL, so the match must not narrow the place.
    std::string_view file;
    Matches expected;
  } cases[] = {
      {"a postal code inside a longer one", u"9073", "a.tgx|SPRING!90731!\r\nb.tgx|90370!\r\n", {"a"}},
      {"an accented name, either case",
       u"MALAGA",
       "a.tgx|M\xC1LAGA!\r\nb.tgx|m\xE1laga!\r\nc.tgx|MALAG!\r\n",
       {"a", "b"}},
      {"an umlaut", u"ZURICH", "a.tgx|Z\xDCRICH!\r\n", {"a"}},
      {"accents on two vowels", u"ANDRE", "a.tgx|SAINT-ANDR\xC9!\r\nb.tgx|\xC0NDR\xCB!\r\n", {"a", "b"}},
      {"an accented place text", u"M\u00C4KEL\u00C4", "a.tgx|MAKELA!\r\nb.tgx|M\xC4KEL\xC4!\r\n", {"a", "b"}},
      {"the ligature folds to E", u"ERO", "a.tgx|\xC6R\xD8!\r\n", {"a"}},
      {"other letters stay apart", u"NINO", "a.tgx|NI\xD1O!\r\n", {}},
      {"one entry per line, in line order", u"KOSKI", "b.tgx|KOSKI!KOSKIKYL\xC4!\r\na.tgx|X!KOSKI!\r\n", {"b", "a"}},
      {"a line without '|'", u"KOSKI", "a.tgx KOSKI!\r\nb.tgx|KOSKI!\r\n", {"b"}},
      {"a last name without '!'", u"KOSKI", "a.tgx|X!KOSKI\r\n", {}},
      {"a last line without line end", u"KOSKI", "a.tgx|KOSKI!", {}},
      {"names are not joined", u"AB", "a.tgx|XA!BX!\r\n", {}},
      {"a place beyond Latin-1", u"\u0100", "a.tgx|\x00!\r\n"sv, {}},
      {"region names keep their bytes", u"X", "EUR\\Etel\xE4.tgx|X!\r\nr.s.tgx|X!\r\n", {"Etel\xE4", "r.s"}},
  };
  for (const auto& c : cases) {
    // In pieces of 1 every "\r\n" is split, and in pieces of 5 no line fits one piece, so each
    // case also runs through the joining of pieces.
    for (std::size_t piece : {kavio::kRegionFilePieceSize, std::size_t{1}, std::size_t{5}})
      EXPECT_EQ(kavio::MatchRegionBytes(c.file, c.place, piece), c.expected) << c.what << ", pieces of " << piece;
  }
}

class RegionFileList : public ::testing::Test {
 protected:
  // The expected lists below have the SD Card first, so the cards are searched from the last one
  // set to the first.
  RegionFileList() { platform::SetStorageCards({CString(u"Storage Card"), CString(u"SD Card")}); }
  // The card list is set outside the fixture's own members, so it is put back to the single card
  // for the tests that follow.
  ~RegionFileList() override { platform::SetStorageCards({CString(u"Storage Card")}); }

  static std::vector<std::string> Utf8(const std::vector<CString>& list) {
    std::vector<std::string> out;
    for (const CString& s : list) out.push_back(s.ToUtf8());
    return out;
  }

  TempDataRoot root_;
  CRegionSelector selector_;
};

TEST_F(RegionFileList, CardsThenTheMainStoreEachPlaceThenItsMyDocuments) {
  // Every file gets the same bytes, because this test compares paths only.
  const std::string file = regionwrite::regionFileBytes({{"lehtola.tgx", {"LEHTOLA"}}});
  root_.Put("SD Card/My Documents/EUR/FIN_Etel\xC3\xA4-Suomi.src", file);
  root_.Put("Storage Card/EUR/FIN_Etel\xC3\xA4-Suomi.src", file);
  root_.Put("EUR/FIN_Etel\xC3\xA4-Suomi.src", file);
  root_.Put("My Documents/EUR/FIN_Etel\xC3\xA4-Suomi.src", file);
  root_.Put("My Documents/FIN_Etel\xC3\xA4-Suomi.src", file);  // not in its region folder
  root_.Put("My Documents/USA/FIN_Etel\xC3\xA4-Suomi.src", file);
  // Written before the main store's root file, yet expected behind it: the list follows the search
  // order, not the order of creation.
  root_.Put("My Documents/USA/USA_CA.src", file);
  root_.Put("USA/USA_CA.src", file);
  root_.Put("My Documents/CAN/CAN_AB.src", file);

  // A build must replace the list. If it appended, this entry would stand first in the comparison
  // below.
  selector_.regionFiles = {CString(u"stale")};
  // The result says whether a file was found, not how many: four paths still give 1.
  EXPECT_EQ(selector_.BuildRegionFileList(8, u"Etel\u00E4-Suomi"), 1);
  EXPECT_EQ(Utf8(selector_.regionFiles), (std::vector<std::string>{
                                             "\\SD Card\\My Documents\\EUR\\FIN_Etel\xC3\xA4-Suomi.src",
                                             "\\Storage Card\\EUR\\FIN_Etel\xC3\xA4-Suomi.src",
                                             "\\EUR\\FIN_Etel\xC3\xA4-Suomi.src",
                                             "\\My Documents\\EUR\\FIN_Etel\xC3\xA4-Suomi.src",
                                         }));
  EXPECT_EQ(selector_.BuildRegionFileList(0, u"CA"), 1);
  EXPECT_EQ(Utf8(selector_.regionFiles),
            (std::vector<std::string>{"\\USA\\USA_CA.src", "\\My Documents\\USA\\USA_CA.src"}));
  EXPECT_EQ(selector_.BuildRegionFileList(1, u"AB"), 1);
  EXPECT_EQ(Utf8(selector_.regionFiles), (std::vector<std::string>{"\\My Documents\\CAN\\CAN_AB.src"}));
  // A country outside the tables reads as the USA.
  EXPECT_EQ(selector_.BuildRegionFileList(99, u"CA"), 1);
  EXPECT_EQ(selector_.regionFiles.size(), 2u);

  // With no file found the result is 0, and the two paths left by the call before are dropped.
  EXPECT_EQ(selector_.BuildRegionFileList(8, u"Lappi"), 0);
  EXPECT_TRUE(selector_.regionFiles.empty());
}

TEST_F(RegionFileList, SearchStopsAfterTheFirstFileWithAMatch) {
  using regionwrite::regionFileBytes;
  root_.Put("Storage Card/EUR/FIN_Lappi.src");  // empty
  // A folder with the name of a region file: it gets on the list, but the search finds no lines in
  // it.
  std::filesystem::create_directories(root_.path() / "EUR/FIN_Lappi.src");
  root_.Put("My Documents/EUR/FIN_Lappi.src",
            regionFileBytes({{"ivalo.tgx", {"INARI"}}, {"sodankyla.tgx", {"SODANKYL\xC4"}}}));
  root_.Put("SD Card/EUR/FIN_Lappi.src",
            regionFileBytes({{"inari.tgx", {"INARI", "99870"}}, {"kittila.tgx", {"LEVI"}}}));
  root_.Put("SD Card/My Documents/EUR/FIN_Lappi.src",
            regionFileBytes({{"a.tgx", {"KILPISJ\xC4RVI"}}, {"b.tgx", {"KILPISJ\xC4RVI"}}}));
  ASSERT_EQ(selector_.BuildRegionFileList(8, u"Lappi"), 1);
  // Five entries, so the empty file and the folder are listed too; passing over them is left to
  // the search.
  ASSERT_EQ(selector_.regionFiles.size(), 5u);

  const struct {
    std::u16string_view place;
    Matches expected;
  } cases[] = {
      {u"INARI", {"inari"}},          // the card's file, not the main store's
      {u"KILPISJARVI", {"a", "b"}},   // every match of the first file that has one
      {u"SODANKYLA", {"sodankyla"}},  // files without a match and a folder passed over
      {u"ROVANIEMI", {}},
  };
  // SODANKYLA is only in the last of the five entries, so its search walks through the whole list.
  for (const auto& c : cases) EXPECT_EQ(kavio::SearchRegionFileList(selector_.regionFiles, c.place), c.expected);
}

// The program reads files in pieces from the disk: a line end across the piece boundary ends
// the line, and a last piece shorter than the one before brings none of that piece's bytes.
TEST_F(RegionFileList, FilesOnDiskAreReadInPieces) {
  using regionwrite::regionFileBytes;
  constexpr std::size_t kPiece = kavio::kRegionFilePieceSize;
  const std::string head = "long.tgx|";
  // The boundary falls between '\r' and '\n', then just before the '\r', then just before the '!'
  // that closes the long name.
  for (std::size_t crAt : {kPiece - 1, kPiece, kPiece + 1}) {
    // The 9 bytes of head, the padding and one '!' fill the places before crAt, so the padding is
    // crAt - 9 - 1 long.
    const std::string file =
        regionFileBytes({{"long.tgx", {std::string(crAt - head.size() - 1, 'N')}}, {"next.tgx", {"KOSKI"}}});
    ASSERT_EQ(file[crAt], '\r');
    root_.Put("EUR/FIN_Oulu.src", file);
    ASSERT_EQ(selector_.BuildRegionFileList(8, u"Oulu"), 1);
    // NNN shows that the long line was ended, KOSKI that the next one starts at its right byte.
    EXPECT_EQ(kavio::SearchRegionFileList(selector_.regionFiles, u"NNN"), Matches{"long"}) << crAt;
    EXPECT_EQ(kavio::SearchRegionFileList(selector_.regionFiles, u"KOSKI"), Matches{"next"}) << crAt;
  }
  // Behind the short last line the earlier piece held "QQQ...!\r\n": read again, it would
  // end that line and make it match.
  const std::string fullPiece = regionFileBytes({{"a.tgx", {std::string(kPiece - "a.tgx|!\r\n"sv.size(), 'Q')}}});
  // The piece must be exactly full, so that the unfinished line starts the second piece.
  ASSERT_EQ(fullPiece.size(), kPiece);
  root_.Put("EUR/FIN_Oulu.src", fullPiece + "z.tgx|R!");
  // The list from the loop still holds this path, so the rewritten file is searched without a new
  // build.
  EXPECT_EQ(kavio::SearchRegionFileList(selector_.regionFiles, u"R"), Matches{});
  EXPECT_EQ(kavio::SearchRegionFileList(selector_.regionFiles, u"Q"), Matches{"a"});
}

}  // namespace
