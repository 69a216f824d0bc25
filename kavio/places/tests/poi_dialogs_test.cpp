// The point-of-interest category and keyword dialogs on the running program, over index
// files written with POI sections: what they list, when their pick lists open by themselves,
// what a choice gives the caller and that every other way out leaves the caller's values.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "address/tests/city_dialogs.h"
#include "address/tests/keypad_typing.h"
#include "frame/kavio_app.h"
#include "frame/pick_list_dlg.h"
#include "index_writer.h"
#include "places/poi_category_dlg.h"
#include "places/poi_keyword_dlg.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "ui/drawlog.h"

using testhost::Host;
using namespace citytest;

namespace {

// The keyword dialog splits this word at bit 24: the high part gives part 3 and the low 24 bits
// give feature 42, which the first test reads back separately.
constexpr std::uint32_t kPartThreeFeature42 = (3u << 24) | 42u;

inxwrite::PoiFeature Poi(const std::string& name, std::uint32_t key, std::uint32_t word = 0) {
  return {name, key, word};
}

// One index file per map, with the spans of its POI blocks.
struct Maps {
  // Declared first, so it is destroyed last: the CFile objects below are gone before the data root
  // their files live in.
  testhost::FreshDataRoot root;
  std::vector<std::unique_ptr<CFile>> files;
  // Borrowed from files, index for index, so files must keep its objects while a dialog uses
  // these.
  std::vector<CFile*> pointers;
  std::vector<CString> texts;
  std::vector<std::vector<inxwrite::Span>> blocks;

  // Only writes the files; Open() must run before a dialog can read them. A failed build is
  // reported with EXPECT_TRUE, because gtest's ASSERT macros cannot be used in a constructor.
  explicit Maps(const std::vector<std::vector<inxwrite::PoiCategoryEntry>>& maps) {
    for (std::size_t i = 0; i < maps.size(); ++i) {
      inxwrite::Index index;
      index.header.version = "100";
      index.header.areaName = "FIN";
      index.poiCategories = maps[i];
      std::vector<uint8_t> bytes;
      std::string error;
      inxwrite::Layout layout;
      EXPECT_TRUE(inxwrite::buildIndexFile(index, &bytes, &error, &layout)) << error;
      blocks.push_back(layout.poiBlocks);
      const std::string name = "m" + std::to_string(i) + ".inx";
      // The stream is a temporary, destroyed at the end of this statement, so the bytes are
      // flushed and the file closed before Open() reads it.
      std::ofstream(root.Host(name), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      texts.push_back(u"FIN!0");
    }
  }
  // Opened on the program's thread, as the search opens them.
  void Open() {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      files.push_back(std::make_unique<CFile>());
      // The map number is made as a single character, so this matches the constructor's
      // std::to_string name for maps 0 to 9 only; an eleventh map would be looked for as "m:.inx".
      const CString path = CString(u"\\m") + CString(std::u16string(1, static_cast<char16_t>(u'0' + i))) + u".inx";
      EXPECT_TRUE(files.back()->Open(path, CFile::modeRead | CFile::typeBinary));
      pointers.push_back(files.back().get());
    }
  }
};

// The values a dialog writes through the caller's pointers. They start as recognisable defaults,
// so a test can tell an untouched value from a written one.
struct CategoryOutcome {
  INT_PTR result = 0;
  CString name = u"unset";
  CString typed;
  std::vector<std::int32_t> pairs;
};

// Returns while the dialog is still open, so the test can tap in it. The outcome is shared with
// the program's thread and holds its results only once the dialog has closed; maps is captured by
// reference and must outlive it.
std::shared_ptr<CategoryOutcome> OpenCategories(Host& h, Maps& maps) {
  auto outcome = std::make_shared<CategoryOutcome>();
  // Two numbers per map, offset then length of the category's block; 0 and 0 mean the map has no
  // such category.
  outcome->pairs.assign(maps.texts.size() * 2, 0);
  h.Do([&maps, outcome] {
    // A later dialog in the same run reuses the open files; opening again would append a second
    // set of pointers and break the match with texts.
    if (maps.files.empty()) maps.Open();
    CPoiCategoryDlg dlg(AfxGetMainWnd(), maps.pointers, maps.texts, &outcome->name, &outcome->typed, outcome->pairs);
    outcome->result = dlg.DoModal();
  });
  return outcome;
}

struct KeywordOutcome {
  INT_PTR result = 0;
  std::int32_t key = -1;
  // back starts at 9, a value the tests never expect, so both 0 (cancelled or chosen) and 1 (left
  // by the back button) prove that the dialog wrote it.
  int part = -1, feature = -1, source = -1, back = 9;
  CString text = u"unset";
};

// The category name passed is CAFE whatever the pairs point to; the pairs alone decide which POIs
// are listed. They are captured by value because the dialog outlives this call.
std::shared_ptr<KeywordOutcome> OpenKeywords(Host& h, Maps& maps, std::vector<std::int32_t> pairs) {
  auto outcome = std::make_shared<KeywordOutcome>();
  h.Do([&maps, outcome, pairs] {
    if (maps.files.empty()) maps.Open();
    CPoiKeywordDlg dlg(AfxGetMainWnd(), maps.pointers, maps.texts, u"CAFE", pairs, &outcome->key, &outcome->part,
                       &outcome->feature, &outcome->source, &outcome->text, &outcome->back);
    outcome->result = dlg.DoModal();
  });
  return outcome;
}

// Pairs as the category dialog would give them for a category found in one map only. The category
// number is its position in that map's entry list, so with one map, PairsOf(maps, 1, 0) yields the
// offset and length of its second block.
std::vector<std::int32_t> PairsOf(const Maps& maps, std::size_t category, std::size_t holdingMap) {
  std::vector<std::int32_t> pairs(maps.texts.size() * 2, 0);
  const inxwrite::Span span = maps.blocks[holdingMap][category];
  pairs[holdingMap * 2] = static_cast<std::int32_t>(span.offset);
  pairs[holdingMap * 2 + 1] = static_cast<std::int32_t>(span.length);
  return pairs;
}

// Map 1 holds KAHVILA before BAARI, so the sort takes its KAHVILA before map 0's.
std::vector<std::vector<inxwrite::PoiCategoryEntry>> TwoTowns() {
  // CAFE is block 0 of map 0 but block 1 of map 1, so a mixed-up block number shows in the pairs.
  // The two KAHVILA entries differ in key and word, which tells whose entry was taken.
  return {{{"CAFE", {Poi("KAHVILA", 500, 7)}}, {"FUEL", {Poi("ASEMA", 510)}}},
          {{"HOTEL", {Poi("MAJATALO", 900)}},
           {"CAFE", {Poi("KAHVILA", 800, kPartThreeFeature42), Poi("BAARI", 801), Poi("\xC9MILIA", 802)}}}};
}

TEST(PoiDialogs, OneCategoryOfTwoMapsSetsBothPairsAndItsPoiNamesAFeature) {
  for (const testhost::HostOptions& screen : kScreens) {
    // Fresh files for each screen, since Open() ties the CFile objects to one program run.
    Maps maps(TwoTowns());
    Host::RunProgram(
        theApp, {},
        [&](Host& h) {
          auto chosen = OpenCategories(h, maps);
          // Three names: the list is up at once, CAFE once.
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.Title(), CString(u"POI Categories"));
          EXPECT_EQ(Rows(h), (std::vector<CString>{u"CAFE", u"FUEL", u"HOTEL"}));
          Shoot(h, "poi-categories-list-" + ScreenName(screen));
          // Must exist before the tap that opens the keypad, so that the keypad's title is drawn
          // while it records.
          ui::DrawRecorder recorder;
          h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
          ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
          EXPECT_EQ(EnabledLetters(h), "CFH");
          EXPECT_EQ(keypad::ShownTitle(h, recorder), CString(u"POI Categories"));
          EXPECT_FALSE(h.ControlEnabled(IDC_KEYPAD_BACK));
          Shoot(h, "poi-categories-keys-" + ScreenName(screen));
          // C leaves a single name, so the pick list opens again without another key.
          keypad::TypeOnKeys(h, u"C");
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(Rows(h), std::vector<CString>{u"CAFE"});
          TapRow(h, 0);
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(chosen->result, IDOK);
          EXPECT_EQ(chosen->name, CString(u"CAFE"));
          // The typed text is what was keyed, not the name that was picked.
          EXPECT_EQ(chosen->typed, CString(u"C"));
          const std::vector<std::int32_t> both = {
              static_cast<std::int32_t>(maps.blocks[0][0].offset), static_cast<std::int32_t>(maps.blocks[0][0].length),
              static_cast<std::int32_t>(maps.blocks[1][1].offset), static_cast<std::int32_t>(maps.blocks[1][1].length)};
          EXPECT_EQ(chosen->pairs, both);

          // Four POIs, KAHVILA of both maps once: the list is up at once.
          auto poi = OpenKeywords(h, maps, chosen->pairs);
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          // The accented capital sorts by its code, 0xC9, after K (0x4B); sorted as a plain E it
          // would stand between BAARI and KAHVILA.
          EXPECT_EQ(Rows(h), (std::vector<CString>{u"BAARI", u"KAHVILA", u"\u00C9MILIA"}));
          Shoot(h, "poi-keyword-list-" + ScreenName(screen));
          // In the category list this button opened the keypad; here it closes both dialogs, and
          // back becomes 1 so the caller can tell it from a plain cancel.
          h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
          EXPECT_EQ(h.ModalDepth(), 0u) << "the list's back leaves the keyword dialog";
          EXPECT_EQ(poi->result, IDCANCEL);
          EXPECT_EQ(poi->back, 1);

          poi = OpenKeywords(h, maps, chosen->pairs);
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          TapRow(h, 1);
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(poi->result, IDOK);
          EXPECT_EQ(poi->text, CString(u"Y!KAHVILA!"));
          // Map 1's entry stands for the merged row. Map 0's would have given source 0 and key
          // 500.
          EXPECT_EQ(poi->source, 1);
          EXPECT_EQ(poi->key, 800);
          EXPECT_EQ(poi->part, 3);
          EXPECT_EQ(poi->feature, 42);
          EXPECT_EQ(poi->back, 0);
        },
        screen);
  }
}

std::vector<inxwrite::PoiCategoryEntry> SeventyThreeCategories() {
  std::vector<inxwrite::PoiCategoryEntry> categories;
  // The numbers run from 10 to 81, all two digits, so the 72 names share the letter A and the
  // later accented name makes 73.
  for (int i = 0; i < 72; ++i) categories.push_back({"AUTO " + std::to_string(10 + i), {Poi("X", 1)}});
  categories.push_back({"\xC9MBASSY", {Poi("Y", 2)}});
  return categories;
}

TEST(PoiDialogs, SeventyThreeCategoriesWaitForALetter) {
  Maps maps({SeventyThreeCategories()});
  Host::RunProgram(theApp, {}, [&](Host& h) {
    auto chosen = OpenCategories(h, maps);
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    EXPECT_EQ(EnabledLetters(h), "AE");
    keypad::TypeOnKeys(h, u"A");
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(Rows(h).size(), 72u);
    // Back from the list keeps the A typed, so it has to be deleted before E can start a new name.
    h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    keypad::TapKey(h, COnScreenKeyboard::kDeleteLetterKey);
    // An accented capital E continues on the plain E key; one name left opens the list
    // after each letter, whose back returns to the keys.
    for (const char16_t* letter : {u"E", u"M", u"B"}) {
      ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
      keypad::TypeOnKeys(h, letter);
      ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
      EXPECT_EQ(Rows(h), std::vector<CString>{u"\u00C9MBASSY"});
      // After B the list stays open, so the cancel below is tapped in the list and must close the
      // keypad dialog under it too.
      if (*letter != u'B') h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
    }
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(chosen->result, IDCANCEL);
    EXPECT_EQ(chosen->name, CString(u"unset"));
    EXPECT_EQ(chosen->pairs, (std::vector<std::int32_t>{0, 0}));
  });
}

TEST(PoiDialogs, SixPoisOpenAtOnceSevenWaitAndLeavingKeepsTheCallersValues) {
  std::vector<inxwrite::PoiFeature> seven;
  for (int i = 0; i < 7; ++i) seven.push_back(Poi(std::string("KAHVILA ") + static_cast<char>('A' + i), 10 + i));
  // Everything but KAHVILA G, whose name is therefore found only in the second category.
  std::vector<inxwrite::PoiFeature> six(seven.begin(), seven.end() - 1);
  Maps maps({{{"CAFE", six}, {"FOOD", seven}}});
  Host::RunProgram(theApp, {}, [&](Host& h) {
    auto poi = OpenKeywords(h, maps, PairsOf(maps, 0, 0));
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(Rows(h).size(), 6u);
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(poi->back, 0);

    poi = OpenKeywords(h, maps, PairsOf(maps, 1, 0));
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    EXPECT_FALSE(h.ControlEnabled(IDC_KEYPAD_BACK));
    EXPECT_EQ(EnabledLetters(h), "K");
    Shoot(h, "poi-keyword-keys-240x320");
    // All seven names share "KAHVILA ", so the matches stay at seven and the keypad stays up until
    // the G leaves one.
    keypad::TypeOnKeys(h, u"KAHVILA G");
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(Rows(h), std::vector<CString>{u"KAHVILA G"});
    // Unlike in the category dialog, the list's back does not return to the keys even after
    // typing; it leaves with back set to 1.
    h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(poi->result, IDCANCEL);
    EXPECT_EQ(poi->back, 1);
    EXPECT_EQ(poi->text, CString(u"unset"));
    EXPECT_EQ(poi->key, -1);
  });
}

// A map without a section start, and a category absent from a map, give nothing to list.
TEST(PoiDialogs, MapsWithoutASectionOrTheCategoryContributeNothing) {
  Maps maps(TwoTowns());
  // The file is still opened, but the empty text keeps its sections from being read, so HOTEL is
  // missing below.
  maps.texts[1] = CString();
  Host::RunProgram(theApp, {}, [&](Host& h) {
    auto chosen = OpenCategories(h, maps);
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(Rows(h), (std::vector<CString>{u"CAFE", u"FUEL"}));
    h.Tap(h.ControlCentre(IDCANCEL));
    auto poi = OpenKeywords(h, maps, std::vector<std::int32_t>(4, 0));
    // With no POI at all the keypad stays up instead of an empty list, although six or fewer would
    // normally open one.
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(poi->result, IDCANCEL);
    EXPECT_EQ(poi->back, 0);
  });
}

}  // namespace
