// The map-file commands: "Which Region", the map view's open requests, the list of the
// open maps, Close Maps and Delete Map.
#include <gtest/gtest.h>

#include <fstream>

#include "frame/kavio_app.h"
#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_files.h"
#include "frame/map_view.h"
#include "frame/pick_list_dlg.h"
#include "navigation/auto_open.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "ui/drawlog.h"

using testhost::Host;

namespace {

// The lookups run afresh on each call, inside Do or Query, and no pointer is kept: one test may
// run the program several times, and each run has its own frame and document. Only the data root
// on disk carries over from run to run within a test.
CMainFrame* Frame() { return GetMainFrame(); }
// Null when no document is active or the active one is of another class. DocumentPath checks for
// that; the tests that read mapCount or reader dereference it directly.
CKavio6Doc* Doc() { return dynamic_cast<CKavio6Doc*>(Frame()->GetActiveDocument()); }

// With no document the text "(none)" comes back, so a comparison fails with a readable value
// instead of a crash.
CString DocumentPath() {
  CKavio6Doc* doc = Doc();
  return doc ? doc->GetPathName() : CString(u"(none)");
}

// Copies the sample map with its index file to a host path relative to the data root.
void PlaceMap(const testhost::FreshDataRoot& root, const std::string& relative) {
  // The relative path must not start with a slash, because joining an absolute path would replace
  // the root. "My Documents/x.tgx" here is "\My Documents\x.tgx" to the program.
  const auto target = root.Path() / relative;
  std::filesystem::create_directories(target.parent_path());
  // Throws if the target exists, so a map name can be placed only once in a root.
  std::filesystem::copy_file(KAVIO_SAMPLE_MAP, target);
  std::filesystem::copy_file(std::filesystem::path(KAVIO_SAMPLE_MAP).replace_extension(".inx"),
                             std::filesystem::path(target).replace_extension(".inx"));
}

// Unlike PlaceMap it overwrites an existing file, and it adds no index file. The default text
// gives a file of one byte.
void PlaceFile(const testhost::FreshDataRoot& root, const std::string& relative, const std::string& text = "x") {
  const auto target = root.Path() / relative;
  std::filesystem::create_directories(target.parent_path());
  std::ofstream(target) << text;
}

// Do returns even while a dialog opened by the command is still up; the tests rely on this when
// they look at TopDialogId next.
void Command(Host& h, UINT id) {
  h.Do([id] { Frame()->SendMessage(WM_COMMAND, id); });
}

std::vector<CString> Rows(Host& h) {
  std::vector<CString> texts;
  for (const Host::ListRow& row : h.List(IDC_PICK_LIST).rows) texts.push_back(row.text);
  return texts;
}

// The tap only selects the row and OK confirms it. A row that is not in the list makes at() throw.
void ChooseRow(Host& h, size_t row) {
  h.Tap(h.List(IDC_PICK_LIST).rows.at(row).rect.CenterPoint());
  h.Tap(h.ControlCentre(IDOK));
}

// Asks for a map as the map view does and gives the answer.
int Request(Host& h, UINT id, const CString& name) {
  // The answer is read as soon as SendMessage returns, so this suits requests that end without a
  // dialog waiting for the user.
  return h.Query<int>([id, name] {
    CMapView* view = Frame()->MapView();
    view->pendingMapName = name;
    // Neither answer is -1, so a command that never ran is told apart from a refusal (0) and an
    // opened map (1).
    view->mapOpenResult = -1;
    Frame()->SendMessage(WM_COMMAND, id);
    return view->mapOpenResult;
  });
}

TEST(MapFiles, RowsSortByNameWithoutCaseAndKeepTheirPaths) {
  const std::vector<MapFileRow> rows = MapFileRows({u"\\My Documents\\berlin.tgx", u"\\Storage Card\\Amsterdam.tgx",
                                                    u"\\zeta.v2.tgx", u"\\My Documents\\AMSTERDAM.tgx"});
  // Stops the test here on a wrong count, since the loop runs over rows and a fifth one would read
  // past the end of expected.
  ASSERT_EQ(rows.size(), 4u);
  const std::pair<const char16_t*, const char16_t*> expected[] = {
      {u"Amsterdam", u"\\Storage Card\\Amsterdam.tgx"},
      {u"AMSTERDAM", u"\\My Documents\\AMSTERDAM.tgx"},  // equal names: the order found
      {u"berlin", u"\\My Documents\\berlin.tgx"},
      {u"zeta", u"\\zeta.v2.tgx"},  // cut before the first '.'
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].name, CString(expected[i].first));
    EXPECT_EQ(rows[i].path, CString(expected[i].second));
  }
}

TEST(MapFiles, WhichRegionListsTheMapsAndEachRowOpensItsOwnFile) {
  testhost::FreshDataRoot root;
  PlaceMap(root, "My Documents/berlin.tgx");
  PlaceMap(root, "Amsterdam.tgx");
  // In the order of the sorted rows, not of placing: row 0 is Amsterdam in the root, row 1 is
  // berlin.
  const CString expected[] = {u"\\Amsterdam.tgx", u"\\My Documents\\berlin.tgx"};
  for (size_t row = 0; row < 2; ++row) {
    // A new run for each row, so the map opened for row 0 cannot pass for the result of row 1.
    Host::RunProgram(theApp, {}, [&](Host& h) {
      Command(h, ID_FILE_OPEN);
      ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
      EXPECT_EQ(h.Title(), CString(u"Which Region"));
      EXPECT_EQ(Rows(h), (std::vector<CString>{u"Amsterdam", u"berlin"}));
      // Row 0 is selected from the start, so only the pass with row 1 shows that the tapped line
      // decides.
      EXPECT_TRUE(h.List(IDC_PICK_LIST).rows[0].selected);
      ChooseRow(h, row);
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(h.Query<CString>(DocumentPath), expected[row]);
    });
  }
}

// No maps, a cancel, or OK with no line selected: nothing opens and the map view is shown.
TEST(MapFiles, WhichRegionWithoutAChoiceOpensNothing) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    Command(h, ID_FILE_OPEN);
    // The notice is an ordinary row of the list, so the OK below also checks that it is not taken
    // for a file.
    EXPECT_EQ(Rows(h), std::vector<CString>{u"<No map file found>"});
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<int>([] { return Doc()->mapCount; }), 0);
    EXPECT_TRUE(h.Query<bool>([] { return Frame()->IsMapViewActive() != FALSE; }));
  });
  PlaceMap(root, "a.tgx");
  Host::RunProgram(theApp, {}, [&](Host& h) {
    // Asks for another view first; otherwise the check after the cancel could pass just because
    // the map view had never been left.
    Command(h, ID_VIEW_GPS_INFORMATION);
    Command(h, ID_FILE_OPEN);
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_TRUE(h.Query<bool>([] { return Frame()->IsMapViewActive() != FALSE; }));
    Command(h, ID_FILE_OPEN);
    // The list opens with a line selected, so the selection has to be cleared directly. The cast
    // holds only while the pick list is the topmost dialog.
    h.Do([] { static_cast<CPickListDlg*>(AfxModalStack().back())->list.SetCurSel(-1); });
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<int>([] { return Doc()->mapCount; }), 0);
  });
}

TEST(MapFiles, OpenByNameSearchesCardsFirstAndTheRootBeforeMyDocuments) {
  testhost::FreshDataRoot root;
  PlaceMap(root, "My Documents/x.tgx");
  PlaceMap(root, "Storage Card/My Documents/x.tgx");
  PlaceMap(root, "y.tgx");
  PlaceMap(root, "My Documents/y.tgx");
  PlaceFile(root, "My Documents/broken.tgx", "not a map");
  Host::RunProgram(theApp, {}, [&](Host& h) {
    // The copy on the card wins over \My Documents\x.tgx although it lies in a subfolder of the
    // card.
    EXPECT_EQ(Request(h, ID_OPEN_MAP_BY_NAME, u"x.tgx"), 1);
    EXPECT_EQ(h.Query<CString>(DocumentPath), CString(u"\\Storage Card\\My Documents\\x.tgx"));
    EXPECT_EQ(Request(h, ID_OPEN_MAP_BY_NAME, u"y.tgx"), 1);
    EXPECT_EQ(h.Query<CString>(DocumentPath), CString(u"\\y.tgx"));
    // Missing, or a name that climbs out of the folders searched.
    EXPECT_EQ(Request(h, ID_OPEN_MAP_BY_NAME, u"missing.tgx"), 0);
    EXPECT_EQ(Request(h, ID_OPEN_MAP_BY_NAME, u"..\\x.tgx"), 0);
    // This file exists below the root, so the 0 shows that a name containing a folder is refused,
    // not that the file is missing.
    EXPECT_EQ(Request(h, ID_OPEN_MAP_BY_NAME, u"My Documents\\x.tgx"), 0);
    EXPECT_EQ(h.ModalDepth(), 0u);
  });
  // A file found that the document refuses is not reported as opened.
  Host::RunProgram(theApp, {}, [&](Host& h) {
    h.Do([] {
      CMapView* view = Frame()->MapView();
      view->pendingMapName = u"broken.tgx";
      view->mapOpenResult = -1;
      // Posted, not sent through Request, because the failure ends in a message box; the result is
      // read only after that box is closed.
      Frame()->PostMessage(WM_COMMAND, ID_OPEN_MAP_BY_NAME);
    });
    h.Advance(4000);  // two tries, 2000 ms apart
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    h.Tap(h.ControlCentre(IDOK));
    // 0, not the preset -1: the request was answered, and as a failure.
    EXPECT_EQ(h.Query<int>([] { return Frame()->MapView()->mapOpenResult; }), 0);
  });
}

TEST(MapFiles, OpenByPathTakesAReadableMap) {
  testhost::FreshDataRoot root;
  PlaceMap(root, "Maps/z.tgx");
  Host::RunProgram(theApp, {}, [&](Host& h) {
    EXPECT_EQ(Request(h, ID_OPEN_MAP_BY_PATH, u"\\Maps\\missing.tgx"), 0);
    EXPECT_EQ(h.ModalDepth(), 0u);
    // The folder Maps is named in the request itself; the open by path takes it as given.
    EXPECT_EQ(Request(h, ID_OPEN_MAP_BY_PATH, u"\\Maps\\z.tgx"), 1);
    EXPECT_EQ(h.Query<CString>(DocumentPath), CString(u"\\Maps\\z.tgx"));
  });
}

TEST(MapFiles, ListOfOpenedMapsMostRecentFirstAndOnlyWithMaps) {
  testhost::FreshDataRoot root;
  PlaceMap(root, "a.tgx");
  PlaceMap(root, "My Documents/b.tgx");
  Host::RunProgram(theApp, {}, [&](Host& h) {
    Command(h, ID_MAPS_LIST);
    EXPECT_EQ(h.ModalDepth(), 0u);  // disabled without maps
    h.Do([] {
      theApp.OpenDocumentFile(u"\\a.tgx");
      theApp.OpenDocumentFile(u"\\My Documents\\b.tgx");
    });
    Command(h, ID_MAPS_LIST);
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(h.Title(), CString(u"List of Opened Map(s)"));
    // b was opened last and comes first. These rows show the file name with its extension and
    // without its folder, unlike the rows of "Which Region".
    EXPECT_EQ(Rows(h), (std::vector<CString>{u"b.tgx", u"a.tgx"}));
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.Query<int>([] { return Doc()->mapCount; }), 2);
  });
}

TEST(MapFiles, CloseMapsReleasesTheMapsAndWhitensTheMapArea) {
  testhost::FreshDataRoot root;
  PlaceMap(root, "a.tgx");
  Host::RunProgram(theApp, {"\\a.tgx"}, [&](Host& h) {
    Command(h, ID_VIEW_GPS_INFO);
    // Every value starts different from what the checks below expect, so each check proves a
    // reset. The route counts are set without any route records.
    h.Do([] {
      Doc()->favoritesShown = 1;
      autoOpenCounter = -600;
      CMapView* view = Frame()->MapView();
      view->routeState.routeCount = 12;
      view->routeState.stopCount = 2;
      view->places.pois.shown = view->places.trafficShown = view->places.tripTraceShown = 1;
    });
    // Must exist before the command is sent, or the drawing done while closing would not be
    // recorded.
    ui::DrawRecorder recorder;
    Command(h, ID_MAPS_CLOSE);
    EXPECT_TRUE(h.Query<bool>([] { return Frame()->IsMapViewActive() != FALSE; }));
    EXPECT_EQ(h.Query<int>([] { return Doc()->mapCount; }), 0);
    EXPECT_TRUE(h.Query<bool>([] { return Doc()->reader == nullptr && Doc()->route == nullptr; }));
    EXPECT_EQ(h.Query<int>([] { return Doc()->favoritesShown; }), 0);
    EXPECT_EQ(h.Query<int>([] { return autoOpenCounter; }), 20);
    EXPECT_TRUE(h.Query<bool>([] {
      const CMapView* view = Frame()->MapView();
      return view->routeState.routeCount == 0 && view->routeState.stopCount == 0 && !view->places.pois.shown &&
             !view->places.trafficShown && !view->places.tripTraceShown;
    }));
    const CRect client = h.Query<CRect>([] {
      CRect r;
      Frame()->MapView()->GetClientRect(r);
      return r;
    });
    bool whitened = false;
    // Other blits may be recorded too; one white blit that covers exactly the client area is
    // enough, a partial one does not count.
    for (const ui::DrawCall& call : recorder.Of(ui::DrawKind::Blit))
      whitened |= call.rop == WHITENESS && call.rect == client;
    EXPECT_TRUE(whitened);
  });
}

TEST(MapFiles, DeleteMapRefusesAnOpenMapAndAsksFirst) {
  const char* companions[] = {"My Documents/m.inx", "My Documents/m.FUEL", "My Documents/m.hotel"};
  const struct {
    bool open;
    bool yes;
    bool deleted;
  } cases[] = {{true, true, false}, {false, false, false}, {false, true, true}};
  for (const auto& c : cases) {
    // A fresh root for each case, so a deletion in one cannot affect the files of the next.
    testhost::FreshDataRoot root;
    PlaceMap(root, "My Documents/m.tgx");
    // Comes after PlaceMap, whose copy would throw on an m.inx already there. The mixed-case
    // extensions must go with the map as well.
    for (const char* f : companions) PlaceFile(root, f);
    // Shares the first letter but not the whole name, so it must survive; deleting everything that
    // starts with "m" would fail the last check.
    PlaceFile(root, "My Documents/m2.inx");
    Host::RunProgram(
        theApp, c.open ? std::vector<std::string>{"\\My Documents\\m.tgx"} : std::vector<std::string>{}, [&](Host& h) {
          Command(h, ID_MAPS_DELETE);
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.Title(), CString(u"Delete Map"));
          EXPECT_EQ(Rows(h), std::vector<CString>{u"\\My Documents\\m.tgx"});
          h.Tap(h.ControlCentre(IDOK));
          // The refusal and the question use the same dialog, so only the text tells them apart.
          ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
          // The edit control keeps the line breaks without their '\r'.
          const CString text = h.ControlText(IDC_MESSAGE_TEXT);
          if (c.open) {
            EXPECT_EQ(text, CString(u"Map file:\n\\My Documents\\m.tgx\nis already opened. Please close this map "
                                    u"and then try again."));
            h.Tap(h.ControlCentre(IDOK));
          } else {
            EXPECT_EQ(text, CString(u"Do you want to delete map:\n\\My Documents\\m.tgx"));
            h.Tap(h.ControlCentre(c.yes ? IDOK : IDCANCEL));
          }
          EXPECT_EQ(h.ModalDepth(), 0u);
        });
    // Checked on the host's disk after the program has ended.
    EXPECT_EQ(std::filesystem::exists(root.Path() / "My Documents/m.tgx"), !c.deleted);
    for (const char* f : companions) EXPECT_EQ(std::filesystem::exists(root.Path() / f), !c.deleted) << f;
    EXPECT_TRUE(std::filesystem::exists(root.Path() / "My Documents/m2.inx"));
  }
}

}  // namespace
