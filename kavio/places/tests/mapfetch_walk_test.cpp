// Mapfetch on the running program against the loopback server: the two menus, where to
// store, the space check, the overwrite question, the two downloads with their bar, every
// way a transfer can go wrong (each leaves the map the user had), and the new map opened and
// routed along a corridor.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "address/tests/keypad_typing.h"
#include "file_size_limit.h"
#include "frame/kavio_app.h"
#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "kill_harness.h"
#include "loopback_server.h"
#include "online_replies.h"
#include "platform/device_paths.h"
#include "platform/disk_space.h"
#include "platform/http.h"
#include "resources/resource.h"
#include "temp_root.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_layout.h"

using testhost::Host;

namespace {

namespace fs = std::filesystem;

// The program takes this name from the area or corridor reply. The download routes and the
// expected messages spell the same name out literally, so a change here alone would leave those
// requests without a route.
constexpr const char* kNewName = "Uusi";
// Neither this text nor the old index resembles the served files, so comparing a file's contents
// after a download tells whether it was kept or replaced.
constexpr const char* kOldMap = "the map the user had";
constexpr const char* kOldIndex = "its index";
// A point in the town layout's own coordinates. AreaReplyText and the corridor walk both pass it
// through townmap::at, so the reply's destination and the expected one come from the same source.
constexpr double kDestination[2] = {500, 600};
// Host time to advance, once the download dialog is up, for its start timer to fire.
constexpr int kStartDelayMs = 500;
// A bound on the polling loops, so a stuck download fails a later check instead of hanging the
// run. With 10 ms advanced and 5 ms slept a round, 400 rounds give the program 4000 ms of its own
// time and at least 2 seconds of real time.
constexpr int kSettleTries = 400;
// The transfer reads in pieces of 64 KiB: a map of many pieces shows the bar moving.
constexpr size_t kBigMapBytes = 5 << 20;

CMapView* View() { return GetMainFrame()->MapView(); }

// The length is whatever the caller wants announced, and nothing compares it with the body. The
// cut transfers announce a full size here and then send fewer bytes.
std::string Headers(size_t length) {
  return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// A reply in two writes with the server holding before the second.
loopback::Reply HeldAt(const std::string& body, size_t cut) {
  // Content-Length counts the whole body although only its first `cut` bytes leave at once, so the
  // client knows that more is due and keeps waiting.
  loopback::Reply reply;
  reply.pieces = {Headers(body.size()) + body.substr(0, cut), body.substr(cut)};
  // An index into the pieces: piece 0 carries the headers and the first bytes, and piece 1 goes
  // out after server.Release(). A test has to call Release once for each held reply it wants
  // finished.
  reply.holdBefore = 1;
  return reply;
}

// The test framework builds a new fixture for each test, so the town folder, the server with its
// request log and the file contents start afresh. Tests add their routes and files before
// RunProgram and afterwards compare the folder and the request log with what they expect.
class MapfetchWalk : public ::testing::Test {
 protected:
  // The settings must be on disk before RunProgram, because the program finds the loopback
  // server's port, the user and the region through them. The server member already exists at this
  // point, so its port is known.
  void SetUp() override {
    // Set again for each test, so the silent-server walk can raise the second value without
    // affecting the tests that follow it.
    platform::SetHttpTimeouts({2000, 2000});
    map = ReadFile(KAVIO_SAMPLE_MAP);
    index = ReadFile(fs::path(KAVIO_SAMPLE_MAP).replace_extension(".inx"));
    // The zero bytes bring the size to exactly kBigMapBytes. The sample map must not be larger
    // than that: the subtraction is unsigned and would wrap to a huge count.
    bigMap = map + std::string(kBigMapBytes - map.size(), '\0');
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any test body starts the program. The region indices 0 and 4 are what the expected
    // request lines show as country=USA and state=CA.
    std::ofstream(town.root.Path() / "registry.ini")
        << "[Software\\Brisel\\Kavio\\Settings]\nEmail_ID=sz:\"driver\"\nPassword=sz:\"secret\"\n"
        << "CountryIndex=dword:0\nStateIndex=dword:4\nOnlineMap0=sz:\"127.0.0.1:" << server.Port() << "\"\n";
  }
  // Both settings live outside the fixture and would carry over into the next test, which would
  // then meet a full disk or a pick list with extra rows.
  void TearDown() override {
    platform::SetFreeSpaceForTests(std::nullopt);
    platform::SetStorageCards({u"Storage Card"});
  }

  fs::path Documents() const { return town.root.Path() / "My Documents"; }
  // The extension is used as given, letter case included. The downloaded pair is looked for as
  // .TGX and .INX; the walk with a lower-case pair builds its paths from Documents() instead.
  fs::path NewFile(const char* extension) const { return Documents() / (std::string(kNewName) + extension); }

  // The size is text rather than a number so that the failing cases can announce "abc" or "-1".
  // Map units become degrees at 134217728 units to 180 degrees: a coordinate of 67108864 gives 90.
  std::string AreaReplyText(const std::string& name, const std::string& size) const {
    const BinPoint to = townmap::at(kDestination[0], kDestination[1]);
    return replies::AreaReply(name, size, replies::Degrees(to.y * 180.0 / 134217728.0),
                              replies::Degrees(to.x * 180.0 / 134217728.0)) +
           "further lines the program never needs\r\n";
  }
  // For downloads in which the server does nothing wrong: the announced size is the map's true
  // size. GetArea and GetCorridor are registered without a query and answer whatever query the
  // program adds, while the download routes include theirs so that the map and the index get
  // different replies.
  void ServeWholeMap() {
    server.On("/TervoCorridor/GetArea.aspx", loopback::Ok(AreaReplyText(kNewName, std::to_string(map.size()))));
    server.On("/TervoCorridor/GetCorridor.aspx", loopback::Ok(AreaReplyText(kNewName, std::to_string(map.size()))));
    server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.TGX", loopback::Ok(map));
    server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.INX", loopback::Ok(index));
  }
  // With the old map in place a download stops at the overwrite question, so a test that calls
  // this has to answer it. Without the pair the transfer starts straight after the area reply.
  void PlaceOldPair() {
    WriteFile(NewFile(".TGX"), kOldMap);
    WriteFile(NewFile(".INX"), kOldIndex);
  }
  // What "My Documents" holds besides the sample town: names only.
  std::vector<std::string> OtherFiles() const {
    // Tests compare this list exactly, so a leftover such as a .part or .kavio-previous file fails
    // them even when the maps themselves are right.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Documents())) {
      const std::string name = entry.path().filename().string();
      // The names are matched whole: "lehtola.tgx" is skipped, but "lehtola.tgx.kavio-previous" is
      // listed, which the rollback walk relies on to show that nothing of the commit is left.
      if (name != "lehtola.tgx" && name != "lehtola.inx" && name != "EUR" && name != "registry.ini")
        names.push_back(name);
    }
    // Directory order is unspecified. The sort is by byte value, so upper case comes before lower
    // case and the expected lists put "Uusi.TGX" ahead of "holiday-video.mp4.part".
    std::sort(names.begin(), names.end());
    return names;
  }

  kaviotest::SampleTown town;
  loopback::Server server;
  std::string map, index;
  std::string bigMap;  // the sample map with what the reader never reads after it
};

// Hidden and empty buttons are left out, so a position in the result need not be the item number
// that TapMenuItem takes.
std::vector<std::string> MenuTexts(Host& h) {
  std::vector<std::string> texts;
  for (int i = 0; i < 4; ++i) {
    if (!h.ControlVisible(IDC_MENU_ITEM_FIRST + i)) continue;
    const std::string text = h.ControlText(IDC_MENU_ITEM_FIRST + i).ToUtf8();
    if (!text.empty()) texts.push_back(text);
  }
  return texts;
}

// The item counts from 0 by button id, the first button being IDC_MENU_ITEM_FIRST.
void TapMenuItem(Host& h, int item) { h.Tap(h.ControlCentre(IDC_MENU_ITEM_FIRST + item)); }

// Posted rather than sent, so the lambda returns before the command runs and the modal menu does
// not open inside it.
void StartMapfetch(Host& h) {
  h.Do([] { View()->PostMessage(WM_COMMAND, ID_MAPFETCH); });
}

// Runs until the download dialog has ended or something else (a message) is in front of it.
void Settle(Host& h) {
  // Two clocks have to move: Advance runs the program's timers, and the sleep gives the transfer
  // and the server real time. Running out of tries is not reported here, so callers check the
  // dialog in front or the modal depth. With no download dialog on top it returns at once.
  for (int i = 0; i < kSettleTries && h.TopDialogId() == IDD_MAP_DOWNLOAD; ++i) {
    h.Advance(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The pick list "Save the map to" accepted on its first row, then the start timer.
void SaveToFirstRow(Host& h) {
  // A failed ASSERT in a helper leaves the helper but not the test, so the caller's own checks
  // still run afterwards.
  ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
  // The first row is main memory when there is no storage card, and the first card otherwise.
  h.Tap(h.ControlCentre(IDOK));
  ASSERT_EQ(h.TopDialogId(), IDD_MAP_DOWNLOAD);
  // After this the area request is under way. The silent-server walk depends on it, as it goes on
  // to cancel the area request without advancing the clock again.
  h.Advance(kStartDelayMs);
}

// Item 1 is Area Map, and item 2 of the next menu takes the centre of the view as the place. It
// leaves the "Save the map to" list on top for SaveToFirstRow.
void AreaAtMapCentre(Host& h) {
  StartMapfetch(h);
  TapMenuItem(h, 1);
  TapMenuItem(h, 2);
}

// Waits (in real time) until the bar has moved to at least `percent`.
int BarReaches(Host& h, int percent) {
  // Returned when no dialog or no progress bar was found. The last position seen is returned even
  // if the target was not reached, so callers must compare the result themselves.
  int pos = -1;
  for (int i = 0; i < kSettleTries; ++i) {
    pos = h.Query<int>([] {
      // The bar is looked up afresh in the topmost modal dialog each round, because a message may
      // cover the download dialog or the dialog may close while this waits.
      CWnd* bar = AfxModalStack().empty() ? nullptr : AfxModalStack().back()->GetDlgItem(IDC_DOWNLOAD_PROGRESS);
      return bar ? static_cast<CProgressCtrl*>(bar)->GetPos() : -1;
    });
    // With a target of 0 this stops at the first position read, which makes BarReaches(h, 0) a
    // plain reading of the bar.
    if (pos >= percent) break;
    h.Advance(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pos;
}

std::string MessageText(Host& h) {
  std::string text = h.ControlText(IDC_MESSAGE_TEXT).ToUtf8();
  // Carriage returns are dropped so that expected texts can be written with a bare \n.
  std::erase(text, '\r');
  return text;
}

constexpr const char* kDone = "Map downloaded:\n\\My Documents\\Uusi.TGX";

// The message that ends a download, acknowledged; empty when another is in front.
std::string AcknowledgeDone(Host& h) {
  // Any other message stays open and untouched, so a caller that gets an empty string can still
  // read and close it, as the resumption walk does.
  if (h.TopDialogId() != IDD_MESSAGE || !MessageText(h).starts_with("Map downloaded:")) return {};
  // Read before the tap, since the message is gone afterwards.
  const std::string text = MessageText(h);
  h.Tap(h.ControlCentre(IDOK));
  Settle(h);
  return text;
}

// Three passes in one run: the corridor menu cancelled, the storage list cancelled, and then a
// whole download. The first two must send nothing, which is why the request count at the end is
// still three.
TEST_F(MapfetchWalk, MenusStorageAndAnAreaMapAtTheMapCentreOpened) {
  ServeWholeMap();
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    StartMapfetch(h);
    ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
    EXPECT_EQ(MenuTexts(h), (std::vector<std::string>{"Corridor Map", "Area Map"}));
    TapMenuItem(h, 0);
    EXPECT_EQ(MenuTexts(h), (std::vector<std::string>{"City Name", "Zip/Postal Code"}));
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);

    AreaAtMapCentre(h);
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(h.Title().ToUtf8(), "Save the map to");
    const Host::ListState rows = h.List(IDC_PICK_LIST);
    ASSERT_EQ(rows.rows.size(), 1u);  // no storage card
    EXPECT_EQ(rows.rows[0].text.Left(13).ToUtf8(), "Main Memory (") << rows.rows[0].text.ToUtf8();
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_TRUE(server.Requests().empty());

    // Taken before the download, while the view still shows the old map: the request must carry
    // the centre as it was at this moment, formatted the same way.
    CString latitude, longitude;
    h.Do([&] { View()->FormatViewCentreDegrees(latitude, longitude); });
    AreaAtMapCentre(h);
    SaveToFirstRow(h);
    Settle(h);
    EXPECT_EQ(AcknowledgeDone(h), kDone);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Title(), CString(u"Kavio"));  // the dialog's title went with it
    EXPECT_TRUE(ReadFile(NewFile(".TGX")) == map);
    EXPECT_TRUE(ReadFile(NewFile(".INX")) == index);
    EXPECT_EQ(OtherFiles(), (std::vector<std::string>{"Uusi.INX", "Uusi.TGX"}));
    const auto* doc = dynamic_cast<CKavio6Doc*>(View()->GetDocument());
    ASSERT_EQ(doc->mapCount, 1);
    // The document holds the path with a lower-case .tgx although the file was stored as .TGX.
    EXPECT_EQ(doc->mapPaths[0].ToUtf8(), "\\My Documents\\Uusi.tgx");

    const std::vector<loopback::Request> requests = server.Requests();
    // The area, the map and the index, in that order.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].line,
              "GET /TervoCorridor/GetArea.aspx?U=driver&PW=C1D89BA16357&country=USA&state=CA"
              "&city=&zip=&addr=&xstr=&kavio=7.00&style=Exact&radius=5.0&lat=" +
                  latitude.ToUtf8() + "&lon=" + longitude.ToUtf8() + " HTTP/1.0");
    for (const loopback::Request& r : requests) EXPECT_EQ(r.Header("User-Agent"), "Tervo Maps");
  });
}

// Answers the overwrite question for the old pair with yes; the transfer starts.
void AnswerOverwrite(Host& h) {
  ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
  EXPECT_EQ(MessageText(h), "Map file:\n\\My Documents\\Uusi.TGX\nexists. Overwrite?");
  // There is no Settle here because the walks that watch the bar or cancel need the transfer still
  // running when this returns.
  h.Tap(h.ControlCentre(IDOK));
}

// All the cases run in one program session, so each failure must also leave the program fit for
// the next download.
TEST_F(MapfetchWalk, EveryFailedTransferLeavesTheOldPairAndNothingElse) {
  const std::string size = std::to_string(map.size());
  // Used for two different losses. Sent under the full Content-Length, the HTTP transfer itself is
  // broken off; sent through loopback::Ok, the transfer completes and the size in the area reply
  // is what shows that bytes are missing.
  const std::string half = map.substr(0, map.size() / 2);
  const struct {
    const char* what;
    std::string area;
    // Cases that fail at the area reply still get a good map and index, so a reply accepted by
    // mistake would replace the old pair and be caught by the file checks.
    loopback::Reply mapReply;
    loopback::Reply indexReply;
    bool asks;            // the reply is well formed: the overwrite question comes
    std::string message;  // shown at the end; empty: none
  } cases[] = {
      {"three fields", "Uusi|" + size + "|61.0\r\n", loopback::Ok(map), loopback::Ok(index), false, ""},
      {"bad name", AreaReplyText("..\\x", size), loopback::Ok(map), loopback::Ok(index), false, ""},
      {"slash in the name", AreaReplyText("a/b", size), loopback::Ok(map), loopback::Ok(index), false, ""},
      {"size abc", AreaReplyText(kNewName, "abc"), loopback::Ok(map), loopback::Ok(index), false, ""},
      {"size 0", AreaReplyText(kNewName, "0"), loopback::Ok(map), loopback::Ok(index), false, ""},
      {"size -1", AreaReplyText(kNewName, "-1"), loopback::Ok(map), loopback::Ok(index), false, ""},
      {"server error", replies::ErrorReply("No map for this place") + "\r\n", loopback::Ok(map), loopback::Ok(index),
       false, "No map for this place"},
      {"map 404", AreaReplyText(kNewName, size), loopback::Ok("gone", 404), loopback::Ok(index), true,
       "Open Request Error"},
      {"map cut by the connection", AreaReplyText(kNewName, size),
       loopback::Reply{{Headers(map.size()) + half}, -1, loopback::Reply::Ending::kClose, false}, loopback::Ok(index),
       true, "Could not read data from server"},
      {"map shorter than announced", AreaReplyText(kNewName, size), loopback::Ok(half), loopback::Ok(index), true,
       "Could not read data from server"},
      {"index cut", AreaReplyText(kNewName, size), loopback::Ok(map),
       loopback::Reply{
           {Headers(index.size()) + index.substr(0, index.size() / 2)}, -1, loopback::Reply::Ending::kReset, false},
       true, "Could not read data from server"},
      {"empty map", AreaReplyText(kNewName, size), loopback::Ok(""), loopback::Ok(index), true,
       "Could not read data from server"},
      {"empty index", AreaReplyText(kNewName, size), loopback::Ok(map), loopback::Ok(""), true,
       "Could not read data from server"},
      {"empty index without a length", AreaReplyText(kNewName, size), loopback::Ok(map),
       loopback::Reply{{"HTTP/1.0 200 OK\r\n\r\n"}, -1, loopback::Reply::Ending::kClose, false}, true,
       "Could not read data from server"},
      {"index whole by its length but short", AreaReplyText(kNewName, size), loopback::Ok(map),
       loopback::Ok(index.substr(0, index.size() / 2)), true, "Could not read data from server"},
      {"map whole by its length but no map", AreaReplyText(kNewName, size), loopback::Ok(std::string(map.size(), 'x')),
       loopback::Ok(index), true, "Could not read data from server"},
      {"index shorter than announced", AreaReplyText(kNewName, size), loopback::Ok(map),
       loopback::Reply{{Headers(index.size()) + index.substr(0, 100)}, -1, loopback::Reply::Ending::kClose, false},
       true, "Could not read data from server"},
  };
  PlaceOldPair();
  // The handlers hold a reference to this and read it when a request arrives, so one set of routes
  // serves all the rows. It moves on after the dialogs of the previous attempt have closed.
  size_t current = 0;
  server.On("/TervoCorridor/GetArea.aspx", [&](const loopback::Request&) { return loopback::Ok(cases[current].area); });
  server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.TGX",
            [&](const loopback::Request&) { return cases[current].mapReply; });
  server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.INX",
            [&](const loopback::Request&) { return cases[current].indexReply; });
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    for (current = 0; current < std::size(cases); ++current) {
      SCOPED_TRACE(cases[current].what);
      AreaAtMapCentre(h);
      SaveToFirstRow(h);
      Settle(h);
      if (cases[current].asks) {
        AnswerOverwrite(h);
        Settle(h);
      }
      // A row without a message ends quietly. The modal depth of 0 checked below is what shows
      // that no dialog was left open.
      if (!cases[current].message.empty()) {
        ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
        EXPECT_EQ(MessageText(h), cases[current].message);
        h.Tap(h.ControlCentre(IDOK));
        Settle(h);
      }
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(ReadFile(NewFile(".TGX")), kOldMap);
      EXPECT_EQ(ReadFile(NewFile(".INX")), kOldIndex);
      EXPECT_EQ(OtherFiles(), (std::vector<std::string>{"Uusi.INX", "Uusi.TGX"}));
      const auto* doc = dynamic_cast<CKavio6Doc*>(View()->GetDocument());
      // The town's map is still the open one, so a failed transfer does not switch maps either.
      EXPECT_EQ(doc->mapPaths[0].ToUtf8(), "\\My Documents\\lehtola.tgx");
    }
    // Declining the question downloads nothing.
    current = 7;
    const size_t before = server.Requests().size();
    AreaAtMapCentre(h);
    SaveToFirstRow(h);
    Settle(h);
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    h.Tap(h.ControlCentre(IDCANCEL));
    Settle(h);
    EXPECT_EQ(h.ModalDepth(), 0u);
    // The one new request is the area's. The map is not asked for until the question is answered
    // with yes.
    EXPECT_EQ(server.Requests().size(), before + 1);
  });
}

// Both files arrived whole but the map cannot take its place (a folder holds its name): the
// index, whose rename comes first, goes back to the one the user had.
TEST_F(MapfetchWalk, AMapThatCannotBeRenamedInKeepsTheOldIndex) {
  ServeWholeMap();
  // A file cannot be renamed over a directory, so both transfers succeed and the failure comes at
  // the last step. A folder under the map's name does not bring the overwrite question, hence no
  // AnswerOverwrite in this walk.
  fs::create_directories(NewFile(".TGX"));
  WriteFile(NewFile(".INX"), kOldIndex);
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    AreaAtMapCentre(h);
    SaveToFirstRow(h);
    Settle(h);
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_EQ(MessageText(h), "Could not create file:\n\\My Documents\\Uusi.TGX\nIt may be opened already.");
    h.Tap(h.ControlCentre(IDOK));
    Settle(h);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(ReadFile(NewFile(".INX")), kOldIndex);
    EXPECT_TRUE(fs::is_directory(NewFile(".TGX")));
    EXPECT_EQ(OtherFiles(), (std::vector<std::string>{"Uusi.INX", "Uusi.TGX"}));
  });
}

TEST_F(MapfetchWalk, ALongerMapIsAcceptedAndTheBarStartsAgainForTheIndex) {
  PlaceOldPair();
  // 5000 bytes more than the area reply announces. A longer map is stored in full, unlike a
  // shorter one, which counts as a failed read.
  const std::string longer = bigMap + std::string(5000, 'x');
  server.On("/TervoCorridor/GetArea.aspx", loopback::Ok(AreaReplyText(kNewName, std::to_string(bigMap.size()))));
  // Six tenths of the longer map is 3148728 bytes, about 60 percent of the announced 5242880, so
  // the bar has to rest between 55 and 65 while the server holds.
  server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.TGX",
            HeldAt(longer, longer.size() * 6 / 10));
  loopback::Reply heldIndex;
  // The first piece is headers alone, so no byte of the index has arrived while the server holds
  // and the bar must stand at 0.
  heldIndex.pieces = {Headers(index.size()), index};
  heldIndex.holdBefore = 1;
  server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.INX", heldIndex);
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    AreaAtMapCentre(h);
    SaveToFirstRow(h);
    Settle(h);
    AnswerOverwrite(h);
    const int midway = BarReaches(h, 55);
    EXPECT_GE(midway, 55);
    EXPECT_LE(midway, 65);
    EXPECT_NE(h.ControlText(IDC_DOWNLOAD_TEXT).ToUtf8().find("\\My Documents\\Uusi.TGX"), std::string::npos);
    server.Release();
    // The third request is the index's. Reading the bar before it arrived could still show the end
    // of the map's transfer.
    for (int i = 0; i < kSettleTries && server.Requests().size() < 3; ++i) {
      h.Advance(10);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A bar not started again would still show the map's progress here.
    EXPECT_EQ(BarReaches(h, 0), 0);
    server.Release();
    Settle(h);
    EXPECT_EQ(AcknowledgeDone(h), kDone);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_TRUE(ReadFile(NewFile(".TGX")) == longer);
    EXPECT_TRUE(ReadFile(NewFile(".INX")) == index);
  });
}

// The replies carry no ETag, and no .part file is expected beside the old pair. The resumption
// walk, whose server sends an ETag, does expect one after a cut.
TEST_F(MapfetchWalk, CancelMidTransferKeepsTheOldPair) {
  PlaceOldPair();
  server.On("/TervoCorridor/GetArea.aspx", loopback::Ok(AreaReplyText(kNewName, std::to_string(bigMap.size()))));
  server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.TGX",
            HeldAt(bigMap, bigMap.size() / 2));
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    AreaAtMapCentre(h);
    SaveToFirstRow(h);
    Settle(h);
    AnswerOverwrite(h);
    // Half of the map is sent before the hold, so 40 is reached for certain and the cancel falls
    // in the middle of the transfer.
    EXPECT_GE(BarReaches(h, 40), 40);
    h.Tap(h.ControlCentre(IDCANCEL));
    Settle(h);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Title(), CString(u"Kavio"));
    // The held half is let go after the cancel; the checks that follow show it no longer reaches
    // the files.
    server.Release();
    EXPECT_EQ(ReadFile(NewFile(".TGX")), kOldMap);
    EXPECT_EQ(ReadFile(NewFile(".INX")), kOldIndex);
    EXPECT_EQ(OtherFiles(), (std::vector<std::string>{"Uusi.INX", "Uusi.TGX"}));
    // The area and the map. The index is not requested after a cancel.
    EXPECT_EQ(server.Requests().size(), 2u);
  });
}

TEST_F(MapfetchWalk, SpaceAtEqualKilobytesAndOneShort) {
  ServeWholeMap();
  // Sizes are compared in whole kilobytes, rounded down. A map of 100500 bytes needs 98 KB: with
  // 100351 bytes free the message says 97 KB and refuses, and with 100352 the download goes ahead.
  const uint64_t neededKb = map.size() / 1024;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    platform::SetFreeSpaceForTests(neededKb * 1024 - 1);
    AreaAtMapCentre(h);
    SaveToFirstRow(h);
    Settle(h);
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_EQ(MessageText(h), "Space available: " + std::to_string(neededKb - 1) + " KB\nSpace needed: " +
                                  std::to_string(neededKb) + " KB\n\nPlease get more space and try again.");
    h.Tap(h.ControlCentre(IDOK));
    Settle(h);
    EXPECT_EQ(h.ModalDepth(), 0u);
    // A refusal for lack of space leaves no partial file behind.
    EXPECT_TRUE(OtherFiles().empty());

    platform::SetFreeSpaceForTests(neededKb * 1024);
    AreaAtMapCentre(h);
    SaveToFirstRow(h);
    Settle(h);
    EXPECT_EQ(AcknowledgeDone(h), kDone);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Title(), CString(u"Kavio"));  // the dialog's title went with it
    EXPECT_TRUE(ReadFile(NewFile(".TGX")) == map);
  });
}

TEST_F(MapfetchWalk, TwoCardsListedAndTheChosenCardGetsMyDocuments) {
  ServeWholeMap();
  fs::create_directories(town.root.Path() / "Card A");
  // This card already has the folder in lower case, while Card A has none. The first row is
  // chosen, so the download has to create "My Documents" on Card A.
  fs::create_directories(town.root.Path() / "Card B" / "my documents");
  platform::SetStorageCards({u"Card A", u"Card B"});
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    AreaAtMapCentre(h);
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    const Host::ListState rows = h.List(IDC_PICK_LIST);
    ASSERT_EQ(rows.rows.size(), 3u);
    EXPECT_EQ(rows.rows[0].text.Left(8).ToUtf8(), "Card A (");
    EXPECT_EQ(rows.rows[1].text.Left(8).ToUtf8(), "Card B (");
    // Cards come first in the order they were set, and main memory is last.
    EXPECT_EQ(rows.rows[2].text.Left(13).ToUtf8(), "Main Memory (");
    h.Tap(h.ControlCentre(IDOK));
    h.Advance(kStartDelayMs);
    Settle(h);
    EXPECT_EQ(AcknowledgeDone(h), "Map downloaded:\n\\Card A\\My Documents\\Uusi.TGX");
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_TRUE(ReadFile(town.root.Path() / "Card A" / "My Documents" / "Uusi.TGX") == map);
    EXPECT_TRUE(ReadFile(town.root.Path() / "Card A" / "My Documents" / "Uusi.INX") == index);
    // With a card chosen, nothing may be written to main memory.
    EXPECT_TRUE(OtherFiles().empty());
    const auto* doc = dynamic_cast<CKavio6Doc*>(View()->GetDocument());
    EXPECT_EQ(doc->mapPaths[0].ToUtf8(), "\\Card A\\My Documents\\Uusi.tgx");
  });
}

// The corridor runs from the view's centre to a place known by its postal code. The request
// therefore leaves dLat and dLon empty, and the destination of the route comes from the reply.
TEST_F(MapfetchWalk, ACorridorByPostalCodeOpensTheNewMapAndRoutesToTheRepliesPoint) {
  ServeWholeMap();
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    CString latitude, longitude;
    h.Do([&] { View()->FormatViewCentreDegrees(latitude, longitude); });
    StartMapfetch(h);
    TapMenuItem(h, 0);
    // Item 1 is Zip/Postal Code. The region menu comes before the keypad, and its item 0 keeps the
    // stored region.
    TapMenuItem(h, 1);
    ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);  // the region: kept
    TapMenuItem(h, 0);
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    keypad::TypeOnKeys(h, u"90210");
    h.Tap(h.ControlCentre(IDOK));
    SaveToFirstRow(h);
    Settle(h);
    EXPECT_EQ(AcknowledgeDone(h), kDone);
    EXPECT_EQ(h.ModalDepth(), 0u);

    const std::vector<loopback::Request> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].line,
              "GET /TervoCorridor/GetCorridor.aspx?U=driver&PW=C1D89BA16357&country=USA&state=CA"
              "&city=&zip=90210&addr=&xstr=&kavio=7.00&style=Exact&radius=0.5&rev=0&oLat=" +
                  latitude.ToUtf8() + "&oLon=" + longitude.ToUtf8() + "&dLat=&dLon= HTTP/1.0");
    const auto* doc = dynamic_cast<CKavio6Doc*>(View()->GetDocument());
    ASSERT_EQ(doc->mapCount, 1);
    EXPECT_EQ(doc->mapPaths[0].ToUtf8(), "\\My Documents\\Uusi.tgx");
    const RouteState& route = View()->routeState;
    EXPECT_GT(route.routeCount, 0);
    ASSERT_GT(route.destination.count, 0);
    // The reply carried this point as degrees in text and the program then moved it onto a road,
    // so equality cannot be expected. The limit below is 2000 map units, x and y differences
    // added, or about 0.0027 degrees.
    const BinPoint to = townmap::at(kDestination[0], kDestination[1]);
    // The destination snaps to the nearest road of the reply's point.
    EXPECT_LT(std::abs(route.destination.point.x - to.x) + std::abs(route.destination.point.y - to.y), 2000);
  });
}

// The question and the end name the map file as it is on the disk, whatever letter case the
// reply gave; the end says what went with the old map: a corridor's route takes the old
// route's place, an area map leaves none.
TEST_F(MapfetchWalk, TheEndNamesTheFileOnTheDiskAndWhatWentWithTheOldMap) {
  ServeWholeMap();
  WriteFile(Documents() / "uusi.tgx", kOldMap);
  WriteFile(Documents() / "uusi.inx", kOldIndex);
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    // AnswerOverwrite cannot be used here, because it expects the upper-case name from the reply.
    const auto overwrite = [&] {
      Settle(h);
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
      EXPECT_EQ(MessageText(h), "Map file:\n\\My Documents\\uusi.tgx\nexists. Overwrite?");
      h.Tap(h.ControlCentre(IDOK));
      Settle(h);
    };
    StartMapfetch(h);
    TapMenuItem(h, 0);
    TapMenuItem(h, 1);
    TapMenuItem(h, 0);
    keypad::TypeOnKeys(h, u"90210");
    h.Tap(h.ControlCentre(IDOK));
    SaveToFirstRow(h);
    overwrite();
    EXPECT_EQ(AcknowledgeDone(h), "Map downloaded:\n\\My Documents\\uusi.tgx");
    EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);

    // The corridor download has just replaced the old map and set a route, so this second download
    // meets the question again and has a route to clear.
    AreaAtMapCentre(h);
    SaveToFirstRow(h);
    overwrite();
    EXPECT_EQ(AcknowledgeDone(h), "Map downloaded:\n\\My Documents\\uusi.tgx\nThe route was cleared.");
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    EXPECT_TRUE(ReadFile(Documents() / "uusi.tgx") == map);
    EXPECT_TRUE(ReadFile(Documents() / "uusi.inx") == index);
    // An exact list also shows that no second pair named Uusi was stored beside the lower-case
    // one.
    EXPECT_EQ(OtherFiles(), (std::vector<std::string>{"uusi.inx", "uusi.tgx"}));
  });
}

// A pair commit cut short by a kill, met when the program starts with that map: the old pair
// comes back whole before the map opens, and nothing of the commit is left.
TEST_F(MapfetchWalk, APairCommitCutShortIsRolledBackBeforeTheMapOpens) {
  const fs::path folder = Documents();
  // The old pair is moved aside first, so the writes below do not destroy the contents expected
  // back. The result is the folder as a kill leaves it: new files under the real names, old ones
  // under .kavio-previous and a .kavio-pair file naming both.
  fs::rename(folder / "lehtola.tgx", folder / "lehtola.tgx.kavio-previous");
  fs::rename(folder / "lehtola.inx", folder / "lehtola.inx.kavio-previous");
  WriteFile(folder / "lehtola.tgx", "a new map cut short");
  WriteFile(folder / "lehtola.inx", "a new index");
  WriteFile(folder / "lehtola.tgx.kavio-pair", "lehtola.tgx\nlehtola.inx\n");
  // No download is started. Opening the program on this map is what must trigger the rollback.
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    EXPECT_EQ(h.ModalDepth(), 0u);
    const auto* doc = dynamic_cast<CKavio6Doc*>(View()->GetDocument());
    EXPECT_EQ(doc->mapCount, 1);
  });
  EXPECT_TRUE(ReadFile(folder / "lehtola.tgx") == map);
  EXPECT_TRUE(ReadFile(folder / "lehtola.inx") == index);
  EXPECT_TRUE(OtherFiles().empty());
}

// A map cut twice: each cut keeps what arrived beside the old pair; a retry asks for the
// rest and appends it only under the validator it was fetched with.
TEST_F(MapfetchWalk, ACutTransferIsResumedUnderItsValidatorOnly) {
  PlaceOldPair();
  const std::string area = AreaReplyText(kNewName, std::to_string(bigMap.size()));
  server.On("/TervoCorridor/GetArea.aspx", [&](const loopback::Request&) { return loopback::Ok(area); });
  server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.INX",
            [&](const loopback::Request&) { return loopback::Ok(index); });
  // The handler refers to both this and `cut`, so changing them between attempts changes what the
  // server does next.
  std::string etag = "\"v1\"";
  bool cut = true;
  server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.TGX", [&](const loopback::Request& r) {
    const std::string range = r.Header("Range");
    // Skips the six characters of "bytes=" and stops at the dash: "bytes=2621440-" gives 2621440.
    // The body then holds the rest of the map from there.
    const size_t from = range.empty() ? 0 : std::stoul(range.substr(6));
    const std::string body = bigMap.substr(from);
    std::string head = range.empty() ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 206 Partial Content\r\n";
    if (!range.empty())
      head += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(bigMap.size() - 1) + "/" +
              std::to_string(bigMap.size()) + "\r\n";
    // The length announces the whole rest even when half of it will be sent, which is what makes
    // the client see a cut.
    head += "ETag: " + etag + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    loopback::Reply reply;
    reply.pieces = {head + (cut ? body.substr(0, body.size() / 2) : body)};
    return reply;
  });
  const fs::path keptBytes = Documents() / "Uusi.TGX.part";
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    auto attempt = [&] {
      AreaAtMapCentre(h);
      SaveToFirstRow(h);
      Settle(h);
      AnswerOverwrite(h);
      Settle(h);
      // An attempt may end either way. An empty result with a message still up means a cut, and
      // the text must then be the read error.
      if (AcknowledgeDone(h).empty() && h.TopDialogId() == IDD_MESSAGE) {
        EXPECT_EQ(MessageText(h), "Could not read data from server");
        h.Tap(h.ControlCentre(IDOK));
        Settle(h);
      }
      EXPECT_EQ(h.ModalDepth(), 0u);
    };
    attempt();
    EXPECT_EQ(ReadFile(NewFile(".TGX")), kOldMap);
    // The .part file holds the bytes received, and the .tag file beside it the validator they were
    // fetched under.
    EXPECT_EQ(OtherFiles(), (std::vector<std::string>{"Uusi.INX", "Uusi.TGX", "Uusi.TGX.part", "Uusi.TGX.part.tag"}));
    const std::string first = ReadFile(keptBytes);
    // How much of the sent half was kept is not fixed, so the checks ask for some bytes that form
    // an exact start of the map.
    ASSERT_GT(first.size(), 0u);
    EXPECT_TRUE(first == bigMap.substr(0, first.size()));

    attempt();  // cut again: the rest asked for, the kept bytes grow
    const std::string second = ReadFile(keptBytes);
    // The last request is the map's, since a cut map ends the download before the index is asked
    // for.
    EXPECT_EQ(server.Requests().back().Header("Range"), "bytes=" + std::to_string(first.size()) + "-");
    EXPECT_GT(second.size(), first.size());
    EXPECT_TRUE(second == bigMap.substr(0, second.size()));

    cut = false;
    etag = "\"v2\"";  // the bigMap changed on the server: its 206 is refused, the whole bigMap comes again
    attempt();
    const std::vector<loopback::Request> requests = server.Requests();
    ASSERT_GE(requests.size(), 3u);
    // Counted from the end: the ranged request, the request for the whole map after the new
    // validator was seen, and the index.
    EXPECT_EQ(requests[requests.size() - 3].Header("Range"), "bytes=" + std::to_string(second.size()) + "-");
    EXPECT_EQ(requests[requests.size() - 2].Header("Range"), "");
    EXPECT_TRUE(ReadFile(NewFile(".TGX")) == bigMap);
    EXPECT_TRUE(ReadFile(NewFile(".INX")) == index);
    EXPECT_EQ(OtherFiles(), (std::vector<std::string>{"Uusi.INX", "Uusi.TGX"}));
  });
}

// A resumed transfer ends equal to a whole one: the kept bytes become the bigMap's start where
// they lie (the same file, never read back and copied), and only a 206 that starts right
// after them is appended; one that starts elsewhere is dropped for the whole map.
TEST_F(MapfetchWalk, AResumedMapEqualsAWholeOne) {
  const std::string area = AreaReplyText(kNewName, std::to_string(map.size()));
  server.On("/TervoCorridor/GetArea.aspx", [&](const loopback::Request&) { return loopback::Ok(area); });
  server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.INX",
            [&](const loopback::Request&) { return loopback::Ok(index); });
  // 12288 bytes. The sample map must be longer than one further chunk, 16384 bytes, or the last
  // row would start past its end and substr would throw.
  const size_t keptSize = 3 * 4096;
  const struct {
    const char* what;
    size_t rangeStart;  // where the server's 206 says its bytes start
    bool appended;
  } cases[] = {
      {"right after the kept bytes", keptSize, true},
      {"a chunk before them", keptSize - 4096, false},
      {"at the map's start", 0, false},
      {"a chunk after them", keptSize + 4096, false},
  };
  size_t current = 0;
  server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.TGX", [&](const loopback::Request& r) {
    // The second try, after a 206 was dropped, comes without a Range and gets the whole map under
    // the same validator.
    if (r.Header("Range").empty()) return loopback::Ok(map, 200, {"ETag: \"v1\""});
    EXPECT_EQ(r.Header("Range"), "bytes=" + std::to_string(keptSize) + "-");
    // The validator matches in each row, so the start given in Content-Range is all that separates
    // a usable reply from a wrong one.
    const size_t from = cases[current].rangeStart;
    return loopback::Ok(map.substr(from), 206,
                        {"Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(map.size() - 1) + "/" +
                             std::to_string(map.size()),
                         "ETag: \"v1\""});
  });
  fs::create_directories(Documents());
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    for (current = 0; current < std::size(cases); ++current) {
      SCOPED_TRACE(cases[current].what);
      // Removes the pair the previous row stored, so the overwrite question does not come up in
      // any row.
      fs::remove(NewFile(".TGX"));
      fs::remove(NewFile(".INX"));
      WriteFile(Documents() / "Uusi.TGX.part", map.substr(0, keptSize));
      // The kept validator equals the ETag the server sends, which is what allows a Range request
      // at all.
      WriteFile(Documents() / "Uusi.TGX.part.tag", "E:\"v1\"");
      struct stat kept {};
      // The inode is noted before the download. A rename keeps it and a copy does not, so
      // comparing it later tells whether the kept file itself became the map.
      ASSERT_EQ(::stat((Documents() / "Uusi.TGX.part").c_str(), &kept), 0);
      const size_t before = server.Requests().size();
      AreaAtMapCentre(h);
      SaveToFirstRow(h);
      Settle(h);
      EXPECT_EQ(AcknowledgeDone(h), kDone);
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(h.Title(), CString(u"Kavio"));  // the dialog's title went with it
      EXPECT_TRUE(ReadFile(NewFile(".TGX")) == map);
      EXPECT_EQ(OtherFiles(), (std::vector<std::string>{"Uusi.INX", "Uusi.TGX"}));
      struct stat stored {};
      ASSERT_EQ(::stat(NewFile(".TGX").c_str(), &stored), 0);
      EXPECT_EQ(stored.st_ino == kept.st_ino, cases[current].appended);
      // The area, the map with its range, (the whole map again,) the index.
      EXPECT_EQ(server.Requests().size() - before, cases[current].appended ? 3u : 4u);
    }
  });
}

// The map under the validator "v1": whole, or from a Range request's start with a 206.
loopback::Reply RangedReply(const std::string& body, const loopback::Request& r) {
  const std::string range = r.Header("Range");
  if (range.empty()) return loopback::Ok(body, 200, {"ETag: \"v1\""});
  // The start must lie within the body, as substr throws beyond its end. Both users of this serve
  // bigMap and ask for less than its size.
  const size_t from = std::stoul(range.substr(6));
  return loopback::Ok(body.substr(from), 206,
                      {"Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" +
                           std::to_string(body.size()),
                       "ETag: \"v1\""});
}

// What lies beside the maps before a download, and what the download leaves: only the
// program's names of another map's kept transfer go; kept bytes of this map count as
// present in the space check; a validator that is no regular file is not read; bytes that
// could not be written are not kept.
TEST_F(MapfetchWalk, KeptTransfersBesideTheMaps) {
  constexpr size_t kKeptBytes = 3 << 20;
  const struct {
    const char* what;
    std::vector<std::string> foreign;  // files of the user or of another map, placed before
    bool keptOfThisMap;
    // Opening a pipe for reading would block with no writer at the other end. The validator must
    // be recognised as no regular file first, and the kept bytes, left without a validator, are
    // then fetched again with no Range.
    bool fifoValidator;
    // The second row leaves 5242880 - 3145728 = 2097152 bytes free, or 2048 KB. The whole map
    // needs 5120 KB, so the download passes only if the 3072 KB already kept are counted.
    std::optional<uint64_t> freeBytes;
    rlim_t fileLimit;     // 0: none
    std::string message;  // the start of the message shown; empty: none
    std::string range;    // of the last map request
    std::vector<std::string> left;
  } cases[] = {
      {"another map's transfer and the user's .part files",
       {"Muu.TGX.part", "muu.tgx.part.tag", "holiday-video.mp4.part", "thesis.part", "notes.part.tag"},
       false,
       false,
       std::nullopt,
       0,
       "",
       "",
       {"Uusi.INX", "Uusi.TGX", "holiday-video.mp4.part", "notes.part.tag", "thesis.part"}},
      {"room for the rest only",
       {},
       true,
       false,
       kBigMapBytes - kKeptBytes,
       0,
       "",
       "bytes=" + std::to_string(kKeptBytes) + "-",
       {"Uusi.INX", "Uusi.TGX"}},
      {"a pipe in place of the validator", {}, true, true, std::nullopt, 0, "", "", {"Uusi.INX", "Uusi.TGX"}},
      {"a write that fails",
       {},
       false,
       false,
       std::nullopt,
       1 << 20,
       "Could not write file:",
       "",
       {"Uusi.INX", "Uusi.TGX"}},
  };
  const std::string area = AreaReplyText(kNewName, std::to_string(bigMap.size()));
  server.On("/TervoCorridor/GetArea.aspx", [&](const loopback::Request&) { return loopback::Ok(area); });
  server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.INX",
            [&](const loopback::Request&) { return loopback::Ok(index); });
  server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.TGX",
            [&](const loopback::Request& r) { return RangedReply(bigMap, r); });
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      PlaceOldPair();
      for (const std::string& name : c.foreign) WriteFile(Documents() / name, "kept by someone");
      // Written before the file size limit is set, so the limit affects the program's own writes
      // and not this preparation.
      if (c.keptOfThisMap) WriteFile(Documents() / "Uusi.TGX.part", bigMap.substr(0, kKeptBytes));
      if (c.fifoValidator)
        ASSERT_EQ(::mkfifo((Documents() / "Uusi.TGX.part.tag").c_str(), 0600), 0);
      else if (c.keptOfThisMap)
        WriteFile(Documents() / "Uusi.TGX.part.tag", "E:\"v1\"");
      platform::SetFreeSpaceForTests(c.freeBytes);
      {
        // The limit is confined to this block so that it covers the download alone. At 1 MiB it is
        // passed long before the 5 MiB map is written.
        std::optional<FileSizeLimit> limit;
        if (c.fileLimit) {
          ASSERT_TRUE(limit.emplace(c.fileLimit).Set());
        }
        AreaAtMapCentre(h);
        SaveToFirstRow(h);
        Settle(h);
        AnswerOverwrite(h);
        Settle(h);
      }
      if (!c.message.empty()) {
        ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
        EXPECT_EQ(MessageText(h).substr(0, c.message.size()), c.message);
        h.Tap(h.ControlCentre(IDOK));
        Settle(h);
      } else {
        EXPECT_EQ(AcknowledgeDone(h), kDone);
      }
      EXPECT_EQ(h.ModalDepth(), 0u);
      // The index is the last thing asked for when the map was stored. After a failed write the
      // map's request is the last one.
      EXPECT_EQ(server.Requests().back().line.find("Uusi.INX") != std::string::npos, c.message.empty());
      EXPECT_EQ(OtherFiles(), c.left);
      EXPECT_TRUE(c.message.empty() ? ReadFile(NewFile(".TGX")) == bigMap : ReadFile(NewFile(".TGX")) == kOldMap);
      const std::vector<loopback::Request> requests = server.Requests();
      // Searched from the end because the index request follows the map's, and the log also holds
      // the requests of the earlier rows.
      const auto lastMap = std::find_if(requests.rbegin(), requests.rend(), [](const loopback::Request& r) {
        return r.line.find("file=Uusi.TGX") != std::string::npos;
      });
      ASSERT_NE(lastMap, requests.rend());
      EXPECT_EQ(lastMap->Header("Range"), c.range);
      // Empties the folder for the next row. OtherFiles returns its own list of names, so removing
      // files during the loop does not disturb it.
      for (const std::string& name : OtherFiles()) fs::remove(Documents() / name);
    }
  });
}

// A program killed while the map flows in, and started again: the next download of the same
// map asks for the rest of what the killed one's write-back had confirmed, and ends with the
// whole map.
TEST_F(MapfetchWalk, ATransferCutByAKillIsContinuedByTheNextStart) {
  PlaceOldPair();
  const std::string area = AreaReplyText(kNewName, std::to_string(bigMap.size()));
  server.On("/TervoCorridor/GetArea.aspx", [&](const loopback::Request&) { return loopback::Ok(area); });
  server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.INX",
            [&](const loopback::Request&) { return loopback::Ok(index); });
  bool first = true;
  server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.TGX", [&](const loopback::Request& r) {
    // The first map request is the one to be killed. The exchange clears the flag, and later
    // requests are answered whole or from their range.
    if (!std::exchange(first, false)) return RangedReply(bigMap, r);
    loopback::Reply held = HeldAt(bigMap, bigMap.size() * 9 / 10);
    // HeldAt sends no ETag, so the line is put in before Content-Length. Without a validator the
    // next start could not continue the transfer.
    held.pieces[0].insert(held.pieces[0].find("Content-Length"), "ETag: \"v1\"\r\n");
    return held;
  });
  ASSERT_NO_FATAL_FAILURE(KillAfterReady(
      [&](const ReadyCall& ready) {
        Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
          AreaAtMapCentre(h);
          SaveToFirstRow(h);
          Settle(h);
          AnswerOverwrite(h);
          // Nine tenths are sent before the hold, so 85 can be reached and the kill comes with
          // most of the map received but not all.
          BarReaches(h, 85);
          ready();
          // Keeps the program running until the kill arrives. This lambda is not meant to return.
          for (;;) {
            h.Advance(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        });
      },
      std::chrono::microseconds(0)));
  // Lets go of the reply that was still held for the killed program, before the second run makes
  // its requests.
  server.Release();
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    AreaAtMapCentre(h);
    SaveToFirstRow(h);
    Settle(h);
    AnswerOverwrite(h);
    Settle(h);
    EXPECT_EQ(AcknowledgeDone(h), kDone);
    EXPECT_EQ(h.ModalDepth(), 0u);
  });
  const std::vector<loopback::Request> requests = server.Requests();
  ASSERT_EQ(requests.size(), 5u);  // the area and the map, then the area, the rest and the index
  // Counting from 0, entry 3 is the second run's map request. The server outlives the killed
  // program, so its log covers both runs.
  const std::string range = requests[3].Header("Range");
  ASSERT_TRUE(range.starts_with("bytes=")) << range;
  // Some bytes must have been kept, but the amount depends on how far the write-back had come at
  // the kill, so no exact number is expected.
  EXPECT_GT(std::stoul(range.substr(6)), 0u);
  EXPECT_TRUE(ReadFile(NewFile(".TGX")) == bigMap);
  EXPECT_TRUE(ReadFile(NewFile(".INX")) == index);
  EXPECT_EQ(OtherFiles(), (std::vector<std::string>{"Uusi.INX", "Uusi.TGX"}));
}

// A map host that accepts and never answers: Cancel and Esc end the wait at once or after
// ten seconds, during the area request and during the map's transfer; the old pair stays.
TEST_F(MapfetchWalk, ASilentServerIsCancelledAtOnceOrAfterTenSeconds) {
  PlaceOldPair();
  const struct {
    const char* what;
    bool silentArea;  // else the map's transfer is the silent one
    bool esc;
    int afterMs;
  } cases[] = {
      {"the area request, Cancel at once", true, false, 0},
      {"the area request, Esc after ten seconds", true, true, 10000},
      {"the map, Esc at once", false, true, 0},
      {"the map, Cancel after ten seconds", false, false, 10000},
  };
  size_t current = 0;
  loopback::Reply silent;
  silent.silent = true;
  const std::string area = AreaReplyText(kNewName, std::to_string(map.size()));
  server.On("/TervoCorridor/GetArea.aspx",
            [&](const loopback::Request&) { return cases[current].silentArea ? silent : loopback::Ok(area); });
  // Registered without a query, so this one route covers the download whatever file is named.
  server.On("/TervoCorridor/DownloadMap.aspx", silent);
  // The fixture's 2000 would end the wait before ten seconds had passed. With 30000 the dialog is
  // still waiting when the cancel comes.
  platform::SetHttpTimeouts({2000, 30000});
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    for (current = 0; current < std::size(cases); ++current) {
      SCOPED_TRACE(cases[current].what);
      AreaAtMapCentre(h);
      SaveToFirstRow(h);
      if (!cases[current].silentArea) {
        // Ends at the overwrite question, because the area reply is answered normally in these
        // rows. The silence begins after the yes.
        Settle(h);
        AnswerOverwrite(h);
      }
      ASSERT_EQ(h.TopDialogId(), IDD_MAP_DOWNLOAD);
      std::this_thread::sleep_for(std::chrono::milliseconds(cases[current].afterMs));
      // Checked again after the wait, so the end that follows is the user's cancel and not a
      // timeout.
      ASSERT_EQ(h.TopDialogId(), IDD_MAP_DOWNLOAD);
      if (cases[current].esc)
        h.Key(VK_ESCAPE);
      else
        h.Tap(h.ControlCentre(IDCANCEL));
      Settle(h);
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(ReadFile(NewFile(".TGX")), kOldMap);
      EXPECT_EQ(ReadFile(NewFile(".INX")), kOldIndex);
      EXPECT_EQ(OtherFiles(), (std::vector<std::string>{"Uusi.INX", "Uusi.TGX"}));
    }
  });
}

// Enter would press the highlighted Cancel key: during the area request, the map's transfer
// and the index's, the download goes on and ends with the new pair.
TEST_F(MapfetchWalk, EnterDuringEachStageIsIgnored) {
  // Each of the three replies is held halfway, which guarantees that its stage is still in
  // progress when Enter is pressed. There is no old pair, so no question comes between the area
  // and the map.
  server.On("/TervoCorridor/GetArea.aspx", [&](const loopback::Request&) {
    const std::string area = AreaReplyText(kNewName, std::to_string(map.size()));
    return HeldAt(area, area.size() / 2);
  });
  server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.TGX", HeldAt(map, map.size() / 2));
  server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.INX", HeldAt(index, index.size() / 2));
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    AreaAtMapCentre(h);
    SaveToFirstRow(h);
    for (const size_t stage : {1u, 2u, 3u}) {
      SCOPED_TRACE(stage);
      // The number of requests received tells which stage the program is in.
      for (int i = 0; i < kSettleTries && server.Requests().size() < stage; ++i) {
        h.Advance(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ASSERT_EQ(server.Requests().size(), stage);
      h.Key(VK_RETURN);
      h.Advance(10);
      ASSERT_EQ(h.TopDialogId(), IDD_MAP_DOWNLOAD);
      // Finishes this stage's reply, and the program then sends the next stage's request.
      server.Release();
    }
    Settle(h);
    EXPECT_EQ(AcknowledgeDone(h), kDone);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_TRUE(ReadFile(NewFile(".TGX")) == map);
    EXPECT_TRUE(ReadFile(NewFile(".INX")) == index);
  });
}

TEST_F(MapfetchWalk, WithoutAPasswordTheLoginComesInstead) {
  // Replaces the settings written by SetUp: opening the stream truncates the file, so the
  // password, the region and the server are gone and the user ID alone remains.
  std::ofstream(town.root.Path() / "registry.ini") << "[Software\\Brisel\\Kavio\\Settings]\nEmail_ID=sz:\"driver\"\n";
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    StartMapfetch(h);
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    // The login asks the user ID first, with the one stored.
    EXPECT_EQ(h.ControlText(IDC_KEYPAD_EDIT).ToUtf8(), "driver");
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_TRUE(server.Requests().empty());
  });
}

// The folder is created on demand, and a failed picture counts as a test failure.
void Shoot(Host& h, const std::string& name) {
  fs::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + name + ".png"));
}

TEST_F(MapfetchWalk, Screens) {
  PlaceOldPair();
  const std::string area = AreaReplyText(kNewName, std::to_string(bigMap.size()));
  server.On("/TervoCorridor/GetArea.aspx", [&](const loopback::Request&) { return loopback::Ok(area); });
  int mapRequests = 0;
  server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.TGX", [&](const loopback::Request&) {
    // Each screen shape makes two map requests, the first to be cancelled halfway and the second
    // to finish. Counted over both shapes, 1 and 3 are held while 2 and 4 are sent whole; the
    // attempt refused for space makes no map request.
    return ++mapRequests % 2 ? HeldAt(bigMap, bigMap.size() / 2) : loopback::Ok(bigMap);
  });
  server.On("/TervoCorridor/DownloadMap.aspx?U=driver&PW=C1D89BA16357&file=Uusi.INX",
            [&](const loopback::Request&) { return loopback::Ok(index); });
  // The second shape starts with the pair downloaded by the first, so the overwrite question comes
  // up there as well.
  for (const testhost::HostOptions shape : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    const std::string suffix = "-" + std::to_string(shape.width) + "x" + std::to_string(shape.height);
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          StartMapfetch(h);
          Shoot(h, "mapfetch-kind" + suffix);
          TapMenuItem(h, 1);
          Shoot(h, "mapfetch-place" + suffix);
          TapMenuItem(h, 2);
          Shoot(h, "mapfetch-save-to" + suffix);
          h.Tap(h.ControlCentre(IDOK));
          h.Advance(kStartDelayMs);
          Settle(h);
          AnswerOverwrite(h);
          EXPECT_GE(BarReaches(h, 40), 40);
          Shoot(h, "mapfetch-download" + suffix);
          h.Tap(h.ControlCentre(IDCANCEL));
          Settle(h);
          // The cancelled transfer's reply is still held by the server and is let go before the
          // next download.
          server.Release();
          // With no free space the message comes without the overwrite question, although a map of
          // that name exists.
          platform::SetFreeSpaceForTests(0);
          AreaAtMapCentre(h);
          SaveToFirstRow(h);
          Settle(h);
          ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
          EXPECT_EQ(MessageText(h).substr(0, 16), "Space available:");
          Shoot(h, "mapfetch-space" + suffix);
          h.Tap(h.ControlCentre(IDOK));
          Settle(h);
          // Back to the real free space, or the last download would be refused as well.
          platform::SetFreeSpaceForTests(std::nullopt);
          AreaAtMapCentre(h);
          SaveToFirstRow(h);
          Settle(h);
          AnswerOverwrite(h);
          Settle(h);
          ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
          Shoot(h, "mapfetch-done" + suffix);
          EXPECT_EQ(AcknowledgeDone(h), kDone);
        },
        shape);
  }
}

}  // namespace
