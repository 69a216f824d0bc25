// The country list and the city and postal-code loaders on index files in a fresh data root:
// what they hand back, and the message boxes they show with their captions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "address/index_loaders.h"
#include "index_test_files.h"
#include "testhost/host.h"

using testhost::Host;
using namespace index_files;

namespace {

// The leading 20 digits count the whole text, themselves included: 20 digits plus the 11
// characters of "!1.00!@!CA!" give 31. Changing the area name means changing the count with it.
const std::string kCa = Stored("00000000000000000031!1.00!@!CA!");
// The count is right here too, 20 + 9 = 29, so the empty area field is the only difference from
// kCa.
const std::string kEmptyArea = Stored("00000000000000000029!1.00!@!!");

// The files as the open maps "\m0.inx", "\m1.inx", ...
class OpenMaps {
 public:
  // files_ gets its full size before any file is opened and never grows, so the array given out by
  // Files() stays put as long as this object lives. The name takes one character, '0' + i, so ten
  // maps are the limit.
  OpenMaps(const testhost::FreshDataRoot& root, const std::vector<std::string>& files) : files_(files.size()) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      // The stream is a temporary that closes at the end of this statement, so the bytes are
      // written out before Open reads the same file through its device path.
      std::ofstream(root.Host("m" + std::to_string(i) + ".inx"), std::ios::binary) << files[i];
      const CString path = CString(u"\\m") + CString(std::u16string(1, u'0' + static_cast<char16_t>(i))) + u".inx";
      EXPECT_TRUE(files_[i].Open(path, CFile::modeRead | CFile::typeBinary));
    }
  }
  CFile* Files() { return files_.data(); }
  int Count() const { return static_cast<int>(files_.size()); }

 private:
  std::vector<CFile> files_;
};

struct Shown {
  CString text;
  CString title;
};

// Closes each message box that the call left up, oldest first, with OK.
std::vector<Shown> TakeMessages(Host& h) {
  std::vector<Shown> shown;
  while (h.ModalDepth() > 0) {
    // Text and caption must be read before the tap on OK, which takes the box away.
    shown.push_back({h.ControlText(IDC_STATIC), h.Title()});
    h.Tap(h.ControlCentre(IDOK));
  }
  return shown;
}

// Captures the screen as it stands, so a box must be photographed before TakeMessages closes it.
void Shoot(Host& h, const std::string& name) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + name + ".png"));
}

TEST(IndexCountryListBox, ResultsOfTheAreaUnderTheWaitCursor) {
  testhost::FreshDataRoot root;
  Host::Run([](Host&) {},
            [&](Host& h) {
              // "CAN" begins with the wanted "CA", so a match on the prefix alone would wrongly
              // fill the first slot.
              OpenMaps maps(root, {Stored("00000000000000000032!1.00!@!CAN!"), kCa});
              std::vector<CString> results = {u"old"};
              const int waitsBefore = ui::WaitCursorCount();
              const int ok =
                  h.Query<int>([&] { return CIndexCountryList().Load(maps.Files(), maps.Count(), u"CA", results); });
              EXPECT_EQ(ok, 1);
              // The old content is replaced by one slot per file, in file order, and a file of
              // another area leaves its slot empty.
              EXPECT_EQ(results, (std::vector<CString>{u"", u"CA!0"}));
              EXPECT_EQ(ui::WaitCursorCount(), waitsBefore + 1);
              EXPECT_TRUE(TakeMessages(h).empty());
            });
}

// A damaged header fails the whole list with its captioned box, on both screen shapes.
TEST(IndexCountryListBox, ImproperFileWithItsCaption) {
  for (const testhost::HostOptions shape : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    testhost::FreshDataRoot root;
    Host::Run([](Host&) {},
              [&](Host& h) {
                // The good file comes first, so a partial result would show up in results, which
                // must still hold "kept".
                OpenMaps maps(root, {kCa, kEmptyArea});
                std::vector<CString> results = {u"kept"};
                // The -1 tells a call that never finished from one that returned 0. It is checked
                // only after the box has been closed.
                int ok = -1;
                h.Do([&] { ok = CIndexCountryList().Load(maps.Files(), maps.Count(), u"CA", results); });
                Shoot(h, "index-improper-" + std::to_string(shape.width) + "x" + std::to_string(shape.height));
                const std::vector<Shown> shown = TakeMessages(h);
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0].text, CString(u"Improper .inx file!"));
                EXPECT_EQ(shown[0].title, CString(u"File Error"));
                EXPECT_EQ(ok, 0);
                EXPECT_EQ(results, std::vector<CString>{u"kept"});
              },
              {}, shape);
  }
}

TEST(IndexCityLoaderBox, EntriesAppendedAndDamageShown) {
  testhost::FreshDataRoot root;
  Host::Run([](Host&) {},
            [&](Host& h) {
              // The record is 16 characters, "RIVERSIDE!", three scrambled digits and "!40", so
              // seven blanks and the closing '.' fill the width of 24. The loader hands the offset
              // back unscrambled as 800.
              const std::string riverside = MapFile("CA", {City("RIVERSIDE", 800)}, 24, {});
              // Without a '!' nothing ends the name inside the record. The first call passes a
              // count of 2 and so never reaches this map.
              const std::string noRecordBang = MapFile("CA", {"RIVERSIDE"}, 24, {});
              OpenMaps maps(root, {riverside, riverside, noRecordBang});
              std::vector<CString> output;
              const int ok = h.Query<int>([&] {
                return CCityIndexLoader().Load(maps.Files(), 2, {u"CA!0", u"CA!0"}, output, u"RIVERSIDE");
              });
              EXPECT_EQ(ok, 1);
              // Both maps hold the same city, and the leading number, padded to four places, keeps
              // their entries apart.
              EXPECT_EQ(output, (std::vector<CString>{u"   0!RIVERSIDE, CA!800!40", u"   1!RIVERSIDE, CA!800!40"}));
              int damaged = -1;
              h.Do([&] {
                damaged = CCityIndexLoader().Load(maps.Files(), 3, {u"CA!0", u"", u"CA!0"}, output, u"RIVERSIDE");
              });
              const std::vector<Shown> shown = TakeMessages(h);
              ASSERT_EQ(shown.size(), 1u);
              EXPECT_EQ(shown[0].text, CString(u"Notify Ordwell for this index file error!"));
              EXPECT_EQ(shown[0].title, CString(u"Error"));
              EXPECT_EQ(damaged, 0);
              // Map 0 matches in this call as well, yet the size stays at two, so a failed load
              // leaves no extra entry behind.
              EXPECT_EQ(output.size(), 2u);
            });
}

TEST(IndexZipLoaderBox, ACodeInThreeMapsAndAMapWithoutItsTable) {
  testhost::FreshDataRoot root;
  Host::Run([](Host&) {},
            [&](Host& h) {
              const std::string zips = MapFile("CA", {}, 24, {"90210!1!2!3!4"});
              Image noFields(200);
              // Both offset pairs describe empty spans, 100 to 100 and 0 to 0, so the header is
              // well formed but leads to no postal-code table.
              noFields.Put(0, Block("!1.00!@!CA!!" + X(100) + "!" + X(100) + "!" + X(0) + "!" + X(0) + "!"));
              OpenMaps maps(root, {zips, zips, zips, noFields.Bytes()});
              std::vector<CString> output;
              int counter = -1;
              const int ok = h.Query<int>([&] {
                return CZipIndexLoader().Load(maps.Files(), 3, counter, {u"CA!0", u"CA!0", u"CA!0"}, output, u"90210");
              });
              EXPECT_EQ(ok, 1);
              EXPECT_EQ(counter, 3);
              // Equal entries from different maps are not merged.
              EXPECT_EQ(output, std::vector<CString>(3, u"90210, CA!1!2!3!4"));
              const int failed = h.Query<int>([&] {
                return CZipIndexLoader().Load(maps.Files(), 4, counter, {u"CA!0", u"CA!0", u"CA!0", u"CA!0"}, output,
                                              u"90210");
              });
              EXPECT_EQ(failed, 0);
              // The counter stood at 3 and the first three maps match again, so the 0 comes from
              // the failing call itself. Unlike the city loader's failure above, this one shows no
              // box.
              EXPECT_EQ(counter, 0);
              EXPECT_TRUE(TakeMessages(h).empty());
            });
}

}  // namespace
