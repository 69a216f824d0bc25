// The street picker of a postal code on the running program over the US test map: the
// code's streets are offered under their listed names, a chosen name brings every road of
// that name into the segment list, Cancel and a damaged box cancel, and the map's query is
// left as it was found.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "address/index_loaders.h"
#include "address/tests/city_dialogs.h"
#include "address/tests/keypad_typing.h"
#include "address/tests/map_roads.h"
#include "address/zip_street_picker_dlg.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "resources/resource.h"
#include "testhost/host.h"

using testhost::Host;
using namespace citytest;

namespace {

using addresstest::FeatureId;
using addresstest::Id;

constexpr const char16_t* kCode = u"90731";
// The code page 936 street of the map, read as 8-bit text.
constexpr const char16_t* kChineseStreet = u"\u00D6\u00D0\u00C9\u00BD ST";

std::set<FeatureId> RoadsNamed(const std::string& map, const std::string& street) {
  std::set<FeatureId> ids;
  for (const addresstest::MapRoad& road : addresstest::MapRoads(map))
    if (road.street == street) ids.insert(road.id);
  return ids;
}

struct Picked {
  INT_PTR answer = -100;
  CString result;
  CString typed;
  UINT backWord = 9;
  std::vector<FeatureId> segments;
};

class ZipStreetPickerTest : public ::testing::Test {
 protected:
  ZipStreetPickerTest() {
    const std::filesystem::path folder(KAVIO_ADDRESS_MAPS);
    std::filesystem::create_directories(root.Path() / "My Documents");
    std::filesystem::copy_file(folder / "sanpedro.tgx", root.Path() / "My Documents" / "sanpedro.tgx");
    std::filesystem::copy_file(folder / "sanpedro.inx", root.Host("sanpedro.inx"));
  }
  std::string Map() const { return (root.Path() / "My Documents" / "sanpedro.tgx").string(); }

  // The loader's entries of the code, from the map's own index.
  std::vector<CString> Entries(Host& h) {
    return h.Query<std::vector<CString>>([] {
      CFile file;
      std::vector<CString> entries;
      int counter = 0;
      if (file.Open(u"\\sanpedro.inx", CFile::modeRead | CFile::typeBinary))
        CZipIndexLoader().Load(&file, 1, counter, {u"CA!0"}, entries, kCode);
      return entries;
    });
  }

  std::shared_ptr<Picked> Open(Host& h, const std::vector<CString>& entries) {
    auto picked = std::make_shared<Picked>();
    h.Do([entries, picked] {
      CMapView* view = GetMainFrame()->MapView();
      std::vector<CString> mapStrings{u"CA!0"};
      StreetSegmentList segments;
      CZipStreetPickerDlg dlg(view, view->reader, 1, entries, mapStrings, segments, picked->typed, picked->result,
                              &picked->backWord);
      picked->answer = dlg.DoModal();
      for (int i = 0; i < segments.Count(); ++i) picked->segments.push_back(Id(view->reader, segments[i]));
    });
    return picked;
  }

  testhost::FreshDataRoot root;
};

void Type(Host& h, char letter) { keypad::TapKey(h, letter - 'A'); }

TEST_F(ZipStreetPickerTest, TheCodesStreetsAndEveryRoadOfTheChosenName) {
  for (const testhost::HostOptions& screen : kScreens) {
    Host::RunProgram(
        theApp, {Map()},
        [&](Host& h) {
          // The program may hold a window of its own open over the map.
          const std::size_t base = h.ModalDepth();
          const std::vector<CString> entries = Entries(h);
          ASSERT_EQ(entries.size(), 1u);
          auto picked = Open(h, entries);
          ASSERT_EQ(h.ModalDepth(), base + 1);
          EXPECT_EQ(picked->backWord, 0u);
          Shoot(h, "zip-street-picker-" + ScreenName(screen));
          Type(h, 'M');
          ASSERT_EQ(h.ModalDepth(), base + 2) << "one name opens the list at once";
          EXPECT_EQ(Rows(h), (std::vector<CString>{u"MAIN ST, N"}));
          Shoot(h, "zip-street-picker-list-" + ScreenName(screen));
          h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
          ASSERT_EQ(h.ModalDepth(), base + 1);
          keypad::TapKey(h, 28);
          Type(h, 'P');
          ASSERT_EQ(h.ModalDepth(), base + 2);
          EXPECT_EQ(Rows(h), (std::vector<CString>{u"PACIFIC AVE"}));
          TapRow(h, 0);
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(h.ModalDepth(), base);
          EXPECT_EQ(picked->answer, IDOK);
          EXPECT_EQ(picked->result, CString(u"Y!!PACIFIC AVE"));
          EXPECT_EQ(picked->typed, CString(u"P"));
          const std::set<FeatureId> pacific = RoadsNamed(Map(), "PACIFIC AVE");
          // Two streets of that name, two blocks each: all four roads, each once.
          EXPECT_EQ(pacific.size(), 4u);
          EXPECT_EQ(std::set<FeatureId>(picked->segments.begin(), picked->segments.end()), pacific);
          EXPECT_EQ(picked->segments.size(), pacific.size());
        },
        screen);
  }
}

TEST_F(ZipStreetPickerTest, DirectionLetterAnd8BitNameThenCancel) {
  Host::RunProgram(theApp, {Map()}, [&](Host& h) {
    // The program may hold a window of its own open over the map.
    const std::size_t base = h.ModalDepth();
    const std::vector<CString> entries = Entries(h);
    auto picked = Open(h, entries);
    Type(h, 'O');
    ASSERT_EQ(h.ModalDepth(), base + 2);
    EXPECT_EQ(Rows(h), (std::vector<CString>{kChineseStreet}));
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), base) << "Cancel in the list cancels the picker";
    EXPECT_EQ(picked->answer, IDCANCEL);
    EXPECT_TRUE(picked->result.IsEmpty());
    EXPECT_TRUE(picked->segments.empty());
  });
}

TEST_F(ZipStreetPickerTest, DamagedBoxCancelsWithTheIndexMessage) {
  const std::vector<std::vector<CString>> damaged{
      {u"90731, CA!-118.3!33.7!-118.2"},                                            // a field short
      {u"90731, CA!-118.3!33.7!-118.2!3x.8"},                                       // not a number
      {u"90731, CA!-118.3!33.7!-118.2!1e3"},                                        // exponent
      {u"90731, CA!-118.3!33.7!-118.2!10000000000000000000000000.5"},               // too long to be a degree
      {u"90731, CA!-181!33.7!-118.2!33.8"},                                         // west of the world
      {u"90731, CA!-118.3!33.7!-118.2!33.8", u"90731, CA!-118.3!-95!-118.2!33.8"},  // a second entry south of it
      {},
  };
  Host::RunProgram(theApp, {Map()}, [&](Host& h) {
    // The program may hold a window of its own open over the map.
    const std::size_t base = h.ModalDepth();
    for (const std::vector<CString>& entries : damaged) {
      auto picked = Open(h, entries);
      ASSERT_EQ(h.ModalDepth(), base + 2) << (entries.empty() ? "no entry" : entries.back().ToUtf8());
      EXPECT_EQ(h.ControlText(IDC_STATIC), CString(u"Notify Ordwell for this index file error!"));
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(h.ModalDepth(), base);
      EXPECT_EQ(picked->answer, IDCANCEL);
    }
  });
}

}  // namespace
