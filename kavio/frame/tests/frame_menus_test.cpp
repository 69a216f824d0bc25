// The frame's menus: the full menu popped up from the touch menu, the enable and check rules
// on the menu being opened, and Close Maps' saved map list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "frame/kavio_app.h"
#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/saved_map_list.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "ui/drawlog.h"

using testhost::Host;

namespace {

// Runs the program in a test host, opens its menus by soft key, tap or posted command, and
// compares the rows on the screen with what the open maps and the frame's state allow. The helpers
// turn a list of rows into enabled states, one level of the menu or a point to tap. Program state
// is set and read through h.Do and h.Query, and the tests that run the program start from a fresh
// data root. The rule test instead sends WM_INITMENUPOPUP for menus it loads itself, and the last
// test calls SaveOpenMapList without a host.
CMainFrame* Frame() { return GetMainFrame(); }
// The cast gives null for a document of another class. Callers dereference the result directly, so
// they need the running program with its document in place.
CKavio6Doc* Doc() { return dynamic_cast<CKavio6Doc*>(Frame()->GetActiveDocument()); }

// Puts the sample map and its .inx companion under the data root with the same base name.
// copy_file throws when the target exists, so a path can be placed once per root. The program sees
// "My Documents/a.tgx" as "\My Documents\a.tgx".
void PlaceMap(const testhost::FreshDataRoot& root, const std::string& relative) {
  const auto target = root.Path() / relative;
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(KAVIO_SAMPLE_MAP, target);
  // replace_extension changes the path it is called on, so it works on temporaries and target
  // keeps its .tgx.
  std::filesystem::copy_file(std::filesystem::path(KAVIO_SAMPLE_MAP).replace_extension(".inx"),
                             std::filesystem::path(target).replace_extension(".inx"));
}

std::map<UINT, bool> EnabledRows(const std::vector<ui::MenuRowInfo>& rows) {
  std::map<UINT, bool> enabled;
  for (const ui::MenuRowInfo& r : rows) enabled[r.id] = r.enabled;
  return enabled;
}

// The id has to be among the rows, as the search result is dereferenced unchecked. The reference
// points into the caller's vector and lasts no longer than that does.
const ui::MenuRowInfo& Row(const std::vector<ui::MenuRowInfo>& rows, UINT id) {
  return *std::find_if(rows.begin(), rows.end(), [&](const ui::MenuRowInfo& r) { return r.id == id; });
}

// MenuRows() lists the rows of the open levels together: level 0 is the full menu, level 1 the
// sub-menu opened from it.
std::vector<ui::MenuRowInfo> RowsOfLevel(const std::vector<ui::MenuRowInfo>& rows, int level) {
  std::vector<ui::MenuRowInfo> out;
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
               [&](const ui::MenuRowInfo& r) { return r.level == level; });
  return out;
}

// The full menu popped up, its first row (Maps) tapped: the Maps sub-menu's rows.
std::vector<ui::MenuRowInfo> PopMapsMenu(Host& h) {
  h.Do([] { Frame()->PostMessage(WM_COMMAND, ID_MAPS_MENU); });
  const std::vector<ui::MenuRowInfo> full = h.MenuRows();
  // Without a menu there is no full[0] to tap; the empty list shows up in the caller's check of
  // the row count.
  if (full.empty()) return {};
  h.Tap(full[0].rect.CenterPoint());
  return RowsOfLevel(h.MenuRows(), 1);
}

TEST(FrameMenus, MapsMenuOffersWhatTheOpenMapsAllow) {
  testhost::FreshDataRoot root;
  PlaceMap(root, "My Documents/a.tgx");
  Host::RunProgram(theApp, {}, [&](Host& h) {
    std::vector<ui::MenuRowInfo> rows = PopMapsMenu(h);
    // Stops the test here if rows are missing, since the lines below index into the list.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(h.MenuRows()[0].rect.TopLeft(), CPoint(2, 28));  // the menu's frame at (1, 27)
    EXPECT_EQ(rows[3].text, CString(u"Close Maps"));
    // No map was ever opened: "Recent File" has nothing to list.
    const std::map<UINT, bool> withoutMaps{{57601, true},  {57616, false}, {36000, false},
                                           {36010, false}, {32891, true},  {36020, true}};
    // Comparing whole maps catches an added or missing row as well as a wrong state.
    EXPECT_EQ(EnabledRows(rows), withoutMaps);
    EXPECT_EQ(rows[1].text, CString(u"Recent File"));
    h.Screenshot(KAVIO_SCREENSHOT_DIR "/maps-menu-without-maps.png");
    // A command that needs maps cannot be chosen: the tap leaves the menu up.
    h.Tap(Row(rows, 36010).rect.CenterPoint());
    EXPECT_EQ(RowsOfLevel(h.MenuRows(), 1).size(), 6u);
    h.Tap(200, 250);  // outside: the menu goes, nothing else happens
    EXPECT_TRUE(h.MenuRows().empty());
    EXPECT_EQ(h.ModalDepth(), 0u);

    h.Do([] { theApp.OpenDocumentFile(u"\\My Documents\\a.tgx"); });
    rows = PopMapsMenu(h);
    for (const ui::MenuRowInfo& r : rows) EXPECT_TRUE(r.enabled) << r.id;
    // The first recent path takes over the row that read "Recent File", so the sub-menu still has
    // it at index 1.
    EXPECT_EQ(rows[1].text, CString(u"1 a.tgx"));
    h.Screenshot(KAVIO_SCREENSHOT_DIR "/maps-menu.png");
    h.Tap(Row(rows, 36000).rect.CenterPoint());
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(h.Title(), CString(u"List of Opened Map(s)"));
    h.Tap(h.ControlCentre(IDOK));

    // The list from PopMapsMenu is a temporary that lives to the end of this statement, long
    // enough for the reference Row returns.
    h.Tap(Row(PopMapsMenu(h), 36010).rect.CenterPoint());
    EXPECT_EQ(h.Query<int>([] { return Doc()->mapsOpen; }), 0);
    // Closing leaves mapsOpen at 0 but keeps the path that was open, in the program's own form
    // with backslashes.
    EXPECT_EQ(h.Query<int>([] { return theSavedMapList.count; }), 1);
    EXPECT_EQ(h.Query<CString>([] { return theSavedMapList.paths[0]; }), CString(u"\\My Documents\\a.tgx"));
  });
}

// The rules apply to the menu being opened; the frame's own (hidden) bar is not touched,
// so the pop-up never offers a command that needs maps while none is open.
TEST(FrameMenus, EnableAndCheckRulesActOnTheMenuBeingOpened) {
  // The cases fill this by position, so the order of the members matters: in the second case 5, 2,
  // 1 are routeCount, stopCount and friends, and the last three values mean sharing on, GPS off,
  // Bluetooth on.
  struct State {
    bool maps = false, foundPlaces = false, traffic = false, tripTrace = false, favourites = false;
    int routeCount = 0, stopCount = 0, friends = 0;
    bool sharing = false, gps = false, bluetooth = false;
  };
  // Both maps name just the ids a case cares about; the state of other rows is not compared.
  struct Case {
    const char* what;
    State state;
    std::map<UINT, bool> enabled;
    std::map<UINT, bool> checked;
  };
  // The third case keeps the map open but has no friends, so 36221 is grey although sharing is on
  // and 36220 is checked. With the GPS on, 35011, 35012 and 35013 are grey while 35010 stays
  // available.
  const Case cases[] = {
      {"nothing open",
       {},
       {{36000, false}, {36010, false}, {36120, false}, {36128, false}, {36130, false}, {36132, false},
        {36134, false}, {36136, false}, {36138, false}, {36200, false}, {36220, false}, {36221, false},
        {36225, false}, {36242, false}, {36210, false}, {36300, false}, {36190, false}, {36260, false},
        {35010, true},  {35011, true},  {36330, true},  {35013, true},  {36020, true},  {57601, true}},
       {{35013, false}, {36220, false}}},
      {"maps and every layer",
       {true, true, true, true, true, 5, 2, 1, true, false, true},
       {{36000, true},
        {36010, true},
        {36126, true},
        {36128, true},
        {36130, true},
        {36132, true},
        {36134, true},
        {36136, true},
        {36138, true},
        {36200, true},
        {36220, true},
        {36221, true},
        {36222, true},
        {36246, true},
        {36210, true},
        {36300, true},
        {36190, true}},
       {{35013, true}, {36220, true}}},
      {"sharing without friends, GPS on",
       {true, false, false, false, false, 0, 0, 0, true, true, false},
       {{36221, false}, {36136, false}, {35011, false}, {35012, false}, {35013, false}, {35010, true}},
       {{36220, true}, {35013, false}}},
  };
  testhost::FreshDataRoot root;
  PlaceMap(root, "My Documents/a.tgx");
  Host::RunProgram(theApp, {}, [&](Host& h) {
    // The cases share one running program, so state carries over from one to the next; that is why
    // each round writes every field of State again.
    for (const Case& c : cases) {
      struct Seen {
        std::map<UINT, bool> enabled, checked;
        bool barUntouched = true;
      };
      // The menus exist just inside this call, so their states are copied into plain maps before
      // it returns.
      const Seen seen = h.Query<Seen>([&] {
        const State& s = c.state;
        // Acts on a change alone: the first case finds no map open, the second opens a.tgx and the
        // third keeps it.
        if (s.maps != (Doc()->mapsOpen != 0)) {
          if (s.maps)
            theApp.OpenDocumentFile(u"\\My Documents\\a.tgx");
          else
            Doc()->CloseAllMaps();
        }
        // Written after the map step, so that whatever opening or closing does to these fields is
        // overridden by the case.
        CMapView* view = Frame()->MapView();
        view->places.pois.shown = s.foundPlaces;
        view->places.trafficShown = s.traffic;
        view->places.tripTraceShown = s.tripTrace;
        Doc()->favoritesShown = s.favourites;
        view->routeState.routeCount = s.routeCount;
        view->routeState.stopCount = s.stopCount;
        Frame()->friendCount = s.friends;
        Frame()->sharingOn = s.sharing;
        Frame()->gpsOn = s.gps;
        Frame()->useBluetooth = s.bluetooth;
        // The whole bar as the menu opened, and a second copy that is not opened.
        CMenu opened, other;
        opened.LoadMenu(IDR_MAIN_MENU);
        other.LoadMenu(IDR_MAIN_MENU);
        // SendMessage returns after the frame has handled the message, so the rules have been
        // applied when the states are read. GetSubMenu gives null for a plain command in the bar,
        // which has nothing to open.
        for (int i = 0; i < opened.GetMenuItemCount(); ++i) {
          if (CMenu* sub = opened.GetSubMenu(i))
            Frame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub->m_hMenu), static_cast<LPARAM>(i));
        }
        // The rules have already run and their outcome is held in the menu, so the GPS flag can go
        // back to off before the program carries on.
        Frame()->gpsOn = 0;
        Seen out;
        for (const auto& [id, on] : c.enabled) out.enabled[id] = !(opened.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED);
        for (const auto& [id, on] : c.checked)
          out.checked[id] = (opened.GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0;
        // 0 is enabled and unchecked, the state as loaded. A rule that reached past the sub-menu
        // it was handed would change this copy.
        for (const auto& [id, on] : c.enabled) out.barUntouched &= other.GetMenuState(id, MF_BYCOMMAND) == 0;
        return out;
      });
      EXPECT_EQ(seen.enabled, c.enabled) << c.what;
      EXPECT_EQ(seen.checked, c.checked) << c.what;
      EXPECT_TRUE(seen.barUntouched) << c.what;
    }
  });
}

// Unlike Row, this copes with a missing text: (-1, -1) lies off the screen, so the tap cannot land
// on a wrong row.
CPoint RowNamed(const std::vector<ui::MenuRowInfo>& rows, const char16_t* text) {
  auto it = std::find_if(rows.begin(), rows.end(), [&](const ui::MenuRowInfo& r) { return r.text == CString(text); });
  return it == rows.end() ? CPoint(-1, -1) : it->rect.CenterPoint();
}

// As the user opens it: the map-menu key shows the touch menu, whose "Menu" key on the
// first page pops the full menu up.
void OpenFullMenu(Host& h) {
  constexpr int kMapMenuSoftKey = 4;
  constexpr UINT kTouchMenu = 291;
  h.SoftKey(kMapMenuSoftKey);
  // A failed ASSERT leaves this helper but not the test that called it; the caller's own checks
  // have to stop it there.
  ASSERT_EQ(h.TopDialogId(), kTouchMenu);
  h.Tap(h.ControlCentre(IDC_MENU_PREVIOUS));
  ASSERT_EQ(h.ModalDepth(), 0u);
}

// Every command of the bar is reached with the stylus alone, each sub-menu greyed and
// checked as it opens; Exit asks first.
TEST(FrameMenus, FullMenuFromTheTouchMenuOffersEveryCommandToTaps) {
  const std::vector<CString> top{u"Maps", u"Find", u"Tervo Navigator", u"View", u"Clear", u"Tools", u"Exit"};
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    testhost::FreshDataRoot root;
    PlaceMap(root, "My Documents/a.tgx");
    Host::RunProgram(
        theApp, {root.Host("My Documents/a.tgx").string()},
        [&](Host& h) {
          OpenFullMenu(h);
          // Read once, while just the top level is showing. That level stays in place as sub-menus
          // come and go, so these positions serve for the later taps on Clear and Tools.
          std::vector<ui::MenuRowInfo> rows = h.MenuRows();
          std::vector<CString> texts;
          for (const ui::MenuRowInfo& r : rows) texts.push_back(r.text);
          EXPECT_EQ(texts, top) << size;

          h.Tap(RowNamed(rows, u"Find"));
          const std::vector<ui::MenuRowInfo> find = RowsOfLevel(h.MenuRows(), 1);
          // The map makes the searches available, while 36221 stays grey because the fresh program
          // has no friends.
          const std::map<UINT, bool> findWithAMap{{36238, true}, {36240, true}, {36242, true},
                                                  {36244, true}, {36246, true}, {36221, false}};
          std::map<UINT, bool> seen = EnabledRows(find);
          for (const auto& [id, on] : findWithAMap) EXPECT_EQ(seen[id], on) << id << " " << size;
          // A row past the edge could not be reached with the stylus, so the sub-menu has to fit
          // both 240 and 320 pixels of width.
          for (const ui::MenuRowInfo& r : find) {
            EXPECT_GE(r.rect.left, 0);
            EXPECT_LE(r.rect.right, screen.width);
            EXPECT_LE(r.rect.bottom, screen.height);
          }
          h.Screenshot(KAVIO_SCREENSHOT_DIR "/full-menu-find-" + size + ".png");

          h.Tap(RowNamed(rows, u"Clear"));
          const std::vector<ui::MenuRowInfo> clear = RowsOfLevel(h.MenuRows(), 1);
          ASSERT_EQ(clear.size(), 6u);
          // Nothing has been found, routed or traced yet, so there is nothing to clear even though
          // a map is open.
          for (const ui::MenuRowInfo& r : clear) EXPECT_FALSE(r.enabled) << r.id;
          h.Tap(clear[4].rect.CenterPoint());  // Route, greyed: nothing happens
          // Both levels are still up: 7 rows of the full menu and 6 of Clear.
          EXPECT_EQ(h.MenuRows().size(), rows.size() + clear.size());

          h.Tap(RowNamed(rows, u"Tools"));
          // The rows are read again because those of Tools exist only after the tap above.
          // Choosing an enabled command takes down both levels before its dialog shows.
          h.Tap(RowNamed(h.MenuRows(), u"Select Comm Port"));
          EXPECT_TRUE(h.MenuRows().empty());
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.Title(), CString(u"Select Comm Port"));
          h.Tap(h.ControlCentre(IDCANCEL));

          // No comes first because Yes posts the quit that ends the program. After No, the menu
          // has to open again as before.
          for (const bool yes : {false, true}) {
            OpenFullMenu(h);
            h.Tap(RowNamed(h.MenuRows(), u"Exit"));
            ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
            EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(u"Exit Kavio?"));
            h.Tap(h.ControlCentre(yes ? IDOK : IDCANCEL));
            EXPECT_EQ(h.ModalDepth(), 0u);
            EXPECT_EQ(h.QuitPosted(), yes);
          }
        },
        screen);
  }
}

// With no map open (Maps > Close Maps) the menus stay the way out: the map-menu key opens the
// full menu, greyed where a command needs a map, and its Recent File reopens the map; a tap
// on the map opens "Which Region", whose "Menu" key opens the full menu, where Exit is.
TEST(FrameMenus, WithNoMapOpenTheMenusStayReachable) {
  constexpr int kMapMenuSoftKey = 4;
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    testhost::FreshDataRoot root;
    PlaceMap(root, "My Documents/a.tgx");
    Host::RunProgram(
        theApp, {root.Host("My Documents/a.tgx").string()},
        [&](Host& h) {
          OpenFullMenu(h);
          h.Tap(RowNamed(h.MenuRows(), u"Maps"));
          h.Tap(RowNamed(h.MenuRows(), u"Close Maps"));
          ASSERT_EQ(h.Query<int>([] { return Doc()->mapsOpen; }), 0);

          // With a map open this key leads to the touch menu; now the full menu comes up directly,
          // so no dialog is counted.
          h.SoftKey(kMapMenuSoftKey);
          ASSERT_EQ(h.ModalDepth(), 0u);
          std::vector<ui::MenuRowInfo> rows = h.MenuRows();
          ASSERT_EQ(rows.size(), 7u) << size;
          h.Tap(RowNamed(rows, u"Tools"));
          const std::map<UINT, bool> tools = EnabledRows(RowsOfLevel(h.MenuRows(), 1));
          const std::map<UINT, bool> toolsWithoutMap{
              {36300, false}, {35010, true}, {35011, true}, {36320, false}, {36330, true}};
          // at() throws for an id without a row, so a missing row fails the test instead of
          // passing as greyed.
          for (const auto& [id, on] : toolsWithoutMap) EXPECT_EQ(tools.at(id), on) << id << " " << size;
          h.Tap(RowNamed(rows, u"View"));
          const std::map<UINT, bool> view = EnabledRows(RowsOfLevel(h.MenuRows(), 1));
          for (UINT id : {36110u, 36120u, 36150u, 36160u, 36170u, 36190u}) EXPECT_FALSE(view.at(id)) << id;
          EXPECT_TRUE(view.at(36114));  // GPS Information
          h.Screenshot(KAVIO_SCREENSHOT_DIR "/full-menu-no-map-view-" + size + ".png");
          h.Tap(RowNamed(rows, u"Maps"));
          const std::vector<ui::MenuRowInfo> maps = RowsOfLevel(h.MenuRows(), 1);
          h.Screenshot(KAVIO_SCREENSHOT_DIR "/full-menu-no-map-maps-" + size + ".png");
          // The map given at the start is still the first recent file after Close Maps, and that
          // is the way back to it without a dialog.
          ASSERT_EQ(maps[1].text, CString(u"1 a.tgx")) << size;
          EXPECT_TRUE(maps[1].enabled);
          h.Tap(maps[1].rect.CenterPoint());
          EXPECT_EQ(h.Query<int>([] { return Doc()->mapsOpen; }), 1) << size;

          // Closes the reopened map again. SendMessage waits for the command, so no map is open
          // when the view is tapped.
          h.Do([] { Frame()->SendMessage(WM_COMMAND, ID_MAPS_CLOSE); });
          // Tap takes screen coordinates while the client rectangle is relative to the view, hence
          // the conversion before the centre is taken.
          const CPoint middle = h.Query<CPoint>([] {
            CRect r;
            Frame()->MapView()->GetClientRect(r);
            Frame()->MapView()->ClientToScreen(r);
            return r.CenterPoint();
          });
          h.Tap(middle);
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.Title(), CString(u"Which Region"));
          ASSERT_TRUE(h.ControlVisible(IDC_PICK_EXTRA));
          h.Screenshot(KAVIO_SCREENSHOT_DIR "/which-region-no-map-" + size + ".png");
          h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
          // The region list has to end before the menu pops up; otherwise Exit's question would
          // stack on top of it.
          EXPECT_EQ(h.ModalDepth(), 0u);
          ASSERT_EQ(h.MenuRows().size(), 7u);
          h.Tap(RowNamed(h.MenuRows(), u"Exit"));
          ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
          EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(u"Exit Kavio?"));
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_TRUE(h.QuitPosted());
        },
        screen);
  }
}

TEST(FrameMenus, CloseMapsSavesTheOpenPathsHidesTheStatusLineAndRedrawsTheStatusIcons) {
  testhost::FreshDataRoot root;
  PlaceMap(root, "a.tgx");
  PlaceMap(root, "My Documents/b.tgx");
  Host::RunProgram(theApp, {}, [&](Host& h) {
    // Two maps in different folders show that full paths are saved in the order of opening. The
    // status line and the sharing flag are set by hand, so that closing has a text to clear and an
    // icon to draw.
    h.Do([] {
      theApp.OpenDocumentFile(u"\\a.tgx");
      theApp.OpenDocumentFile(u"\\My Documents\\b.tgx");
      Frame()->gpsStatusLine = u"Acquiring GPS Signal...";
      Frame()->sharingOn = 1;
    });
    // Starts after the maps are open, so drawing done while opening them cannot satisfy the check
    // below.
    ui::DrawRecorder recorder;
    h.Do([] { Frame()->SendMessage(WM_COMMAND, ID_MAPS_CLOSE); });
    EXPECT_EQ(h.Query<int>([] { return theSavedMapList.count; }), 2);
    EXPECT_EQ(h.Query<CString>([] { return theSavedMapList.paths[0] + u"|" + theSavedMapList.paths[1]; }),
              CString(u"\\a.tgx|\\My Documents\\b.tgx"));
    EXPECT_TRUE(h.Query<bool>([] { return Frame()->gpsStatusLine.IsEmpty(); }));
    // The status icons over the white map area: without maps only the sharing mark.
    bool whiteThenIcon = false, white = false;
    // The order counts: an icon drawn before the white fill would be painted over, so just an icon
    // that follows a WHITENESS blit is accepted.
    for (const ui::DrawCall& c : recorder.Calls()) {
      white |= c.kind == ui::DrawKind::Blit && c.rop == WHITENESS;
      whiteThenIcon |= white && c.kind == ui::DrawKind::Icon && c.iconId == IDI_FRIEND_SHARING;
    }
    EXPECT_TRUE(whiteThenIcon);
  });
}

TEST(FrameMenus, SavedMapListKeepsAtMostTenAndNoMoreThanGiven) {
  const CString paths[12] = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k", u"l"};
  // The number kept is the least of the paths available, the count asked for and 10, and a
  // negative count keeps none: 2 available with a count of 5 keeps 2.
  const struct { int available, count, kept; } cases[] = {{12, 12, 10}, {3, 2, 2}, {2, 5, 2}, {4, -1, 0}};
  for (const auto& c : cases) {
    SaveOpenMapList(paths, c.available, c.count);
    EXPECT_EQ(theSavedMapList.count, c.kept);
    // The list is global and the first case fills ten slots, so the second case, which keeps 2,
    // also proves that the slots after the kept ones are emptied.
    for (int i = 0; i < kSavedMapPaths; ++i) EXPECT_EQ(theSavedMapList.paths[i], i < c.kept ? paths[i] : CString());
  }
}

}  // namespace
