// Choosing a country's highway overview map among the files on the storage: none, one of
// the country's family, or several offered in a list.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "address/region_selector.h"
#include "frame/kavio_app.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

using testhost::Host;

namespace {

// Runs the program once for each table row, on a fresh sample town holding the row's map files,
// and calls ChooseHighwayMap on the UI thread. Rows with a pick expect a list dialog while that
// call is still pending, and tap a row or the cancel key so that it can return. The result and the
// name are captured by reference, so they are compared only after the list has closed.
constexpr int kFinland = 8;
constexpr int kAnyCountry = -1;

TEST(HighwayMap, FindsTheCountrysFamilyOrOffersEveryMap) {
  enum Pick { kNoList, kPickUsa, kCancel };
  const std::vector<std::string> both = {"My Documents/Hwy_Europe.tgx", "My Documents/Hwy_USA.tgx"};
  const struct {
    std::vector<std::string> files;
    int country;
    Pick pick;
    int result;
    const char16_t* name;
  } cases[] = {
      {{}, kFinland, kNoList, 0, u""},
      {{"My Documents/Hwy_USA.tgx"}, kFinland, kNoList, 0, u""},
      {both, kFinland, kNoList, 1, u"Hwy_Europe.tgx"},
      {both, 25, kNoList, 1, u"Hwy_USA.tgx"},  // past the tables: the first country
      {{"Hwy_Canada.tgx"}, kAnyCountry, kNoList, 1, u"Hwy_Canada.tgx"},
      {both, kAnyCountry, kPickUsa, 1, u"Hwy_USA.tgx"},
      {both, kAnyCountry, kCancel, 0, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.files.size() << " files, country " << c.country << ", pick " << c.pick);
    kaviotest::SampleTown town;
    // The temporary stream creates an empty file and closes it at once, so the choice can rest
    // only on the file names.
    for (const std::string& file : c.files) std::ofstream(town.root.Path() / file);
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      // No row expects -1, so a call that never returned differs from one that returned 0.
      int result = -1;
      CString name;
      h.Do([&] { result = CRegionSelector::ChooseHighwayMap(name, c.country); });
      if (c.pick != kNoList) {
        ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
        EXPECT_EQ(h.Title(), CString(u"Which Region?"));
        std::vector<CString> rows;
        for (const auto& row : h.List(IDC_PICK_LIST).rows) rows.push_back(row.text);
        // The storage search lists a folder in the file system's order.
        const size_t usa = static_cast<size_t>(std::find(rows.begin(), rows.end(), CString(u"Hwy_USA")) - rows.begin());
        // The sort comes after the row index was taken: the tap needs the place on the screen, the
        // comparison a fixed order.
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, (std::vector<CString>{u"Hwy_Europe", u"Hwy_USA"}));
        if (c.pick == kPickUsa) {
          h.Tap(h.List(IDC_PICK_LIST).rows.at(usa).rect.CenterPoint());
          h.Tap(h.ControlCentre(IDOK));
        } else {
          h.Tap(h.ControlCentre(IDCANCEL));
        }
      }
      // For rows without a pick this also shows that no list was opened.
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(name, CString(c.name));
    });
  }
}

}  // namespace
