// File searches over storage cards and the main store, and the map catalogues.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame/utility.h"
#include "temp_root.h"

namespace {

std::vector<std::string> Utf8(const std::vector<CString>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.ToUtf8());
  return out;
}

class StorageTest : public ::testing::Test {
 protected:
  StorageTest() { platform::SetStorageCards({CString(u"Storage Card"), CString(u"SD Card")}); }
  ~StorageTest() override { platform::SetStorageCards({CString(u"Storage Card")}); }
  TempDataRoot root_;
};

TEST_F(StorageTest, CardsComeFirstThenTheMainStoreEachRootBeforeMyDocuments) {
  root_.Put("storage card/A.tgx");
  root_.Put("storage card/MY DOCUMENTS/b.TGX");
  root_.Put("SD Card/My Documents/z.tgx");
  root_.Put("c.tgx");
  root_.Put("My Documents/e.tgx");
  root_.Put("My Documents/D.Tgx");
  root_.Put("My Documents/notes.txt");
  root_.Put("Other/f.tgx");  // neither a card nor a searched folder

  std::vector<CString> found{CString(u"stale")};
  FindFilesOnStorage(found, u"*.tgx", TRUE);
  EXPECT_EQ(Utf8(found), (std::vector<std::string>{
                             "\\SD Card\\My Documents\\z.tgx",
                             "\\storage card\\A.tgx",
                             "\\storage card\\My Documents\\b.TGX",
                             "\\c.tgx",
                             "\\My Documents\\D.Tgx",
                             "\\My Documents\\e.tgx",
                         }));
  FindFilesOnStorage(found, u"*.TGX", FALSE);
  EXPECT_EQ(found.size(), 3u);
  EXPECT_TRUE(FileExistsOnStorage(u"NOTES.*"));
  EXPECT_FALSE(FileExistsOnStorage(u"*.wpb"));
}

std::string Lines(int count, const char* rect) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "Map" + std::to_string(i) + "|" + rect + "\r\n";
  return text;
}

TEST_F(StorageTest, CatalogueMatchesStopAtSixteen) {
  root_.Put("Atlora/USA_Atlora1.dat", Lines(20, "-75.5!40!-73!41.5"));
  std::vector<CString> names;
  EXPECT_EQ(FindMapsAtPoint(-74.0, 40.7, names), 16);
  ASSERT_EQ(names.size(), 16u);
  EXPECT_EQ(names[0], CString(u"Map0.tgx"));
  EXPECT_EQ(names[15], CString(u"Map15.tgx"));
  EXPECT_EQ(FindMapsAtPoint(-80.0, 40.7, names), 0);
  EXPECT_TRUE(names.empty());
}

TEST_F(StorageTest, CataloguesOnCardsAndMainStoreShareTheLimit) {
  root_.Put("Storage Card/Atlora/EUR_Atlora.dat", Lines(10, "25!61!24!60"));  // corners in any order
  root_.Put("My Documents/Atlora/FIN_Atlora2.dat", "Home|24.5!60.5!24.6!60.6\r\n");
  root_.Put("Atlora/FIN_Atlora3.dat", Lines(10, "24!60!25!61"));
  std::vector<CString> names;
  EXPECT_EQ(FindMapsAtPoint(24.55, 60.55, names), 16);
  EXPECT_EQ(names[9], CString(u"Map9.tgx"));   // the card's catalogue first
  EXPECT_EQ(names[10], CString(u"Map0.tgx"));  // then the main store's root
  EXPECT_EQ(names[15], CString(u"Map5.tgx"));
}

TEST_F(StorageTest, BrokenLinesAndUnreadableCataloguesAreSkipped) {
  // Lines are read 127 bytes at a time: a longer line loses its head, and its tail is read
  // as a line of its own.
  const std::string longLine = "Long" + std::string(150, 'x') + "|24!60!25!61\r\n";
  const std::string tailName = std::string(150 - 123, 'x') + ".tgx";
  root_.Put("Atlora/AAA_Atlora.dat",
            "Broken|24!60!25\r\n"
            "NoBar24!60!25!61\r\n"
            "Bad|x!60!25!61\r\n"
            "|24!60!25!61\r\n"
            "Far|24!60!9999!61\r\n" +
                longLine +
                // A number of 31 characters is read, one of 32 is too long.
                "Fits|24.0000000000000000000000000000!60!25!61\r\n"
                "Long|24.00000000000000000000000000000!60!25!61\r\n"
                "Good|24!60!25!61\r\n"
                "Last|24!60!25!61");  // no "\r": never a line
  std::filesystem::create_symlink(root_.path() / "missing", root_.path() / "Atlora" / "BBB_Atlora.dat");
  root_.Put("Atlora/CCC_Atlora.dat", "After|24!60!25!61\r\n");
  std::vector<CString> names;
  EXPECT_EQ(FindMapsAtPoint(24.5, 60.5, names), 4);
  EXPECT_EQ(Utf8(names), (std::vector<std::string>{tailName, "Fits.tgx", "Good.tgx", "After.tgx"}));
}

}  // namespace
