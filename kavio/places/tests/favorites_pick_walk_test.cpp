// A person picking favorites from the waypoint book on the sample town: the keypad's filter
// and its pick list, Find > Favorites into "Set as:", View > Favorites, the place chooser, the
// delete mode, the back keys, and books that hold nothing usable. Books are written by the
// independent test writer; expected points come from the town's layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "address/tests/city_dialogs.h"
#include "address/tests/keypad_typing.h"
#include "address/tests/town_walks.h"
#include "file_size_limit.h"
#include "frame/button_menu_dlg.h"
#include "frame/kavio_app.h"
#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "places/favorites_dlg.h"
#include "places/waypoint_book_file.h"
#include "places_files.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "ui/drawlog.h"

using testhost::Host;
using walktest::ChooseRow;
using walktest::HousePoint;

namespace {

constexpr char16_t kTitle[] = u"Select a Favorite";
constexpr char16_t kNoFavorites[] = u"No favorites found";
constexpr char16_t kDatabaseError[] = u"Favorites database ERROR.";
constexpr char16_t kDeleteQuestion[] = u"Do you want to delete this favorite?";
constexpr UINT kMarkIcon = 204;
constexpr int kDestinationRow = 0;
constexpr int kFavoritesItem = IDC_MENU_ITEM_FIRST;
constexpr int32_t kWorldTop = 1 << 26;

CMapView* View() { return GetMainFrame()->MapView(); }
CKavio6Doc* Doc() { return dynamic_cast<CKavio6Doc*>(View()->GetDocument()); }

std::filesystem::path BookPath(const kaviotest::SampleTown& town) {
  return town.root.Path() / "My Documents" / "Kavio.wpb";
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::optional<std::string> ReadBytes(const std::filesystem::path& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

placesfiles::Favorite At(const std::string& name, const BinPoint& point) { return {name, point.y, point.x}; }

BinPoint Leppakatu() { return HousePoint("Lepp\xC3\xA4katu", 1201); }
BinPoint Mantyrinne() { return HousePoint("M\xC3\xA4ntyrinne", 1251); }

// Names of the town's two houses, more than the list opens with at once.
std::vector<placesfiles::Favorite> TownBook() {
  return {At("ALPHA", Leppakatu()), At("BAKERY", Mantyrinne()),  At("EAST GATE", Leppakatu()),
          At("ELM", Mantyrinne()),  At("HOME", Leppakatu()),     At("OFFICE", Mantyrinne()),
          At("POOL", Leppakatu()),  At("\xC9TAGE", Mantyrinne())};
}

void Post(Host& h, UINT command) {
  h.Do([command] { GetMainFrame()->PostMessage(WM_COMMAND, command); });
}

void Answer(Host& h, const CString& text, int answer) {
  ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
  EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), text);
  h.Tap(h.ControlCentre(answer));
}

int MarkShown() { return Doc()->favoritesShown; }

void ExpectNoMark(Host& h) {
  EXPECT_EQ(h.Query<int>(MarkShown), 0);
  EXPECT_TRUE(h.Query<bool>([] { return Doc()->markedPlace.x == 0 && Doc()->markedPlace.y == 0; }));
}

void ExpectMarkedAndCentred(Host& h, const BinPoint& point) {
  EXPECT_EQ(h.Query<int>(MarkShown), 1);
  const BinPoint mark = h.Query<BinPoint>([] { return Doc()->markedPlace; });
  EXPECT_EQ(mark.x, point.x);
  EXPECT_EQ(mark.y, point.y);
  // Centred: the map's centre is the favorite, which lies where the view draws its centre.
  EXPECT_EQ(h.Query<int32_t>([] { return View()->proj.centreX; }), point.x);
  EXPECT_EQ(h.Query<int32_t>([] { return View()->proj.centreY; }), point.y);
}

}  // namespace

TEST(FavoritesFilter, NamesMatchByTheirBeginningPlainOrFolded) {
  struct Case {
    const char16_t* name;
    const char16_t* typed;
    bool matches;
  };
  const Case cases[] = {
      {u"\u00C9TAGE", u"E", true}, {u"\u00C6BLE", u"E", true},   {u"\u00B5SEUM", u"U", true},
      {u"\u00DDR", u"U", true},    {u"\u00D8ST", u"OS", true},   {u"\u00E9tage", u"ET", true},
      {u"ALPHA", u"", true},       {u"EAST", u"EAST", true},     {u"BE", u"E", false},
      {u"E", u"EA", false},        {u"\u00D1ANDU", u"N", false}, {u"\u00C9TAGE", u"EX", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kavio::FavoriteNameMatches(c.name, c.typed), c.matches)
        << CString(c.name).ToUtf8() << " / " << CString(c.typed).ToUtf8();
}

TEST(FavoritesFilter, TheListSkipsDeletedEntriesAndStopsAtNinetySix) {
  std::vector<CString> names;
  for (int i = 0; i < 150; ++i) names.push_back(i % 2 ? CString(u"ODD") : CString(u"EVEN"));
  std::vector<bool> deleted(names.size(), false);
  deleted[0] = deleted[2] = true;
  const std::vector<size_t> all = kavio::ListFavorites(names, deleted, u"");
  ASSERT_EQ(all.size(), kavio::kMaxListedFavorites);
  EXPECT_EQ(all.front(), 1u);
  EXPECT_EQ(all[1], 3u);
  const std::vector<size_t> even = kavio::ListFavorites(names, deleted, u"E");
  ASSERT_EQ(even.size(), 73u);
  EXPECT_EQ(even.front(), 4u);
}

// Typing narrows the book's names: "E" keeps the names that begin with it, "ÉTAGE" among
// them, and a list of six or fewer opens at once under the picker's title.
TEST(FavoritesPickWalk, TypingNarrowsTheNamesAndAShortListOpensAtOnce) {
  for (const testhost::HostOptions& screen : citytest::kScreens) {
    SCOPED_TRACE(citytest::ScreenName(screen));
    kaviotest::SampleTown town;
    WriteBytes(BookPath(town), placesfiles::Book(TownBook()));
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          const std::size_t base = h.ModalDepth();
          ui::DrawRecorder recorder;
          Post(h, ID_FIND_FAVORITES);
          ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
          EXPECT_EQ(keypad::ShownTitle(h, recorder), CString(kTitle));
          EXPECT_EQ(citytest::EnabledLetters(h), "ABEHOP");
          citytest::Shoot(h, "favorites-picker-" + citytest::ScreenName(screen));
          keypad::TypeOnKeys(h, u"E");
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.Title(), CString(kTitle));
          EXPECT_EQ(citytest::Rows(h), (std::vector<CString>{u"EAST GATE", u"ELM", u"\u00C9TAGE"}));
          citytest::Shoot(h, "favorites-list-" + citytest::ScreenName(screen));
          h.Tap(h.ControlCentre(IDCANCEL));
          EXPECT_EQ(h.ModalDepth(), base);
          ExpectNoMark(h);
        },
        screen);
  }
}

// The picker opens its list at once for six names, and keeps the keypad for seven.
TEST(FavoritesPickWalk, SixNamesOpenTheListAtOnceSevenDoNot) {
  for (const size_t count : {6u, 7u}) {
    SCOPED_TRACE(count);
    kaviotest::SampleTown town;
    std::vector<placesfiles::Favorite> book = TownBook();
    book.resize(count);
    WriteBytes(BookPath(town), placesfiles::Book(book));
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      Post(h, ID_FIND_FAVORITES);
      if (count == 6) {
        ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
        EXPECT_EQ(citytest::Rows(h).size(), 6u);
      } else {
        EXPECT_EQ(h.TopDialogId(), IDD_KEYPAD);
        EXPECT_TRUE(h.ControlEnabled(IDOK));
      }
    });
  }
}

// 150 favorites: more than a list holds, so Done waits for typing; the keys offer the letters
// of every favorite, and typing reaches the names past the first 96, which Done lists.
TEST(FavoritesPickWalk, NinetySixOfALongerBookAreListedAndTypingReachesTheRest) {
  kaviotest::SampleTown town;
  std::vector<placesfiles::Favorite> book;
  char name[16];
  for (int i = 0; i < 150; ++i) {
    const char letter = i < 95 ? 'A' : i == 95 ? 'B' : 'C';
    std::snprintf(name, sizeof name, "%c%03d", letter, i);
    book.push_back(At(name, Leppakatu()));
  }
  WriteBytes(BookPath(town), placesfiles::Book(book));
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    Post(h, ID_FIND_FAVORITES);
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    EXPECT_FALSE(h.ControlEnabled(IDOK));
    EXPECT_EQ(citytest::EnabledLetters(h), "ABC");
    keypad::TypeOnKeys(h, u"C");
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    const std::vector<CString> rows = citytest::Rows(h);
    ASSERT_EQ(rows.size(), 54u);
    EXPECT_EQ(rows.front(), CString(u"C096"));
    EXPECT_EQ(rows.back(), CString(u"C149"));
  });
}

// Find > Favorites: the favorite becomes the destination through "Set as:", with its name in
// the found-place text, its marker, and the map centred on it. The book is left as it was.
TEST(FavoritesPickWalk, FindFavoritesSetsTheFavoriteAsDestinationAndMarksIt) {
  kaviotest::SampleTown town;
  const std::string bytes = placesfiles::Book(TownBook());
  WriteBytes(BookPath(town), bytes);
  const BinPoint house = Mantyrinne();
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const std::size_t base = h.ModalDepth();
    Post(h, ID_FIND_FAVORITES);
    keypad::TypeOnKeys(h, u"B");
    ChooseRow(h, u"BAKERY");
    ASSERT_EQ(h.Title(), CString(u"Set as:"));
    citytest::TapRow(h, kDestinationRow);
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), base);
    CString expected;
    expected.Format(u"Favorites: BAKERY!!!%ld, %ld", static_cast<long>(house.y), static_cast<long>(house.x));
    EXPECT_EQ(h.Query<CString>([] { return View()->foundPlaceText; }), expected);
    EXPECT_GT(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
    ExpectMarkedAndCentred(h, house);
    EXPECT_EQ(ReadBytes(BookPath(town)), bytes);
  });
}

// View > Favorites and the place chooser: View only shows the favorite (no "Set as:", no
// route), with its marker drawn where it lies; the chooser's "Favorites" in the destination
// mode makes it the destination at once.
TEST(FavoritesPickWalk, ViewFavoritesShowsTheMarkerAndTheChooserMakesADestination) {
  kaviotest::SampleTown town;
  WriteBytes(BookPath(town), placesfiles::Book({At("HOME", Leppakatu())}));
  const BinPoint house = Leppakatu();
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const std::size_t base = h.ModalDepth();
    ui::DrawRecorder recorder;
    Post(h, ID_VIEW_FAVORITES);
    ChooseRow(h, u"HOME");
    EXPECT_EQ(h.ModalDepth(), base);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
    ExpectMarkedAndCentred(h, house);
    const std::vector<ui::DrawCall> icons = recorder.Icons(kMarkIcon);
    ASSERT_FALSE(icons.empty());
    const POINT at = h.Query<POINT>([&] {
      POINT p{};
      View()->MapToScreen(house.x, house.y, p);
      return p;
    });
    EXPECT_EQ(icons.back().points.at(0).x, at.x - 8);
    EXPECT_EQ(icons.back().points.at(0).y, at.y - 8);
    citytest::Shoot(h, "favorites-marker");

    Post(h, ID_CHOOSE_PLACE);
    ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
    EXPECT_EQ(h.ControlText(kFavoritesItem), CString(u"Favorites"));
    h.Tap(h.ControlCentre(kFavoritesItem));
    ChooseRow(h, u"HOME");
    EXPECT_EQ(h.ModalDepth(), base);
    EXPECT_GT(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
  });
}

// Delete Favorites: two favorites deleted in one visit leave the book as it was until the
// picker closes, then it holds the others only; a "no" deletes nothing; the map is not
// marked.
TEST(FavoritesPickWalk, TwoDeletionsAreWrittenOnceAtClose) {
  kaviotest::SampleTown town;
  std::vector<placesfiles::Favorite> book = TownBook();
  book.resize(5);
  const std::string before = placesfiles::Book(book);
  WriteBytes(BookPath(town), before);
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const std::size_t base = h.ModalDepth();
    Post(h, ID_DELETE_FAVORITES);
    ChooseRow(h, u"BAKERY");
    Answer(h, kDeleteQuestion, IDOK);
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(citytest::Rows(h), (std::vector<CString>{u"ALPHA", u"EAST GATE", u"ELM", u"HOME"}));
    EXPECT_EQ(ReadBytes(BookPath(town)), before);
    ChooseRow(h, u"ALPHA");
    Answer(h, kDeleteQuestion, IDCANCEL);
    ChooseRow(h, u"ELM");
    Answer(h, kDeleteQuestion, IDOK);
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(citytest::Rows(h), (std::vector<CString>{u"ALPHA", u"EAST GATE", u"HOME"}));
    EXPECT_EQ(ReadBytes(BookPath(town)), before);
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), base);
    EXPECT_EQ(ReadBytes(BookPath(town)), placesfiles::Book({book[0], book[2], book[4]}));
    ExpectNoMark(h);
  });
}

// A book that cannot be written at close (the disk full) says so and stays as it was.
TEST(FavoritesPickWalk, ADeletionThatCannotBeWrittenKeepsTheBook) {
  kaviotest::SampleTown town;
  std::vector<placesfiles::Favorite> book = TownBook();
  book.resize(2);
  const std::string before = placesfiles::Book(book);
  WriteBytes(BookPath(town), before);
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const std::size_t base = h.ModalDepth();
    Post(h, ID_DELETE_FAVORITES);
    ChooseRow(h, u"BAKERY");
    Answer(h, kDeleteQuestion, IDOK);
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    {
      const FileSizeLimit limit(kavio::kWaypointBookHeader.size());
      ASSERT_TRUE(limit.Set());
      h.Tap(h.ControlCentre(IDCANCEL));
    }
    Answer(h, kDatabaseError, IDOK);
    EXPECT_EQ(h.ModalDepth(), base);
    EXPECT_EQ(ReadBytes(BookPath(town)), before);
  });
}

// The keypad's back key (1038) and the list's back key both step back to the button menu;
// Map on the keypad and Cancel on the list end the picker. None of them marks the map or
// touches the book.
TEST(FavoritesPickWalk, BackKeysReturnToTheMenuAndCancelEndsThePicker) {
  enum Exit { kKeypadBack, kListBack, kKeypadMap, kListCancel };
  for (const Exit exit : {kKeypadBack, kListBack, kKeypadMap, kListCancel}) {
    SCOPED_TRACE(static_cast<int>(exit));
    kaviotest::SampleTown town;
    const std::string bytes = placesfiles::Book(TownBook());
    WriteBytes(BookPath(town), bytes);
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      const std::size_t base = h.ModalDepth();
      Post(h, ID_FIND_FAVORITES);
      ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
      switch (exit) {
        case kKeypadBack: h.Tap(h.ControlCentre(IDC_KEYPAD_BACK)); break;
        case kKeypadMap: h.Tap(h.ControlCentre(IDCANCEL)); break;
        case kListBack:
        case kListCancel:
          h.Tap(h.ControlCentre(IDOK));
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          h.Tap(h.ControlCentre(exit == kListBack ? IDC_PICK_EXTRA : IDCANCEL));
          break;
      }
      if (exit == kKeypadBack || exit == kListBack)
        EXPECT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
      else
        EXPECT_EQ(h.ModalDepth(), base);
      ExpectNoMark(h);
      EXPECT_EQ(ReadBytes(BookPath(town)), bytes);
    });
  }
}

// Books that hold nothing to pick: the picker says why and ends, and the file stays byte for
// byte (or absent).
TEST(FavoritesPickWalk, BooksWithoutFavoritesSayWhyAndStayAsTheyAre) {
  struct Case {
    const char* what;
    std::optional<std::string> book;
    const char16_t* message;
  };
  const std::string good = placesfiles::Book({At("HOME", Leppakatu())});
  const Case cases[] = {
      {"missing", std::nullopt, kNoFavorites},
      {"header only", placesfiles::Book({}), kNoFavorites},
      {"wrong header", "$$$SOME OTHER FILE ALTOGETHER$$$*HOME!1!2", kDatabaseError},
      {"NUL byte", good.substr(0, 40) + std::string(1, '\0') + good.substr(40), kDatabaseError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kaviotest::SampleTown town;
    if (c.book) WriteBytes(BookPath(town), *c.book);
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      const std::size_t base = h.ModalDepth();
      Post(h, ID_FIND_FAVORITES);
      Answer(h, c.message, IDOK);
      EXPECT_EQ(h.ModalDepth(), base);
      ExpectNoMark(h);
      EXPECT_EQ(ReadBytes(BookPath(town)), c.book);
    });
  }
}

// A hand-edited favorite north of the world is no point: picking it says so and changes
// nothing, neither the map nor the book.
TEST(FavoritesPickWalk, AFavoriteOutsideTheWorldIsRefused) {
  kaviotest::SampleTown town;
  const std::string bytes = placesfiles::Book({{"FAR", kWorldTop + 1, Leppakatu().x}, At("HOME", Leppakatu())});
  WriteBytes(BookPath(town), bytes);
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const std::size_t base = h.ModalDepth();
    const BinPoint centre = h.Query<BinPoint>([] { return BinPoint{View()->proj.centreX, View()->proj.centreY}; });
    Post(h, ID_FIND_FAVORITES);
    ChooseRow(h, u"FAR");
    Answer(h, kDatabaseError, IDOK);
    EXPECT_EQ(h.ModalDepth(), base);
    ExpectNoMark(h);
    const BinPoint after = h.Query<BinPoint>([] { return BinPoint{View()->proj.centreX, View()->proj.centreY}; });
    EXPECT_EQ(after.x, centre.x);
    EXPECT_EQ(after.y, centre.y);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
    EXPECT_EQ(ReadBytes(BookPath(town)), bytes);
  });
}
