// The region selector's region files on the running program: which map region holds a
// typed place (one region, a choice of several, a message when none), and a region's city
// names for the city keyboard. Region files are written by the region writer into the
// sample town's fresh data root.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/pick_list_dlg.h"
#include "region_writer.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

using testhost::Host;

namespace {

// The country index given to the selector; its region files are named "FIN_..." and lie in the
// "EUR" folder.
constexpr int kFinland = 8;
// The sample town brings the file of this region along, so a test that searches it need not write
// one.
constexpr char16_t kSampleRegion[] = u"Etel\u00E4-Suomi";
// How long the not-found message stays: open at 2999 ms, gone at 3000 ms.
constexpr int kMessageTimeoutMs = 3000;

void Shoot(Host& h, const std::string& name) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + name + ".png"));
}

// A region file of the Finnish region `region` (UTF-8, as on disk) in "My Documents".
void PutRegionFile(const kaviotest::SampleTown& town, const std::string& region,
                   const std::vector<regionwrite::RegionLine>& lines) {
  // A failed ASSERT leaves only this helper. The program still starts afterwards, with the test
  // already marked as failed.
  std::string error;
  const auto path = town.root.Path() / "My Documents" / "EUR" / ("FIN_" + region + ".src");
  ASSERT_TRUE(regionwrite::writeRegionFile(path.string(), lines, &error)) << error;
}

// The inputs of one search and what came back. The output defaults are values the tests never
// expect from a finished search with a match, so an output that was not written shows.
struct Search {
  CString region = u"Lappi";
  CString place;
  BOOL byPostalCode = FALSE;
  // Out.
  int result = -100;
  CString regionName = u"unset";
  int waits = 0;
};

// Starts the search on the program's thread; it may stay open under a dialog.
std::shared_ptr<Search> StartSearch(Host& h, Search setup) {
  // Held by both the test and the posted call: with a dialog open, StartSearch returns while the
  // search still has to write its outputs.
  auto shared = std::make_shared<Search>(std::move(setup));
  h.Do([shared] {
    Search& s = *shared;
    // The count runs on over the whole program, so only the difference belongs to this search.
    const int waitsBefore = ui::WaitCursorCount();
    // Does not return while its message or pick list is open, so result and waits are to be read
    // after the dialog has closed.
    s.result = GetMainFrame()->MapView()->address.regionSelector.FindRegionOfPlace(s.regionName, kFinland, s.region,
                                                                                   s.place, s.byPostalCode);
    s.waits = ui::WaitCursorCount() - waitsBefore;
  });
  return shared;
}

// The files are written before the program starts, and the town outlives the run, so its data root
// is there for the whole scenario.
void RunOnSampleTown(const std::function<void(kaviotest::SampleTown&)>& files,
                     const std::function<void(Host&)>& scenario, testhost::HostOptions screen = {}) {
  kaviotest::SampleTown town;
  files(town);
  Host::RunProgram(theApp, {town.Map()}, scenario, screen);
}

// "KOSK" matches all lines but ilmajoki, and "KOSKI" only the first and third. The first and last
// hold "KOSK" in two names but must give one row each, and the folder "MAPS" is not part of the
// region name.
std::vector<regionwrite::RegionLine> KoskiLines() {
  return {{"MAPS\\koskenkorva.tgx", {"KOSKENKORVA", "KOSKI", "61100"}},
          {"ilmajoki.tgx", {"ILMAJOKI"}},
          {"koski-tl.tgx", {"KOSKI TL", "31500"}},
          {"koskue.tgx", {"KOSKUE", "Koskenp\xE4\xE4"}}};
}

// A single match is returned with 1 and no dialog. A region without a file gives 0, also without a
// dialog, and leaves the name as it was.
TEST(RegionSearch, OneMatchNoFileAndTheFirstFileOnly) {
  RunOnSampleTown(
      [](kaviotest::SampleTown& town) {
        // INARI is in both Lappi files, so the name returned tells which file was read: "inari"
        // here, "ivalo" in the root.
        PutRegionFile(town, "Lappi", {{"inari.tgx", {"INARI"}}});
        // The main store's root comes before its "My Documents": the first file holding the
        // place ends the search.
        std::string error;
        ASSERT_TRUE(regionwrite::writeRegionFile((town.root.Path() / "EUR" / "FIN_Lappi.src").string(),
                                                 {{"ivalo.tgx", {"INARI", "IVALO"}}}, &error));
      },
      [](Host& h) {
        const struct {
          CString region, place;
          int result;
          const char16_t* regionName;
        } cases[] = {
            {kSampleRegion, u"MAKELA", 1, u"lehtola"},  // the sample town's region file, folded
            {kSampleRegion, u"17120", 1, u"lehtola"},
            {u"Lappi", u"INARI", 1, u"ivalo"},  // the root before "My Documents"
            {u"Lappi", u"IVALO", 1, u"ivalo"},
            {u"Oulu", u"OULU", 0, u"unset"},  // no region file: no message
        };
        for (const auto& c : cases) {
          auto search = StartSearch(h, {.region = c.region, .place = c.place});
          // Checked first, because an open dialog would mean the search has not yet written its
          // result.
          EXPECT_EQ(h.ModalDepth(), 0u) << c.place.ToUtf8();
          EXPECT_EQ(search->result, c.result) << c.place.ToUtf8();
          EXPECT_EQ(search->regionName, CString(c.regionName)) << c.place.ToUtf8();
        }
      });
}

// Here the region has a file but no line of it holds the place: that gives the message and -1,
// unlike the silent 0 of a region without a file.
TEST(RegionSearch, NotFoundSaysSoAndClosesByItself) {
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    RunOnSampleTown(
        [](kaviotest::SampleTown&) {},
        [&](Host& h) {
          const struct {
            // Picks the first line of the message, city name or postal code.
            BOOL byPostalCode;
            const char16_t* place;
            const char16_t* text;
          } cases[] = {
              {FALSE, u"ROVANIEMI", u"City name not found\r\n\r\nFinland\r\nROVANIEMI"},
              {TRUE, u"96100", u"Zip/Postal code not found\r\n\r\nFinland\r\n96100"},
          };
          for (const auto& c : cases) {
            auto search = StartSearch(h, {.region = kSampleRegion, .place = c.place, .byPostalCode = c.byPostalCode});
            ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
            // The box shows the lines of the text it was given.
            CString shown = h.ControlText(IDC_MESSAGE_TEXT);
            // The control gives bare "\n" line ends, so they are widened before the comparison
            // with the "\r\n" text.
            shown.Replace(u"\n", u"\r\n");
            EXPECT_EQ(shown, CString(c.text)) << shown.ToUtf8();
            // One picture for each screen size is enough, so only the city case takes it.
            if (!c.byPostalCode)
              Shoot(h, "city-not-found-" + std::to_string(screen.width) + "x" + std::to_string(screen.height));
            h.Advance(kMessageTimeoutMs - 1);
            EXPECT_EQ(h.TopDialogId(), IDD_MESSAGE);
            h.Advance(1);
            EXPECT_EQ(h.ModalDepth(), 0u);
            EXPECT_EQ(search->result, -1);
            EXPECT_EQ(search->waits, 1);  // the search ran under the wait cursor
          }
        },
        screen);
  }
}

TEST(RegionSearch, SeveralMatchesAreChosenFromWhichRegion) {
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    RunOnSampleTown([](kaviotest::SampleTown& town) { PutRegionFile(town, "Lappi", KoskiLines()); },
                    [&](Host& h) {
                      // No region is given, so the default "Lappi" applies, the region the lines
                      // were written for.
                      auto picked = StartSearch(h, {.place = u"KOSK"});
                      ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
                      EXPECT_EQ(h.Title(), CString(u"Which Region"));
                      std::vector<CString> rows;
                      for (const auto& row : h.List(IDC_PICK_LIST).rows) rows.push_back(row.text);
                      EXPECT_EQ(rows, (std::vector<CString>{u"koskenkorva", u"koski-tl", u"koskue"}));
                      Shoot(h, "which-region-" + std::to_string(screen.width) + "x" + std::to_string(screen.height));
                      // The tap only selects the second row, koski-tl; the search goes on waiting
                      // until OK.
                      h.Tap(h.List(IDC_PICK_LIST).rows[1].rect.CenterPoint());
                      h.Tap(h.ControlCentre(IDOK));
                      EXPECT_EQ(h.ModalDepth(), 0u);
                      EXPECT_EQ(picked->result, 1);
                      EXPECT_EQ(picked->regionName, CString(u"koski-tl"));

                      auto cancelled = StartSearch(h, {.place = u"KOSKI"});
                      // KOSKI and KOSKI TL match, KOSKUE does not.
                      EXPECT_EQ(h.List(IDC_PICK_LIST).rows.size(), 2u);
                      h.Tap(h.ControlCentre(IDCANCEL));
                      // Cancelling gives the same -1 as a place not found, and the caller's region
                      // name stays untouched.
                      EXPECT_EQ(cancelled->result, -1);
                      EXPECT_EQ(cancelled->regionName, CString(u"unset"));
                    },
                    screen);
  }
}

TEST(RegionSearch, ThousandsOfMatchingLinesScroll) {
  constexpr int kLines = 3000;
  RunOnSampleTown(
      [](kaviotest::SampleTown& town) {
        std::vector<regionwrite::RegionLine> lines;
        // Every line holds the same place, so each of the 3000 lines becomes a row of its own.
        for (int i = 0; i < kLines; ++i) lines.push_back({"m" + std::to_string(i) + ".tgx", {"SALLA", "98900"}});
        PutRegionFile(town, "Lappi", lines);
      },
      [](Host& h) {
        auto search = StartSearch(h, {.place = u"SALLA"});
        ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
        auto list = h.List(IDC_PICK_LIST);
        ASSERT_EQ(list.rows.size(), static_cast<size_t>(kLines));
        // A row scrolled out of view has an empty rectangle, which shows that the list really has
        // to scroll.
        EXPECT_TRUE(list.rows.back().rect.IsRectEmpty());
        // End moves the selection to the last row as well as scrolling there, so Return takes
        // m2999 (rows count from m0).
        h.Key(VK_END);
        list = h.List(IDC_PICK_LIST);
        EXPECT_FALSE(list.rows.back().rect.IsRectEmpty());
        h.Key(VK_RETURN);
        EXPECT_EQ(search->result, 1);
        EXPECT_EQ(search->regionName, CString(u"m2999"));
      });
}

TEST(RegionSearch, CityNamesOfARegion) {
  RunOnSampleTown(
      [](kaviotest::SampleTown& town) {
        // The postal code and the empty name must not reach the city list. The literal is split
        // after \xD6 because the 'd' that follows would be read as another hex digit.
        PutRegionFile(town, "\xC3\x85land",
                      {{"maarianhamina.tgx",
                        {"Mariehamn", "22100", "",
                         "\xD6"
                         "dkarby"}},
                       {"jomala.tgx", {"JOMALA", "22120", "ECKER\xD6"}}});
        // A folder in place of the file: it is found by name but cannot be opened as a file.
        std::filesystem::create_directories(town.root.Path() / "My Documents" / "EUR" / "FIN_L\xC3\xA4nsi-Suomi.src");
      },
      [](Host& h) {
        // The caller's list keeps what it held; names are appended behind it.
        const std::vector<CString> none{u"kept"};
        // The names keep the file's order and their own case, with the 8-bit letters turned into
        // Unicode.
        const std::vector<CString> aland{u"kept", u"Mariehamn", u"\u00D6dkarby", u"JOMALA", u"ECKER\u00D6"};
        const struct {
          int row;
          // Tells whether a region file was found: 1 even when it cannot be read, 0 when there is
          // none.
          int result;
          std::vector<CString> names;
          const char16_t* message = nullptr;
        } cases[] = {
            {1, 1, {u"kept", u"LEHTOLA", u"KOSKELA", u"M\u00C4KEL\u00C4", u"NIEMI", u"RANTALA"}},
            {0, 1, aland},
            {6, 1, aland},  // a row outside the country's rows reads as row 0
            {-1, 1, aland},
            // The region file is a folder: named, as a file that cannot be read.
            {3, 1, none, u"Error to open:\r\n\r\n\\My Documents\\EUR\\FIN_L\u00E4nsi-Suomi.src"},
            {2, 0, none},  // no region file
        };
        for (const auto& c : cases) {
          // Shared for the same reason as in StartSearch: the error message keeps the call open
          // after Do has returned.
          auto loaded = std::make_shared<std::pair<int, std::vector<CString>>>(-100, none);
          h.Do([loaded, row = c.row] {
            loaded->first =
                GetMainFrame()->MapView()->address.regionSelector.LoadRegionPlaceNames(kFinland, row, loaded->second);
          });
          if (c.message) {
            ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE) << c.row;
            CString shown = h.ControlText(IDC_MESSAGE_TEXT);
            shown.Replace(u"\n", u"\r\n");
            EXPECT_EQ(shown, CString(c.message)) << shown.ToUtf8();
            // The load returns only once the message is closed, so its result is checked after
            // this tap.
            h.Tap(h.ControlCentre(IDOK));
          }
          EXPECT_EQ(h.ModalDepth(), 0u) << c.row;
          EXPECT_EQ(loaded->first, c.result) << c.row;
          EXPECT_EQ(loaded->second, c.names) << c.row;
        }
      });
}

}  // namespace
