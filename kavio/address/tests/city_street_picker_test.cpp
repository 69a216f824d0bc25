// The street picker of one city on the running program over the sample town: folded letters
// offer the town's accented streets, a chosen street brings its roads in the town only, and
// resolving a name writes the map's string of those roads.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "address/city_index.h"
#include "address/city_street_picker_dlg.h"
#include "address/index_loaders.h"
#include "address/street_index.h"
#include "address/tests/city_dialogs.h"
#include "address/tests/keypad_typing.h"
#include "address/tests/map_roads.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/utility.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

using testhost::Host;
using namespace citytest;

namespace {

using addresstest::FeatureId;
using addresstest::Id;

// Every street road of the map, its name upper-cased as the index writes it.
std::vector<addresstest::MapRoad> Roads(const std::string& map) {
  std::vector<addresstest::MapRoad> roads = addresstest::MapRoads(map);
  // Works on the single-byte text in place. The place is left in mixed case, which is why the
  // tests compare it with "Lehtola" but streets with capitals.
  for (addresstest::MapRoad& road : roads) UpperCaseInPlace(road.street.data());
  return roads;
}

// Turns the map's single-byte names, such as those with \xC4, into the program's text so that they
// can be compared with list rows.
CString Wide(const std::string& narrow) {
  CString text;
  NarrowToCString(narrow.c_str(), text);
  return text;
}

// -100 marks a call that was not made: one Open fills either `answer` or `resolved`, never both.
struct Picked {
  INT_PTR answer = -100;
  int resolved = -100;
  CString result, typed;
  std::vector<CString> mapStrings;
  std::vector<FeatureId> segments;
};

class CityStreetPickerTest : public ::testing::Test {
 protected:
  // The CITY records of LEHTOLA as the city search gives them, on the program's thread.
  static std::vector<CString> CityRecords(CFile& file, const std::vector<CString>& bases) {
    // Two steps: the loader fills the directory for the name, and FindCity follows it to the
    // records. The 1 is the number of files, matching the single base string.
    std::vector<CString> directory, records;
    CCityIndexLoader().Load(&file, 1, bases, directory, u"LEHTOLA");
    CString typed = u"LEHTOLA";
    int regionFlag = 0;
    CCityIndex().FindCity(&file, 1, bases, directory, records, typed, regionFlag);
    return records;
  }

  // Without a street the dialog is shown and the test taps through it; with one, Resolve is called
  // directly and no window opens.
  std::shared_ptr<Picked> Open(Host& h, const CString& street = CString()) {
    auto picked = std::make_shared<Picked>();
    h.Do([street, picked] {
      CMapView* view = GetMainFrame()->MapView();
      CFile file;
      // If the map cannot be opened, `picked` keeps its starting values and the checks of the
      // caller fail.
      if (!file.Open(u"\\My Documents\\lehtola.inx", CFile::modeRead | CFile::typeBinary)) return;
      // Serves first as the base string for the city search. The dialog then gets the same vector,
      // and Resolve puts the string of the street's roads in its place, so the records have to be
      // fetched before.
      picked->mapStrings = {u"Etel\u00E4-Suomi!0"};
      const std::vector<CString> records = CityRecords(file, picked->mapStrings);
      StreetSegmentList segments;
      CCityStreetPickerDlg dlg(view, view->reader, &file, 1, picked->mapStrings, u"LEHTOLA", records, segments,
                               picked->typed, picked->result, nullptr);
      if (street.IsEmpty())
        picked->answer = dlg.DoModal();
      else
        picked->resolved = dlg.Resolve(street);
      // Copied out as plain ids here, because the segment list ends with this lambda.
      for (int i = 0; i < segments.Count(); ++i) picked->segments.push_back(Id(view->reader, segments[i]));
    });
    return picked;
  }

  kaviotest::SampleTown town;
};

TEST_F(CityStreetPickerTest, FoldedLettersChoiceAndResolve) {
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const std::size_t base = h.ModalDepth();
    const std::vector<addresstest::MapRoad> roads = Roads(town.Map());
    std::set<std::string> manty;
    // The expected streets come from the map's roads, not from the index under test. The set
    // merges the many roads of one street and sorts the names as the list should.
    for (const addresstest::MapRoad& r : roads)
      if (r.place == "Lehtola" && r.street.rfind("M\xC4NTY", 0) == 0) manty.insert(r.street);
    ASSERT_GE(manty.size(), 1u);
    ASSERT_LE(manty.size(), 6u) << "the list opens at once";
    // The first name of the set is also row 0 of the list, the row tapped below.
    const std::string chosen = *manty.begin();
    std::set<FeatureId> inTown;
    // A street of the same name may also run in other places; those roads must not be brought.
    for (const addresstest::MapRoad& r : roads)
      if (r.street == chosen && r.place == "Lehtola") inTown.insert(r.id);

    auto picked = Open(h);
    ASSERT_EQ(h.ModalDepth(), base + 1);
    // Keys are counted from A, so M is key 12. The plain A stands for the accented letter of the
    // street names.
    for (char c : std::string("MANTY")) keypad::TapKey(h, c - 'A');
    ASSERT_EQ(h.ModalDepth(), base + 2);
    std::vector<CString> expected;
    for (const std::string& s : manty) expected.push_back(Wide(s));
    EXPECT_EQ(Rows(h), expected);
    TapRow(h, 0);
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), base);
    EXPECT_EQ(picked->answer, IDOK);
    EXPECT_EQ(picked->result, Wide("Y!!" + chosen));
    EXPECT_EQ(std::set<FeatureId>(picked->segments.begin(), picked->segments.end()), inTown);
    // Comparing sets hides repeats; the count shows that no road was brought twice.
    EXPECT_EQ(picked->segments.size(), inTown.size());

    auto resolved = Open(h, Wide(chosen));
    EXPECT_EQ(resolved->resolved, 1);
    ASSERT_EQ(resolved->mapStrings.size(), 1u);
    const kavio::inx::DecodedStreet decoded = kavio::inx::DecodeMapString(resolved->mapStrings[0].ToUtf8());
    ASSERT_EQ(decoded.damage, kavio::inx::Damage::None) << resolved->mapStrings[0].ToUtf8();
    std::set<FeatureId> written;
    // Built in the field order of FeatureId, key, part, feature, so the decoded pairs compare
    // directly with the map's own ids.
    for (const kavio::inx::StreetPair& p : decoded.pairs) written.insert({p.key, p.Part(), p.Feature()});
    EXPECT_EQ(written, inTown);
    EXPECT_EQ(decoded.pairs.size(), inTown.size());
  });
}

}  // namespace
